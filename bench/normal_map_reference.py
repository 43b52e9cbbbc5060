#!/usr/bin/python3
"""The normal map of a 2048 x 2048 height map with cv2.filter2D: the derivative kernels of size n
(K(r, c) = sign(c - h)(2h + 1 - |c - h| - |r - h|) over the sum of |K|) and their transposes,
clamped edges, for the two sizes a strength blends; prints the work's milliseconds."""
import sys
import time

import cv2
import numpy as np


def kernel(n):
    h = (n - 1) // 2
    k = np.zeros((n, n), np.float32)
    for r in range(n):
        for c in range(n):
            if c != h:
                k[r, c] = np.sign(c - h) * (2 * h + 1 - abs(c - h) - abs(r - h))
    return k / np.abs(k).sum()


def normals(height, n):
    k = kernel(n)
    du = cv2.filter2D(height, -1, k, borderType=cv2.BORDER_REPLICATE)
    dv = cv2.filter2D(height, -1, k.T.copy(), borderType=cv2.BORDER_REPLICATE)
    v = np.dstack([-du, -dv, np.full_like(du, 0.0625)])
    return v / np.linalg.norm(v, axis=2, keepdims=True)


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 2048
    rng = np.random.default_rng(7)
    height = cv2.GaussianBlur(rng.random((size, size), dtype=np.float32), (0, 0), 3)
    start = time.perf_counter()
    a = normals(height, 7)
    b = normals(height, 9)
    blended = a + (b - a) * 0.6
    blended /= np.linalg.norm(blended, axis=2, keepdims=True)
    image = np.clip((blended + 1.0) * 127.5, 0, 255).astype(np.uint8)
    took = (time.perf_counter() - start) * 1000.0
    assert image.shape == (size, size, 3)
    print(f"{took:.3f}")


if __name__ == "__main__":
    main()
