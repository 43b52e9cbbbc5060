#!/usr/bin/env python3
"""Reference of the Fresnel pattern benchmark: the page map composed with numpy from the lens
masks and reliefs the benchmark wrote, in stacking order (a later lens overwrites where its mask
is not 0), each lens clipped to the page.

    fresnel_pattern_reference.py FOLDER

FOLDER holds layout.txt (page width and height in pixels; "size N" for each of the two lenses;
then "lens x0 y0" per placed lens), maskK.u8 (N x N bytes) and reliefK.f32 (N x N x 2 float32).
Prints the milliseconds of the composition (after the inputs are read) and the sum of the map.
"""
import os
import sys
import time

import numpy as np


def main():
    folder = sys.argv[1]
    lines = open(os.path.join(folder, "layout.txt")).read().split("\n")
    width, height = (int(v) for v in lines[0].split())
    sizes = [int(lines[1].split()[1]), int(lines[2].split()[1])]
    masks = [np.fromfile(os.path.join(folder, "mask%d.u8" % k), dtype=np.uint8).reshape(sizes[k], sizes[k]) != 0
             for k in range(2)]
    reliefs = [np.fromfile(os.path.join(folder, "relief%d.f32" % k), dtype=np.float32).reshape(sizes[k], sizes[k], 2)
               for k in range(2)]
    placed = [tuple(int(v) for v in line.split()) for line in lines[3:] if line.strip()]
    start = time.perf_counter()
    page = np.zeros((height, width, 2), dtype=np.float32)
    for k, x0, y0 in placed:
        n = sizes[k]
        xa, ya = max(x0, 0), max(y0, 0)
        xb, yb = min(x0 + n, width), min(y0 + n, height)
        if xa >= xb or ya >= yb:
            continue
        mask = masks[k][ya - y0:yb - y0, xa - x0:xb - x0]
        region = page[ya:yb, xa:xb]
        region[mask] = reliefs[k][ya - y0:yb - y0, xa - x0:xb - x0][mask]
    took = (time.perf_counter() - start) * 1000.0
    print("%.3f %.6f" % (took, float(page.sum(dtype=np.float64))))


if __name__ == "__main__":
    main()
