#!/usr/bin/env python3
"""Numpy references of the view's lighting maps of a small analytic sky, by brute-force integration.

    pbr_reference.py panorama WIDTH HEIGHT OUT
    pbr_reference.py irradiance SIZE STRIDE OUT
    pbr_reference.py ggx SIZE STRIDE ROUGHNESS OUT

Any mode takes --sun K first: the sun K times as bright (K = 8 takes the sky far above 1).

panorama: the sky as an equirectangular float32 RGB image (rows from the zenith down; column x at
longitude 2 pi (x + 0.5) / WIDTH - pi, direction (cos lat cos lon, sin lat, cos lat sin lon)).
irradiance, ggx: the texels of six SIZE x SIZE cube faces in OpenGL's face order and texel directions
whose column and row are multiples of STRIDE (face by face, rows first), float32 RGB:
- irradiance: the cosine-weighted integral of the sky over pi;
- ggx: the split-sum prefiltered radiance of the roughness (view along the normal): the sky weighted
  by max(n.l, 0) D(h), with D the GGX distribution of alpha = roughness^2.
The view's cubes see the panorama a quarter turn about the vertical: cube direction (x, y, z) looks
at the sky's direction (-z, y, x) (the equirectangular-to-cube pass draws its faces that way, and
the background, the reflections and the diffuse light all share it). The integrals run over an equirectangular grid of directions four times finer than the panorama a
test would draw from (512 x 256), weighted by solid angle, evaluating the sky itself, not its picture.
"""
import sys

import numpy as np

from prefilter_reference import AXES  # OpenGL's cube faces: texel (u, v) looks along U u + V v + N


def unit(v):
    v = np.asarray(v, float)
    return v / np.linalg.norm(v)


SUN = unit((0.5, 0.6, 0.62))
LAMP = unit((-0.7, 0.1, -0.7))


SUN_SCALE = 1.0


def sky(d):
    """RGB of unit directions d (N x 3), in 0..1 unless the sun is scaled up."""
    x, y, z = d[:, 0], d[:, 1], d[:, 2]
    sun = SUN_SCALE * np.exp(-(1.0 - d @ SUN) * 8.0)
    lamp = np.exp(-(1.0 - d @ LAMP) * 20.0)
    r = 0.3 + 0.2 * y + 0.45 * sun
    g = 0.35 + 0.15 * x + 0.4 * lamp
    b = 0.5 - 0.25 * y * np.abs(y) + 0.2 * sun * z
    return np.stack([r, g, b], axis=1)


def grid(width, height):
    lat = np.pi / 2 - np.pi * (np.arange(height) + 0.5) / height
    lon = 2 * np.pi * (np.arange(width) + 0.5) / width - np.pi
    lon, lat = np.meshgrid(lon, lat)
    d = np.stack([np.cos(lat) * np.cos(lon), np.sin(lat), np.cos(lat) * np.sin(lon)], axis=-1).reshape(-1, 3)
    weights = (np.cos(lat) * (np.pi / height) * (2 * np.pi / width)).reshape(-1)
    return d, weights


def cube_directions(size, stride):
    c = 2.0 * (np.arange(0, size, stride) + 0.5) / size - 1.0
    u, v = np.meshgrid(c, c)
    out = []
    for U, V, N in AXES:
        d = u[..., None] * np.array(U, float) + v[..., None] * np.array(V, float) + np.array(N, float)
        out.append(d / np.linalg.norm(d, axis=-1, keepdims=True))
    return np.stack(out).reshape(-1, 3)


def integrate(targets, weight_of_cosines):
    source, solid = grid(512, 256)
    radiance = sky(source)
    result = np.empty((len(targets), 3))
    for start in range(0, len(targets), 64):
        cosines = targets[start:start + 64] @ source.T
        w = weight_of_cosines(cosines) * solid
        result[start:start + 64] = (w @ radiance) / w.sum(axis=1, keepdims=True)
    return result


def main():
    global SUN_SCALE
    if sys.argv[1] == "--sun":
        SUN_SCALE = float(sys.argv[2])
        del sys.argv[1:3]
    mode = sys.argv[1]
    if mode == "panorama":
        width, height = int(sys.argv[2]), int(sys.argv[3])
        d, _ = grid(width, height)
        sky(d).astype(np.float32).tofile(sys.argv[4])
        return
    gl = cube_directions(int(sys.argv[2]), int(sys.argv[3]))
    targets = np.stack([-gl[:, 2], gl[:, 1], gl[:, 0]], axis=1)
    if mode == "irradiance":
        # Normalised by the integral of the cosine (pi), whatever the grid's small error in it.
        result = integrate(targets, lambda c: np.maximum(c, 0.0))
    else:
        a2 = float(sys.argv[4]) ** 4

        def ggx(c):
            # The half vector of n and l makes n.h = sqrt((1 + n.l) / 2).
            nh2 = np.maximum((1.0 + c) / 2.0, 0.0)
            d = a2 / (np.pi * (nh2 * (a2 - 1.0) + 1.0) ** 2)
            return np.maximum(c, 0.0) * d

        result = integrate(targets, ggx)
    result.astype(np.float32).tofile(sys.argv[-1])


if __name__ == "__main__":
    main()
