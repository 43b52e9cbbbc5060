#!/usr/bin/env python3
"""Reference of the Fresnel lens benchmark: the lens normal map's sphere-cap ray cast vectorised
with numpy, on the benchmark's outline (a rectangle as wide as the picture and half as tall,
centred), in blocks of rows so that a 3543 x 3543 picture stays within a few hundred megabytes.

    fresnel_lens_reference.py PX DEGREES OX OY

Prints the milliseconds of the ray cast (after the mask is made) and the float normal at the
picture's centre, for the benchmark to compare with its own.
"""
import sys
import time

import numpy as np


def main():
    px, degrees, ox, oy = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    mask = np.zeros((px, px), dtype=bool)
    mask[px // 4: px - px // 4, :] = True
    start = time.perf_counter()
    half = np.float32(px * 0.5)
    radius = np.float32(180.0 / degrees) * (np.float32(np.hypot(ox, oy)) + half)
    cx, cy = half + np.float32(ox), half - np.float32(oy)
    oz = radius + np.float32(10.0)
    normals = np.zeros((px, px, 2), dtype=np.float32)
    display = np.empty((px, px, 4), dtype=np.uint8)
    display[...] = (255, 128, 128, 0)  # blue, green, red, alpha in memory order
    xs = np.arange(px, dtype=np.float32) - cx
    block = 256
    for top in range(0, px, block):
        rows = slice(top, min(px, top + block))
        dy = (np.arange(rows.start, rows.stop, dtype=np.float32) - cy)[:, None]
        dx = xs[None, :]
        k = dx * dx + dy * dy + (oz * oz - radius * radius)
        disc = np.float64(oz) * oz - k.astype(np.float64)
        hit = mask[rows] & (disc >= 0.0)
        t = np.maximum(np.float32(0.0), (oz - np.sqrt(np.maximum(disc, 0.0))).astype(np.float32))
        pz = oz - t
        length = np.sqrt(dx * dx + dy * dy + pz * pz)
        nx, ny, nz = dx / length, dy / length, pz / length
        out = normals[rows]
        out[..., 0] = np.where(hit, nx, 0.0)
        out[..., 1] = np.where(hit, ny, 0.0)
        colour = display[rows]
        colour[..., 2] = np.where(hit, ((nx + 1.0) * 0.5 * 255.0).astype(np.uint8), 128)
        colour[..., 1] = np.where(hit, ((ny + 1.0) * 0.5 * 255.0).astype(np.uint8), 128)
        colour[..., 0] = np.where(hit, ((nz + 1.0) * 0.5 * 255.0).astype(np.uint8), 255)
        colour[..., 3] = np.where(hit, 255, 0)
    elapsed = (time.perf_counter() - start) * 1000.0
    c = normals[px // 2, px // 2]
    print("%.3f %.6f %.6f" % (elapsed, c[0], c[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
