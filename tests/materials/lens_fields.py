#!/usr/bin/env python3
"""Independent reader of a Fresnel lens file for the C++ tests.

Decodes the "single" record of the keyed archive with Python's zlib and struct (the archive's
framing from tests/scene/record_fields.py) and prints, one line each:
  keys=<field names in file order>
  lineData=<edges> then lineData[i]=<lines> x1,y1,x2,y2;... for every edge
  lensDegrees=, xCentreOffset=, yCentreOffset=, width=, height= (the stored doubles)
  materialImage=null, or materialImage=<channels> <width> <height> <tag> and
  materialPixel=<x> <y> of the pixel named on the command line (decoded from the zlib block)
Exits 1 with a message on anything unexpected.

usage: lens_fields.py FILE [PIXEL_X PIXEL_Y]
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scene"))
from record_fields import Bad, fields, murmur3, single_record  # noqa: E402

NAMES = ["name", "displayImage", "maskImage", "materialImage", "lineData", "lensDegrees", "xCentreOffset",
         "yCentreOffset", "width", "height"]


def line_data(value):
    edges = struct.unpack_from(">i", value, 0)[0]
    pos = 4
    out = ["lineData=%d" % edges]
    for i in range(edges):
        count = struct.unpack_from(">I", value, pos)[0]
        pos += 4
        segments = []
        for _ in range(count):
            segments.append("%g,%g,%g,%g" % struct.unpack_from(">dddd", value, pos))
            pos += 32
        out.append("lineData[%d]=%d %s" % (i, count, ";".join(segments)))
    if pos != len(value):
        raise Bad("lineData holds %d bytes, decoded %d" % (len(value), pos))
    return out


def material_image(value, pixel):
    if value[:4] != b"FGMI":
        raise Bad("materialImage does not start with FGMI")
    channels = struct.unpack_from("<i", value, 4)[0]
    if channels == 0:
        if len(value) != 8:
            raise Bad("null float image of %d bytes" % len(value))
        return ["materialImage=null"]
    channels, width, height, one, stride, pixel_bytes, tag, size = struct.unpack_from("<8i", value, 4)
    block = value[36:36 + size]
    if len(block) != size or 36 + size != len(value):
        raise Bad("float image block of %d bytes in a field of %d" % (size, len(value)))
    expected = struct.unpack_from(">I", block, 0)[0]
    data = zlib.decompress(block[4:])
    if len(data) != expected or len(data) != height * stride:
        raise Bad("float image inflates to %d bytes, expected %d" % (len(data), height * stride))
    out = ["materialImage=%d %d %d %d" % (channels, width, height, tag)]
    if pixel:
        x, y = pixel
        at = y * stride + x * pixel_bytes
        out.append("materialPixel=%g %g" % struct.unpack_from("<ff", data, at))
    return out


def main():
    raw = open(sys.argv[1], "rb").read()
    pixel = tuple(int(v) for v in sys.argv[2:4]) if len(sys.argv) >= 4 else None
    hashes = {murmur3(n.encode("utf-8")): n for n in NAMES}
    try:
        record = single_record(raw)
        lines = []
        keys = []
        for h, value in fields(record, 0, len(record)):
            key = hashes.get(h, "%08x" % h)
            keys.append(key)
            if key == "lineData":
                lines += line_data(value)
            elif key == "materialImage":
                lines += material_image(value, pixel)
            elif key in ("lensDegrees", "xCentreOffset", "yCentreOffset", "width", "height"):
                if len(value) != 8:
                    raise Bad("%s holds %d bytes" % (key, len(value)))
                lines.append("%s=%g" % (key, struct.unpack(">d", value)[0]))
        print("keys=" + " ".join(keys))
        print("\n".join(lines))
    except (Bad, struct.error, zlib.error, IndexError) as e:
        print("BAD:", e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
