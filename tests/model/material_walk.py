#!/usr/bin/env python3
"""Independent reader of a material single-object file (.mat), for the C++ tests.

Decompresses the payload with Python's zlib, walks the field tree by MurmurHash3 key hashes
(archive_walk.py) and prints what a library list relies on, as key=value lines:

    first=<the first field of the material>   matVersion=<int32>   template=<int32>
    sources=<channel count>   valid=<0/1 per channel>   textures=<texture count per channel>
    flipnormalmap=<0/1 per channel>

usage: material_walk.py FILE
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from archive_walk import murmur3  # noqa: E402

KEYS = ["labelEdge", "single", "meta", "sources", "transparent", "template", "twosided", "useDiffuseMapAlpha",
        "deleted", "seamlessu", "matVersion", "valid", "texturevector", "flipnormalmap"]
NAMES = {murmur3(k.encode()): k for k in KEYS}


def fields(data, start, end):
    """(name or hash, value start, value end) of the fields between start and end."""
    out = []
    pos = start
    while pos < end:
        if pos + 8 > end:
            raise ValueError("truncated field header at %d" % pos)
        key, length = struct.unpack_from(">II", data, pos)
        if pos + 8 + length > end:
            raise ValueError("field at %d runs past its parent" % pos)
        out.append((NAMES.get(key, "%08x" % key), pos + 8, pos + 8 + length))
        pos += 8 + length
    return out


def main():
    raw = open(sys.argv[1], "rb").read()
    if struct.unpack_from(">I", raw, 0)[0] != 0x2150414B or struct.unpack_from(">I", raw, 4)[0] != 4:
        print("not a version 4 archive")
        return 1
    data = zlib.decompress(raw[8:])
    root = fields(data, 0, len(data))
    single = [f for f in fields(data, root[0][1], root[0][2]) if f[0] == "single"][0]
    material = fields(data, single[1], single[2])
    print("first=" + material[0][0])
    by_name = {name: (s, e) for name, s, e in material}
    for key in ("matVersion", "template"):
        s, _ = by_name[key]
        print("%s=%d" % (key, struct.unpack_from(">i", data, s)[0]))
    s, e = by_name["sources"]
    count = struct.unpack_from(">i", data, s)[0]
    channel_fields = fields(data, s + 4, e)
    valid = [str(data[vs]) for name, vs, ve in channel_fields if name == "valid"]
    flips = [str(data[vs]) for name, vs, ve in channel_fields if name == "flipnormalmap"]
    textures = [str(struct.unpack_from(">i", data, vs)[0]) for name, vs, ve in channel_fields if name == "texturevector"]
    print("sources=%d" % count)
    print("valid=" + ",".join(valid))
    print("textures=" + ",".join(textures))
    print("flipnormalmap=" + ",".join(flips))
    return 0


if __name__ == "__main__":
    sys.exit(main())
