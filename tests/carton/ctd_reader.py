#!/usr/bin/env python3
"""Independent reader of carton data files (.ctd), for the C++ tests.

Decompresses the payload with Python's zlib, hashes the key names with its own MurmurHash3
(murmur_hash.py, seed 0x29071803), finds the field "single" inside the archive's root field
("labelEdge") and decodes the edge list in it: an
int32 count, then for each edge its 17 fields in their fixed order. Prints the edges as JSON, or
the problem on stderr with exit code 1.

usage: ctd_reader.py FILE
"""

import json
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from murmur_hash import murmur3_32  # noqa: E402

SEED = 0x29071803
KEYS = ["iD", "index", "pathType", "edgeType", "pathPoints", "edgeLines", "foldAngle", "linkFold", "linkEdges",
        "dontUseInFace", "isCutOutEdge", "isInsideEdge", "isOutsideEdge", "curveGroupEdge", "curveGroupMaster",
        "groupMasterID", "curveGroupPostion"]
ROOT = "labelEdge"
NAMES = {murmur3_32(k.encode("utf-8"), SEED): k for k in KEYS + ["single", ROOT]}


class Bad(Exception):
    pass


def payload_of(raw):
    if raw[:4] != b"!PAK":
        raise Bad("no archive magic")
    version = struct.unpack_from(">i", raw, 4)[0]
    if version != 4:
        raise Bad("archive version %d, not 4" % version)
    d = zlib.decompressobj()
    out = d.decompress(raw[8:])
    if not d.eof:
        raise Bad("zlib stream does not end")
    return out


def fields(buf, start, end):
    """(key, value bytes) of the fields from start to end, which must close exactly."""
    pos = start
    while pos < end:
        h, n = struct.unpack_from(">II", buf, pos)
        if h not in NAMES:
            raise Bad("unknown key hash %08x at %d" % (h, pos))
        if pos + 8 + n > end:
            raise Bad("field %s at %d runs past its parent" % (NAMES[h], pos))
        yield NAMES[h], buf[pos + 8:pos + 8 + n]
        pos += 8 + n
    if pos != end:
        raise Bad("fields end at %d, parent at %d" % (pos, end))


def counted(value, fmt, width):
    count = struct.unpack_from(">i", value, 0)[0]
    if 4 + count * width * struct.calcsize(">" + fmt) != len(value):
        raise Bad("list of %d does not fill its %d bytes" % (count, len(value)))
    flat = struct.unpack_from(">%d%s" % (count * width, fmt), value, 4)
    return [list(flat[i * width:(i + 1) * width]) for i in range(count)]


def decode(key, value):
    if key in ("iD", "index", "groupMasterID"):
        return struct.unpack(">I", value)[0]
    if key in ("pathType", "edgeType", "curveGroupPostion"):
        return struct.unpack(">i", value)[0]
    if key == "foldAngle":
        if len(value) != 8:
            raise Bad("foldAngle of %d bytes, not an 8-byte double" % len(value))
        return struct.unpack(">d", value)[0]
    if key == "pathPoints":
        return counted(value, "d", 2)
    if key == "edgeLines":
        return counted(value, "d", 4)
    if key == "linkEdges":
        return [v[0] for v in counted(value, "i", 1)]
    if len(value) != 1 or value[0] not in (0, 1):
        raise Bad("%s is no one-byte bool" % key)
    return bool(value[0])


def main():
    try:
        payload = payload_of(open(sys.argv[1], "rb").read())
        root = list(fields(payload, 0, len(payload)))
        if [k for k, _ in root] != [ROOT]:
            raise Bad("the payload is not one root field")
        single = [v for k, v in fields(root[0][1], 0, len(root[0][1])) if k == "single"]
        if len(single) != 1:
            raise Bad("%d fields single" % len(single))
        body = single[0]
        count = struct.unpack_from(">i", body, 0)[0]
        items = list(fields(body, 4, len(body)))
        if len(items) != 17 * count:
            raise Bad("%d fields for %d edges" % (len(items), count))
        edges = []
        for i in range(count):
            record = items[17 * i:17 * (i + 1)]
            if [k for k, _ in record] != KEYS:
                raise Bad("edge %d keys out of order: %s" % (i, [k for k, _ in record]))
            edges.append({k: decode(k, v) for k, v in record})
    except (Bad, struct.error, zlib.error) as e:
        print("BAD:", e, file=sys.stderr)
        return 1
    print(json.dumps({"count": count, "edges": edges}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
