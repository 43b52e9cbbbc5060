#!/usr/bin/env python3
"""Independent reader of a bottle data file (.btd), for the C++ tests.

Checks the container (magic, version, one zlib stream) with archive_walk's helpers, finds the
field "single" and in it the record list "data", and prints the container version, then one line
per point: "point=x,y,radius,isArc,split,addLabel,bendLabel" (floats as stored, 8-byte doubles).
Exits 1 with "BAD: ..." when anything does not fit.

usage: btd_reader.py FILE
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model"))
from archive_walk import Bad, murmur3, payload_of  # noqa: E402

POINT_KEYS = ["xpos", "ypos", "radius", "isArc", "splitMeshPoint", "addLabel", "bendLabel"]
NAMES = {murmur3(k.encode()): k for k in POINT_KEYS + ["single", "data", "labelEdge"]}


def fields(buf, start, end):
    pos = start
    while pos < end:
        h, n = struct.unpack_from(">II", buf, pos)
        if h not in NAMES:
            raise Bad("unknown key hash %08x" % h)
        if pos + 8 + n > end:
            raise Bad("field %s runs past its parent" % NAMES[h])
        yield NAMES[h], pos + 8, pos + 8 + n
        pos += 8 + n
    if pos != end:
        raise Bad("fields end at %d, parent at %d" % (pos, end))


def main():
    raw = open(sys.argv[1], "rb").read()
    try:
        version = struct.unpack_from(">i", raw, 4)[0]
        payload = payload_of(raw)
        # The payload is the root record: its key hash, its length, then the top-level fields.
        root, length = struct.unpack_from(">II", payload, 0)
        if root != murmur3(b"labelEdge") or 8 + length != len(payload):
            raise Bad("root record does not span the payload")
        top = {k: (a, b) for k, a, b in fields(payload, 8, len(payload))}
        if "single" not in top:
            raise Bad("no field single")
        single = {k: (a, b) for k, a, b in fields(payload, *top["single"])}
        print("version=%d" % version)
        if "data" not in single:
            print("count=none")
            return 0
        a, b = single["data"]
        count = struct.unpack_from(">i", payload, a)[0]
        print("count=%d" % count)
        point = {}
        for key, s, e in fields(payload, a + 4, b):
            value = payload[s:e]
            point[key] = struct.unpack(">d", value)[0] if len(value) == 8 else struct.unpack(">b", value)[0]
            if key == POINT_KEYS[-1]:
                print("point=" + ",".join(repr(point[k]) if isinstance(point[k], float) else str(point[k])
                                          for k in POINT_KEYS))
                point = {}
    except (Bad, struct.error, zlib.error, KeyError) as e:
        print("BAD:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
