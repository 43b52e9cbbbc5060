#!/usr/bin/env python3
"""Die-line drawings for the shape import's tests, drawn with ezdxf into the folder given:
  rect_cm.dxf        the rectangle (0, 0)-(10, 5) as one polyline (0,0)>(10,0)>(10,5)>(0,5)>(0,0)
  rect_back.dxf      the same rectangle drawn the other way round
  rect_lines.dxf     the same rectangle as four LINEs in shuffled order and mixed directions
  rect_m.dxf         the rectangle (0, 0)-(0.1, 0.05), meant in metres
  open.dxf           the rectangle without its last side (0,0)>(10,0)>(10,5)>(0,5)
  start_on_ray.dxf   the rectangle started at the middle of its right side (10, 2.5)
  two_loops.dxf      a 40 x 20 rectangle of LINEs and, far off, a 4 x 2 one drawn first
  tri.angle.dxf      a right triangle (0,0)>(30,0)>(0,40), named with a dot
  .x.dxf             a triangle whose file name leaves no shape name
  empty.dxf          a drawing without entities

usage: shape_dxf_fixtures.py FOLDER
"""

import os
import sys

import ezdxf

RECT = [(0, 0), (10, 0), (10, 5), (0, 5), (0, 0)]


def save(folder, name, draw):
    doc = ezdxf.new("R2010")
    draw(doc.modelspace())
    doc.saveas(os.path.join(folder, name))


def lines(msp, segments):
    for a, b in segments:
        msp.add_line(a, b)


def main():
    folder = sys.argv[1]
    save(folder, "rect_cm.dxf", lambda msp: msp.add_lwpolyline(RECT))
    save(folder, "rect_back.dxf", lambda msp: msp.add_lwpolyline(list(reversed(RECT))))
    save(folder, "rect_lines.dxf", lambda msp: lines(msp, [((0, 5), (10, 5)), ((10, 0), (0, 0)),
                                                           ((0, 5), (0, 0)), ((10, 0), (10, 5))]))
    save(folder, "rect_m.dxf", lambda msp: msp.add_lwpolyline([(x / 100.0, y / 100.0) for x, y in RECT]))
    save(folder, "open.dxf", lambda msp: msp.add_lwpolyline(RECT[:4]))
    save(folder, "start_on_ray.dxf",
         lambda msp: msp.add_lwpolyline([(10, 2.5), (10, 5), (0, 5), (0, 0), (10, 0), (10, 2.5)]))

    def two_loops(msp):
        lines(msp, [((200, 200), (204, 200)), ((204, 200), (204, 202)), ((204, 202), (200, 202)),
                    ((200, 202), (200, 200))])
        lines(msp, [((0, 0), (40, 0)), ((40, 20), (40, 0)), ((40, 20), (0, 20)), ((0, 0), (0, 20))])
    save(folder, "two_loops.dxf", two_loops)
    save(folder, "tri.angle.dxf", lambda msp: msp.add_lwpolyline([(0, 0), (30, 0), (0, 40)], close=True))
    save(folder, ".x.dxf", lambda msp: msp.add_lwpolyline([(0, 0), (30, 0), (0, 40)], close=True))
    save(folder, "empty.dxf", lambda msp: None)


if __name__ == "__main__":
    main()
