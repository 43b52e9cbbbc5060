#!/usr/bin/env python3
"""Writes Wavefront OBJ files whose faces cost the 3D import minutes when they are cut into
triangles, for the C++ tests of the import's limits, and one that imports.

usage: hostile_models.py FOLDER
  corners.obj    5 MB: one face of two million corners
  polygons.obj   3 MB: 60 faces of 9000 corners each round a circle
  ok.obj         a cube of six quadrilaterals and a 500-cornered lid
"""

import math
import os
import sys


def circle(f, n, z=0.0):
    for i in range(n):
        a = 2 * math.pi * i / n
        f.write("v %.5f %.5f %.3f\n" % (math.cos(a), math.sin(a), z))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "corners.obj"), "w") as f:
        f.write("v 0 0 0\nv 1 0 0\nv 0 1 0\nf " + "1 2 3 " * 666667 + "\n")
    with open(os.path.join(folder, "polygons.obj"), "w") as f:
        circle(f, 9000)
        face = "f " + " ".join(str(i + 1) for i in range(9000)) + "\n"
        f.write(face * 60)
    with open(os.path.join(folder, "ok.obj"), "w") as f:
        for x in (0, 1):
            for y in (0, 1):
                for z in (0, 1):
                    f.write("v %d %d %d\n" % (x, y, z))
        for q in ((1, 3, 4, 2), (5, 6, 8, 7), (1, 2, 6, 5), (3, 7, 8, 4), (1, 5, 7, 3), (2, 4, 8, 6)):
            f.write("f %d %d %d %d\n" % q)
        circle(f, 500, 2.0)
        f.write("f " + " ".join(str(9 + i) for i in range(500)) + "\n")


if __name__ == "__main__":
    main()
