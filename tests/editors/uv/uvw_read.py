#!/usr/bin/env python3
"""Independent reader of a UV data file, for the C++ tests.

Uses the keyed-archive framing of tests/model/archive_walk.py (magic, version, zlib payload,
MurmurHash3 keys) and decodes the record under "single": its "m_uvs" field as an int32 count and
that many (x, y, z) big-endian doubles. Prints "version=N", "count=N" and one "u v w" line per
coordinate (repr of the doubles), or "BAD: ..." and exits 1.

usage: uvw_read.py FILE
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model"))
from archive_walk import Bad, murmur3, payload_of  # noqa: E402


def fields(buf, start, end):
    pos = start
    while pos < end:
        h, n = struct.unpack_from(">II", buf, pos)
        if pos + 8 + n > end:
            raise Bad("field at %d runs past its parent" % pos)
        yield h, pos + 8, pos + 8 + n
        pos += 8 + n
    if pos != end:
        raise Bad("fields end at %d, parent at %d" % (pos, end))


def find(buf, start, end, key):
    want = murmur3(key.encode("utf-8"))
    for h, s, e in fields(buf, start, end):
        if h == want:
            return s, e
    return None


def main():
    raw = open(sys.argv[1], "rb").read()
    try:
        version = struct.unpack_from(">i", raw, 4)[0]
        payload = payload_of(raw)
        root = find(payload, 0, len(payload), "labelEdge")
        if root is None:
            raise Bad("no root field")
        single = find(payload, root[0], root[1], "single")
        if single is None:
            raise Bad("no single record")
        uvs = find(payload, single[0], single[1], "m_uvs")
        coords = []
        if uvs is not None:
            s, e = uvs
            count = struct.unpack_from(">i", payload, s)[0]
            if count < 0 or 4 + count * 24 != e - s:
                raise Bad("m_uvs of %d coordinates in %d bytes" % (count, e - s))
            coords = [struct.unpack_from(">3d", payload, s + 4 + 24 * i) for i in range(count)]
    except (Bad, struct.error, zlib.error) as err:
        print("BAD:", err)
        return 1
    print("version=%d" % version)
    print("count=%d" % len(coords))
    for c in coords:
        print("%r %r %r" % c)
    return 0


if __name__ == "__main__":
    sys.exit(main())
