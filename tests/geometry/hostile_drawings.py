#!/usr/bin/env python3
"""Writes die-line drawings that cost minutes or gigabytes to read, for the C++ tests of the
readers' limits, and drawings of the same kinds that read. DXF files through python3-ezdxf, CF2
files as text.

usage: hostile_drawings.py FOLDER
  placed.cf2      140 KB: a sub-block of 1000 lines placed 3900 times (3.9 million lines)
  ok.cf2          a box with an arc and a sub-block placed four times
  control.dxf     one cubic spline of 99999 control points
  fit.dxf         one spline through 99999 fit points
  limit.dxf       one cubic spline of 5000 control points, the most a spline may have
  ok.dxf          a spline of 500 control points and one through 500 fit points
"""

import math
import os
import sys

import ezdxf

HEAD = "$BOF\r\nV2\r\nORDER\r\nbox\r\nEND\r\n"


def cf2(path, main, subs):
    with open(path, "w", newline="") as f:
        f.write(HEAD + "MAIN,box\r\nUM\r\n" + "".join(main) + "END\r\n")
        for name, lines in subs.items():
            f.write("SUB,%s\r\n" % name + "".join(lines) + "END\r\n")


def wave(count, amplitude):
    return [(i * 0.01, amplitude * math.sin(i * 0.3)) for i in range(count)]


def spline_file(path, control=None, fit=None):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    if control:
        msp.add_open_spline(control, degree=3)
    if fit:
        msp.add_spline(fit_points=fit)
    doc.saveas(path)


def main():
    folder = sys.argv[1]
    block = ["L,1,1,0,%d,0,%d,10,0,0\r\n" % (i, i) for i in range(1000)]
    cf2(os.path.join(folder, "placed.cf2"), ["C,S,%d,0,0,1,1\r\n" % (i % 50) for i in range(3900)], {"S": block})
    cf2(os.path.join(folder, "ok.cf2"),
        ["L,1,1,0,0,0,100,0,0,0\r\n", "L,2,1,0,100,0,100,50,0,0\r\n", "A,1,1,0,100,50,0,50,50,50,1,0,0\r\n"]
        + ["C,H,%d,10,0,1,1\r\n" % (20 * i) for i in range(4)],
        {"H": ["L,1,1,0,0,0,5,0,0,0\r\n", "L,1,1,0,5,0,5,5,0,0\r\n"]})
    spline_file(os.path.join(folder, "control.dxf"), control=wave(99999, 1.0))
    spline_file(os.path.join(folder, "fit.dxf"), fit=wave(99999, 1.0))
    spline_file(os.path.join(folder, "limit.dxf"), control=wave(5000, 1.0))
    spline_file(os.path.join(folder, "ok.dxf"), control=wave(500, 1.0), fit=[(x, y + 5) for x, y in wave(500, 1.0)])


if __name__ == "__main__":
    main()
