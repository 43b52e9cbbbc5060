"""Prints the half loops round the x-z and y-z sections of the points in a file (one "x y z" a
line): half the perimeter of each section's convex hull, rounded up to a hundredth, as "w h"."""
import math
import sys


def hull_perimeter(points):
    points = sorted(set(points))
    if len(points) < 2:
        return 0.0

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    lower, upper = [], []
    for p in points:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(points):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    ring = lower[:-1] + upper[:-1]
    return sum(math.dist(ring[i], ring[(i + 1) % len(ring)]) for i in range(len(ring)))


def main():
    with open(sys.argv[1]) as f:
        points = [tuple(float(v) for v in line.split()) for line in f if line.strip()]
    across = hull_perimeter([(x, z) for x, _, z in points]) / 2
    upright = hull_perimeter([(y, z) for _, y, z in points]) / 2
    print("%.2f %.2f" % (math.ceil(across * 100 - 1e-3) / 100, math.ceil(upright * 100 - 1e-3) / 100))


main()
