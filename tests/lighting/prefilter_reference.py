#!/usr/bin/env python3
"""Brute-force references of the environment prefilter, in numpy.

    prefilter_reference.py diffuse FACES S D OUT
    prefilter_reference.py specular FACES S D POWER OUT

FACES holds six S x S faces (+X, -X, +Y, -Y, +Z, -Z) of RGB bytes, rows first. Texel (x, y) of
face f looks along normalize(U u + V v + N) with the warped coordinates u, v of the cube texture.
OUT receives float32 values (0..1 scale) for six D x D destination faces:
- diffuse: the cosine-weighted irradiance over pi, integrated over every source texel;
- specular: the normalised cosine-power lobe of POWER around each destination direction.
"""
import sys

import numpy as np

AXES = [
    ((0, 0, -1), (0, -1, 0), (1, 0, 0)),
    ((0, 0, 1), (0, -1, 0), (-1, 0, 0)),
    ((1, 0, 0), (0, 0, 1), (0, 1, 0)),
    ((1, 0, 0), (0, 0, -1), (0, -1, 0)),
    ((1, 0, 0), (0, -1, 0), (0, 0, 1)),
    ((-1, 0, 0), (0, -1, 0), (0, 0, -1)),
]


def warped(s):
    u = 2.0 * (np.arange(s) + 0.5) / s - 1.0
    if s > 1:
        u = u + s * s / float((s - 1) ** 3) * u ** 3
    return u


def directions(s):
    c = warped(s)
    u, v = np.meshgrid(c, c)  # u along columns, v along rows
    out = []
    for U, V, N in AXES:
        d = u[..., None] * np.array(U, float) + v[..., None] * np.array(V, float) + np.array(N, float)
        out.append(d / np.linalg.norm(d, axis=-1, keepdims=True))
    return np.stack(out).reshape(-1, 3)


def solid_angles(s):
    c = 2.0 * (np.arange(s) + 0.5) / s - 1.0
    u, v = np.meshgrid(c, c)
    h = 1.0 / s

    def area(a, b):
        return np.arctan2(a * b, np.sqrt(a * a + b * b + 1.0))

    w = area(u - h, v - h) - area(u - h, v + h) - area(u + h, v - h) + area(u + h, v + h)
    return np.tile(w.reshape(-1), 6)


def main():
    mode, faces_path, s, d = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    colours = np.fromfile(faces_path, dtype=np.uint8).reshape(-1, 3).astype(np.float64) / 255.0
    source = directions(s)
    weights = solid_angles(s)
    target = directions(d)
    cosines = target @ source.T
    if mode == "diffuse":
        weights = weights * (4.0 * np.pi / weights.sum())
        lobe = np.maximum(cosines, 0.0) * weights / np.pi
        result = lobe @ colours
    else:
        power = float(sys.argv[5])
        lobe = np.where(cosines > 0.0, np.maximum(cosines, 0.0) ** power, 0.0) * weights
        result = (lobe @ colours) / lobe.sum(axis=1, keepdims=True)
    result.astype(np.float32).tofile(sys.argv[-1])


if __name__ == "__main__":
    main()
