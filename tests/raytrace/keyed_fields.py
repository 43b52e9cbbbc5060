#!/usr/bin/env python3
"""Reads the fields of the record in a single-object keyed archive, for the C++ tests.

Decompresses the payload with Python's zlib and finds each named field of the "single" record by
the MurmurHash3 of its key, with the reader of tests/model. Prints key=value for each field asked
for as KEY:TYPE (TYPE one of i32 u32 bool double text), "missing" for one that is absent, and
exits 1 when --absent TEXT names a text whose UTF-8 or UTF-16 form occurs anywhere in the payload.

usage: keyed_fields.py FILE [--absent TEXT] KEY:TYPE...
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
from archive_walk import murmur3, payload_of  # noqa: E402


def fields(buf, start, end):
    out = {}
    pos = start
    while pos + 8 <= end:
        h, n = struct.unpack_from(">II", buf, pos)
        out.setdefault(h, (pos + 8, pos + 8 + n))
        pos += 8 + n
    if pos != end:
        raise ValueError("fields end at %d, record at %d" % (pos, end))
    return out


def decode(kind, value):
    if kind == "i32":
        return str(struct.unpack(">i", value)[0])
    if kind == "u32":
        return str(struct.unpack(">I", value)[0])
    if kind == "bool":
        return "true" if value[0] else "false"
    if kind == "double":
        return repr(struct.unpack(">d", value)[0])
    if kind == "text":
        count = struct.unpack_from(">I", value, 0)[0]
        return "" if count == 0xFFFFFFFF else value[4:4 + count].decode("utf-16-be")
    raise ValueError("unknown type " + kind)


def main():
    args = sys.argv[1:]
    path = args.pop(0)
    absent = None
    if args and args[0] == "--absent":
        absent = args[1]
        args = args[2:]
    payload = payload_of(open(path, "rb").read())
    root = fields(payload, 0, len(payload))
    start, end = root[murmur3(b"labelEdge")]
    single = fields(payload, start, end)
    start, end = single[murmur3(b"single")]
    record = fields(payload, start, end)
    for arg in args:
        key, kind = arg.split(":")
        span = record.get(murmur3(key.encode("utf-8")))
        print("%s=%s" % (key, "missing" if span is None else decode(kind, payload[span[0]:span[1]])))
    if absent is not None:
        for form in (absent.encode("utf-8"), absent.encode("utf-16-be")):
            if form in payload:
                print("found %r" % absent)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
