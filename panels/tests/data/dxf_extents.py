#!/usr/bin/python3
# Prints, for each DXF file named on the command line, the extents of its model space as an
# independent reader sees them, in drawing units, with the drawing's $INSUNITS:
#   <file> <insunits> <xmin> <ymin> <xmax> <ymax> <comparable>
# "comparable" is 1 when every entity reached (through inserts too) is of a kind whose
# geometry the loft's importer reads in full, so that the two extents must agree.
import sys

import ezdxf
from ezdxf import bbox, recover

KINDS = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE", "INSERT"}


def comparable(doc, layout, stack):
    for e in layout:
        kind = e.dxftype()
        if kind not in KINDS:
            return False
        if e.dxf.hasattr("extrusion") and tuple(e.dxf.extrusion) != (0, 0, 1):
            return False
        if kind == "INSERT":
            block = doc.blocks.get(e.dxf.name)
            if block is None or e.dxf.name in stack:
                return False
            if not comparable(doc, block, stack + [e.dxf.name]):
                return False
    return True


for path in sys.argv[1:]:
    try:
        doc, _ = recover.readfile(path)
        msp = doc.modelspace()
        ext = bbox.extents(msp, fast=False)
        if not ext.has_data:
            continue
        ok = 1 if comparable(doc, msp, []) else 0
        units = doc.header.get("$INSUNITS", 0)
        print(path, units, ext.extmin.x, ext.extmin.y, ext.extmax.x, ext.extmax.y, ok)
    except Exception:
        continue
