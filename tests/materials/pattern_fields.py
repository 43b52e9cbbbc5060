#!/usr/bin/env python3
"""Independent reader (and damager) of a Fresnel pattern file for the C++ tests.

Decodes the "single" record of the keyed archive with Python's zlib and struct (the framing of
tests/scene/record_fields.py) and prints, one line each:
  keys=<field names in file order>
  name=<text>
  lenses=<count>, then lens[i]=<name> <width> <height> for every stored lens (each lens a nested
  record whose fields follow one another; a lens ends where its "name" comes again)
  lensPositions=<count> then position[i]=<x>,<y>
  pageWidth=, pageHeight= (the stored doubles)
Exits 1 with a message on anything unexpected.

usage: pattern_fields.py FILE
       pattern_fields.py --lens-count FILE OUT N   (writes FILE with the stored lens count set to N)
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scene"))
from record_fields import Bad, fields, murmur3, qstring, single_record  # noqa: E402

NAMES = ["name", "lenses", "lensPositions", "pageWidth", "pageHeight"]
LENS_NAMES = ["name", "displayImage", "maskImage", "materialImage", "lineData", "lensDegrees", "xCentreOffset",
              "yCentreOffset", "width", "height"]


def lenses(value):
    count = struct.unpack_from(">i", value, 0)[0]
    hashes = {murmur3(n.encode("utf-8")): n for n in LENS_NAMES}
    stored = []
    for h, inner in fields(value, 4, len(value)):
        key = hashes.get(h)
        if key is None:
            raise Bad("unknown lens key %08x" % h)
        if key == "name":
            stored.append({})
        if not stored:
            raise Bad("lens field before its name")
        stored[-1][key] = inner
    if len(stored) != count:
        raise Bad("lenses counts %d and holds %d" % (count, len(stored)))
    out = ["lenses=%d" % count]
    for i, lens in enumerate(stored):
        name = qstring(lens["name"])[0]
        w = struct.unpack(">d", lens["width"])[0]
        h = struct.unpack(">d", lens["height"])[0]
        out.append("lens[%d]=%s %g %g" % (i, name, w, h))
    return out


def positions(value):
    count = struct.unpack_from(">i", value, 0)[0]
    if len(value) != 4 + 16 * count:
        raise Bad("lensPositions counts %d in %d bytes" % (count, len(value)))
    out = ["lensPositions=%d" % count]
    for i in range(count):
        out.append("position[%d]=%g,%g" % ((i,) + struct.unpack_from(">dd", value, 4 + 16 * i)))
    return out


def read(path):
    raw = open(path, "rb").read()
    hashes = {murmur3(n.encode("utf-8")): n for n in NAMES}
    record = single_record(raw)
    keys, lines = [], []
    for h, value in fields(record, 0, len(record)):
        key = hashes.get(h, "%08x" % h)
        keys.append(key)
        if key == "name":
            lines.append("name=" + qstring(value)[0])
        elif key == "lenses":
            lines += lenses(value)
        elif key == "lensPositions":
            lines += positions(value)
        elif key in ("pageWidth", "pageHeight"):
            if len(value) != 8:
                raise Bad("%s holds %d bytes" % (key, len(value)))
            lines.append("%s=%g" % (key, struct.unpack(">d", value)[0]))
    return ["keys=" + " ".join(keys)] + lines


def set_lens_count(path, out, count):
    """Rewrites the count that opens the "lenses" field, nothing else."""
    raw = open(path, "rb").read()
    d = zlib.decompressobj()
    payload = bytearray(d.decompress(raw[8:]))
    target = struct.pack(">I", murmur3(b"lenses"))
    at = payload.find(target)
    if at < 0:
        raise Bad("no lenses field")
    struct.pack_into(">i", payload, at + 8, count)
    open(out, "wb").write(raw[:8] + zlib.compress(bytes(payload)))
    return []


def main():
    try:
        if sys.argv[1] == "--lens-count":
            lines = set_lens_count(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        else:
            lines = read(sys.argv[1])
    except (Bad, struct.error, zlib.error, IndexError, KeyError) as e:
        print("BAD:", e)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
