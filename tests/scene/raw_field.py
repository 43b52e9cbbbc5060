#!/usr/bin/env python3
"""Extracts one byte-block field of the record stored in a single-object keyed archive, for the
C++ tests: decompresses the payload with Python's zlib, finds the "single" record, takes the field
KEY (an int32 byte count, then the bytes), inflates those bytes as one zlib stream and writes them
to OUT. Prints the inflated size; exits 1 with a message on anything unexpected.

usage: raw_field.py FILE KEY OUT
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from record_fields import Bad, fields, murmur3, single_record  # noqa: E402


def main():
    path, key, out = sys.argv[1:4]
    raw = open(path, "rb").read()
    try:
        record = single_record(raw)
        wanted = [v for h, v in fields(record, 0, len(record)) if h == murmur3(key.encode("utf-8"))]
        if len(wanted) != 1:
            raise Bad("record holds no field " + key)
        count = struct.unpack_from(">i", wanted[0], 0)[0]
        if count != len(wanted[0]) - 4:
            raise Bad("byte count %d in a field of %d bytes" % (count, len(wanted[0])))
        inner = zlib.decompressobj()
        data = inner.decompress(wanted[0][4:])
        if not inner.eof or inner.unused_data:
            raise Bad("field is not exactly one zlib stream")
        open(out, "wb").write(data)
    except (Bad, struct.error, zlib.error, IndexError) as e:
        print("BAD:", e)
        return 1
    print(len(data))
    return 0


if __name__ == "__main__":
    sys.exit(main())
