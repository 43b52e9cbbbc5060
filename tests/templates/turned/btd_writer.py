#!/usr/bin/env python3
"""Writes bottle data files (.btd) of many points, independently of the program, for the C++
tests of the load's time and its point limit: a profile that climbs in small zigzag steps from
the base to the neck.

usage: btd_writer.py FOLDER   (writes points-1000.btd, points-2000.btd, points-2001.btd, arcs-2000.btd,
the 2000-point splits-2000.btd, axis-2000.btd and splits-axis-2000.btd, and splits-1000.btd, whose
1000 points make 1000 sections of two points)
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model"))
from archive_walk import murmur3  # noqa: E402


def field(key, value):
    return struct.pack(">II", murmur3(key.encode()), len(value)) + value


def point(x, y, radius=0.0, split=False):
    return (field("xpos", struct.pack(">d", x)) + field("ypos", struct.pack(">d", y))
            + field("radius", struct.pack(">d", radius)) + field("isArc", b"\x01" if radius else b"\x00")
            + field("splitMeshPoint", b"\x01" if split else b"\x00") + field("addLabel", b"\x00")
            + field("bendLabel", b"\x00"))


def bottle(count, radius=0.0, split=False, axis=False):
    """split: every point a split point (sections of two points); axis: every sixth point on the
    axis (333 of them), each between two cones."""
    def x(i):
        return 0.0 if axis and i % 6 == 3 else -30.0 - (i % 2) * 0.5
    points = [point(x(i), 0.2 * i, radius, split) for i in range(count - 1)]
    points.append(point(0.0, 0.2 * count))
    data = field("data", struct.pack(">i", count) + b"".join(points))
    payload = field("labelEdge", field("single", data))
    return b"!PAK" + struct.pack(">i", 4) + zlib.compress(payload)


def main():
    for count in (1000, 2000, 2001):
        with open(os.path.join(sys.argv[1], "points-%d.btd" % count), "wb") as f:
            f.write(bottle(count))
    with open(os.path.join(sys.argv[1], "arcs-2000.btd"), "wb") as f:
        f.write(bottle(2000, 0.3))
    for name, split, axis in (("splits-2000.btd", True, False), ("axis-2000.btd", False, True),
                              ("splits-axis-2000.btd", True, True)):
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(bottle(2000, split=split, axis=axis))
    with open(os.path.join(sys.argv[1], "splits-1000.btd"), "wb") as f:
        f.write(bottle(1000, split=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
