#!/usr/bin/env python3
"""Independent reader of a library material (.mat) as the material editor writes it, for the C++
tests: checks the container (magic, version 4, field "single"), then prints as key=value lines

    name=<meta name>   category=<meta category>   template=<int32>
    values=<value per channel, 4 decimals>   valid=<0/1 per channel>   textures=<count per channel>

usage: mat_library_walk.py FILE
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import material_walk  # noqa: E402
from archive_walk import murmur3  # noqa: E402

for key in ("name", "category", "value", "icon"):
    material_walk.NAMES[murmur3(key.encode())] = key
fields = material_walk.fields


def qstring(data, start, end):
    (length,) = struct.unpack_from(">I", data, start)
    if length == 0xFFFFFFFF:
        return ""
    return data[start + 4:start + 4 + length].decode("utf-16-be")


def number(data, start, end):
    return struct.unpack_from(">f" if end - start == 4 else ">d", data, start)[0]


def main():
    raw = open(sys.argv[1], "rb").read()
    if struct.unpack_from(">I", raw, 0)[0] != 0x2150414B or struct.unpack_from(">I", raw, 4)[0] != 4:
        print("not a version 4 archive")
        return 1
    data = zlib.decompress(raw[8:])
    root = fields(data, 0, len(data))
    single = [f for f in fields(data, root[0][1], root[0][2]) if f[0] == "single"]
    if not single:
        print("no single field")
        return 1
    material = {name: (s, e) for name, s, e in fields(data, single[0][1], single[0][2])}
    meta = {name: (s, e) for name, s, e in fields(data, *material["meta"])}
    print("name=" + qstring(data, *meta["name"]))
    print("category=" + qstring(data, *meta["category"]))
    print("template=%d" % struct.unpack_from(">i", data, material["template"][0])[0])
    s, e = material["sources"]
    channel_fields = fields(data, s + 4, e)
    print("values=" + ",".join("%.4f" % number(data, vs, ve) for name, vs, ve in channel_fields if name == "value"))
    print("valid=" + ",".join(str(data[vs]) for name, vs, ve in channel_fields if name == "valid"))
    print("textures=" + ",".join(str(struct.unpack_from(">i", data, vs)[0])
                                 for name, vs, ve in channel_fields if name == "texturevector"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
