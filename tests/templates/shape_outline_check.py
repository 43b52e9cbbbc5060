#!/usr/bin/env python3
"""Checks saved shape outlines with shapely, independently of the program. Reads a JSON file
{name: [[x, y], ...]} (the outline's points: the first segment's start, then every end) and
prints one line per outline: name closed valid area ccw (1/0 flags, the area unsigned).

usage: shape_outline_check.py OUTLINES.json
"""

import json
import sys

from shapely.geometry import LinearRing, LineString, Polygon


def main():
    with open(sys.argv[1]) as f:
        outlines = json.load(f)
    for name, points in sorted(outlines.items()):
        line = LineString(points)
        closed = int(line.is_closed)
        ring = LinearRing(points) if closed else None
        polygon = Polygon(points) if closed else None
        valid = int(bool(polygon is not None and polygon.is_valid))
        area = polygon.area if polygon is not None else 0.0
        ccw = int(bool(ring is not None and ring.is_ccw))
        print("%s %d %d %.6f %d" % (name, closed, valid, area, ccw))


if __name__ == "__main__":
    main()
