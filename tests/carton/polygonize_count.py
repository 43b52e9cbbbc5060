#!/usr/bin/env python3
"""Counts the faces and holes that shapely's polygonize finds in a list of lines.

Usage: polygonize_count.py <file> [--areas], one line "x1 y1 x2 y2" per drawn line. Prints "faces
holes": faces are the rings that no other ring holds, holes the interior rings of those; with
--areas, then the area of every polygon (holes taken out), largest first, one a line. The face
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
if '--areas' in sys.argv[2:]:
    for area in sorted((p.area for p in polygons), reverse=True):
        print(repr(area))
