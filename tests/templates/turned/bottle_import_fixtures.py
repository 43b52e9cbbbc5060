#!/usr/bin/env python3
"""Writes the drawings of the bottle profile import tests with ezdxf, and a CF2 file by hand.

Usage: bottle_import_fixtures.py <folder>. Every drawing is the half profile of one bottle, drawn
right of its axis (x = 0) as a designer draws it, base on y = 0: out along the base to radius 30,
up the body to 100, a quarter-circle shoulder of radius 20 about (10, 100) to (10, 120), in to
the axis. Files:
  bottle_m.dxf   in metres ($INSUNITS 6): LINE, LWPOLYLINE, ARC, LINE
  bottle_in.dxf  in inches ($INSUNITS 1), the numbers divided by 25.4, entities drawn in reverse
  two_points.dxf one LINE (2 points: too short to be a profile)
  bottle.cf2     in millimetres, straight lines only: (0,0) (30,0) (30,100) (10,120) (0,120)
  broken.dxf     not a drawing at all
"""
import sys

import ezdxf

folder = sys.argv[1]


def bottle(path, units, scale, reverse=False):
    doc = ezdxf.new("R2010")
    doc.header["$INSUNITS"] = units
    msp = doc.modelspace()
    s = scale

    def add_all():
        return [
            lambda: msp.add_line((0, 0), (30 * s, 0)),
            lambda: msp.add_lwpolyline([(30 * s, 0), (30 * s, 50 * s), (30 * s, 100 * s)]),
            lambda: msp.add_arc((10 * s, 100 * s), 20 * s, 0, 90),
            lambda: msp.add_line((10 * s, 120 * s), (0, 120 * s)),
        ]

    steps = add_all()
    for step in (reversed(steps) if reverse else steps):
        step()
    doc.saveas(path)


bottle(f"{folder}/bottle_m.dxf", 6, 0.001)
bottle(f"{folder}/bottle_in.dxf", 1, 1 / 25.4, reverse=True)

doc = ezdxf.new("R2010")
doc.modelspace().add_line((0, 0), (30, 0))
doc.saveas(f"{folder}/two_points.dxf")

points = [(0, 0), (30, 0), (30, 100), (10, 120), (0, 120)]
with open(f"{folder}/bottle.cf2", "w") as f:
    f.write("$BOFF\nV2\nORDER\nMAIN,BOTTLE\nUM\nLL,0,0\nUR,30,120\nSCALE,1,1\n")
    for (x1, y1), (x2, y2) in zip(points, points[1:]):
        f.write(f"L,1,1,0,{x1},{y1},{x2},{y2},0,0\n")
    f.write("END\n$EOF\n")

with open(f"{folder}/broken.dxf", "w") as f:
    f.write("this is no drawing\n")
