// Writes a test image file: the words that the image's layout fixes, and a made-up value for
// every other word (never an erased word), the same on every run.
//
//   firmware_fixture_maker --unit NAME --out FILE
#include <fstream>
#include <iostream>
#include <string>

#include "firmware/ImageLayout.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: firmware_fixture_maker --unit NAME --out FILE\n";
    return 2;
  }
  const firmware::ImageSpec* spec = firmware::FindImage(argv[2]);
  if (!spec) {
    std::cerr << "firmware_fixture_maker: no image " << argv[2] << "\n";
    return 2;
  }
  firmware::Skeleton s = firmware::BuildSkeleton(*spec);
  const bool wide = spec->form == firmware::WordForm::Pic24;
  const uint32_t mask = wide ? 0xFFFFFF : 0x3FFF;
  // Each image its own made-up words.
  uint32_t x = 0x2545F491u;
  for (const char* c = spec->unit; *c; ++c)
    x = x * 31 + static_cast<unsigned char>(*c);
  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  for (int line = 1; line <= s.Lines(); ++line) {
    std::string text;
    for (int k = 0; k < s.WordsPerLine(); ++k) {
      x = x * 1664525u + 1013904223u;
      uint32_t v = (x >> 4) & mask;
      if (v == mask) v ^= 1;
      text += firmware::WordText(spec->form, s.Known(line, k) ? s.Word(line, k) : v);
    }
    out << text << "\n";
  }
  if (!out.flush()) {
    std::cerr << "firmware_fixture_maker: cannot write " << argv[4] << "\n";
    return 1;
  }
  return 0;
}
