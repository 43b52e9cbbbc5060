#!/usr/bin/env python3
"""Counts the faces and holes that shapely's polygonize finds in a list of lines.

Usage: polygonize_count.py <file>, one line "x1 y1 x2 y2" per drawn line. Prints "faces holes":
faces are the rings that no other ring holds, holes the interior rings of those. The face
generator tests compare these numbers with their own.
"""
import sys

from shapely.geometry import LineString
from shapely.ops import polygonize, unary_union

lines = []
with open(sys.argv[1]) as f:
    for row in f:
        x1, y1, x2, y2 = map(float, row.split())
        lines.append(LineString([(x1, y1), (x2, y2)]))
polygons = list(polygonize(unary_union(lines)))
holes = sum(len(p.interiors) for p in polygons)
print(len(polygons) - holes, holes)
