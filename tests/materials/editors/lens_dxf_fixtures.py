#!/usr/bin/env python3
"""Lens outlines for the Fresnel lens editor's tests, drawn with ezdxf into the folder given:
  rect_mm.dxf   a 60 x 30 rectangle of four LINEs, $INSUNITS millimetres
  rect_m.dxf    the same rectangle in metres (0.06 x 0.03) as one closed LWPOLYLINE
  slot_in.dxf   a 2 x 1 inch slot: two LINEs and two half-circle ARCs, $INSUNITS inches
  empty.dxf     a drawing without entities
  damaged.dxf   the first part of rect_mm.dxf, cut off in the middle of its entities

usage: lens_dxf_fixtures.py FOLDER
"""

import os
import sys

import ezdxf

INSUNITS = {"in": 1, "mm": 4, "m": 6}


def drawing(units):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = INSUNITS[units]
    return doc, doc.modelspace()


def main():
    folder = sys.argv[1]
    doc, msp = drawing("mm")
    corners = [(0, 0), (60, 0), (60, 30), (0, 30)]
    for i in range(4):
        msp.add_line(corners[i], corners[(i + 1) % 4])
    doc.saveas(os.path.join(folder, "rect_mm.dxf"))

    doc, msp = drawing("m")
    msp.add_lwpolyline([(x / 1000.0, y / 1000.0) for x, y in corners], close=True)
    doc.saveas(os.path.join(folder, "rect_m.dxf"))

    doc, msp = drawing("in")
    msp.add_line((0.5, 0), (1.5, 0))
    msp.add_arc((1.5, 0.5), 0.5, 270, 90)
    msp.add_line((1.5, 1), (0.5, 1))
    msp.add_arc((0.5, 0.5), 0.5, 90, 270)
    doc.saveas(os.path.join(folder, "slot_in.dxf"))

    doc, msp = drawing("mm")
    doc.saveas(os.path.join(folder, "empty.dxf"))

    text = open(os.path.join(folder, "rect_mm.dxf"), "r").read()
    cut = text.index("LINE", text.index("ENTITIES")) + 200
    open(os.path.join(folder, "damaged.dxf"), "w").write(text[:cut])
    return 0


if __name__ == "__main__":
    sys.exit(main())
