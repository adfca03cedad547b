#!/usr/bin/env python3
"""Writes panels/HersheyTable.cpp from the simplex Roman font of hershey-fonts-data.

The font file holds one glyph per record: a 5-digit glyph number, a 3-digit count of
coordinate pairs (the extent pair included) and the pairs, a record running on over
further lines when it is long. Its first record is the blank; the next 94 are "!" to "~"
and the last the small circle that code 127 plots. Run once when the table must be made
again:  python3 panels/tools/make_hershey_table.py
"""
import os
import sys

SOURCE = "/usr/share/hershey-fonts/rowmans.jhf"


def records(text):
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i].rstrip("\r")
        i += 1
        if not line.strip():
            continue
        count = int(line[5:8])
        data = line[8:]
        while len(data) < 2 * count and i < len(lines):
            data += lines[i].rstrip("\r")
            i += 1
        yield data[: 2 * count]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "HersheyTable.cpp")
    with open(SOURCE, encoding="latin-1") as f:
        glyphs = list(records(f.read()))
    if len(glyphs) != 96:
        sys.exit("expected 96 glyphs, found %d" % len(glyphs))
    body = []
    for g in glyphs[1:]:
        escaped = g.replace("\\", "\\\\").replace('"', '\\"')
        body.append('    "%s",' % escaped)
    with open(out, "w") as f:
        f.write("// Made by panels/tools/make_hershey_table.py from the public-domain simplex Roman\n")
        f.write("// stroke font; do not edit.\n")
        f.write('#include "panels/StrokeFont.h"\n\n')
        f.write("const char* const HersheyGlyphs[HersheyGlyphCount] = {\n")
        f.write("\n".join(body) + "\n};\n")


if __name__ == "__main__":
    main()
