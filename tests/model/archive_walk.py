#!/usr/bin/env python3
"""Independent reader of a single-object keyed archive, for the C++ tests.

Decompresses the payload with Python's zlib, computes MurmurHash3 (x86, 32-bit, seed 0x29071803)
of the key names itself, walks the field tree and checks that every field's length closes exactly
inside its parent and that record lists hold each key once per element. Prints a few decoded
values as key=value lines and exits 0, or prints the problem and exits 1.

usage: archive_walk.py FILE KEY... (the key names that may occur)
"""

import struct
import sys
import zlib

SEED = 0x29071803
RECORDS = {"labelEdge", "single", "meta", "leaf"}
RECORD_LISTS = {"leaves", "leafPointers"}


def murmur3(data, seed=SEED):
    c1, c2 = 0xCC9E2D51, 0x1B873593
    h = seed
    n = len(data)
    mask = 0xFFFFFFFF
    for i in range(0, n - n % 4, 4):
        k = struct.unpack_from("<I", data, i)[0]
        k = (k * c1) & mask
        k = ((k << 15) | (k >> 17)) & mask
        k = (k * c2) & mask
        h ^= k
        h = ((h << 13) | (h >> 19)) & mask
        h = (h * 5 + 0xE6546B64) & mask
    tail = data[n - n % 4:]
    k = 0
    for i, b in enumerate(tail):
        k |= b << (8 * i)
    if tail:
        k = (k * c1) & mask
        k = ((k << 15) | (k >> 17)) & mask
        k = (k * c2) & mask
        h ^= k
    h ^= n
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & mask
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & mask
    h ^= h >> 16
    return h


class Bad(Exception):
    pass


def payload_of(raw):
    if raw[:4] != b"!PAK":
        raise Bad("no magic")
    version = struct.unpack_from(">i", raw, 4)[0]
    if version > 3:
        d = zlib.decompressobj()
        out = d.decompress(raw[8:])
        if not d.eof:
            raise Bad("zlib stream does not end")
        return out
    length = struct.unpack_from(">I", raw, 8)[0]
    block = raw[12:12 + length]
    size = struct.unpack_from(">I", block, 0)[0]
    out = zlib.decompress(block[4:])
    if len(out) != size:
        raise Bad("block size word %d, data %d" % (size, len(out)))
    return out


def walk(buf, start, end, names, values, counter):
    """Walks the fields from start to end; returns {key: occurrences}."""
    seen = {}
    pos = start
    while pos < end:
        if end - pos < 8:
            raise Bad("header does not fit at %d" % pos)
        h, n = struct.unpack_from(">II", buf, pos)
        if h not in names:
            raise Bad("unknown key hash %08x at %d" % (h, pos))
        key = names[h]
        vstart, vend = pos + 8, pos + 8 + n
        if vend > end:
            raise Bad("field %s at %d runs past its parent" % (key, pos))
        counter[0] += 1
        seen[key] = seen.get(key, 0) + 1
        if key in RECORDS:
            walk(buf, vstart, vend, names, values, counter)
        elif key in RECORD_LISTS:
            count = struct.unpack_from(">i", buf, vstart)[0]
            inner = walk(buf, vstart + 4, vend, names, values, counter)
            for k, times in inner.items():
                if times != count:
                    raise Bad("list %s of %d holds %s %d times" % (key, count, k, times))
            values.setdefault(key + ".count", count)
        else:
            value = buf[vstart:vend]
            if key == "i32":
                values[key] = struct.unpack(">i", value)[0]
            elif key in ("real", "float"):
                values[key] = repr(struct.unpack(">d", value)[0])
            elif key == "text":
                count = struct.unpack_from(">I", value, 0)[0]
                values[key] = value[4:4 + count].decode("utf-16-be")
            elif key == "ints":
                count = struct.unpack_from(">i", value, 0)[0]
                values[key] = ",".join(str(v) for v in struct.unpack_from(">%di" % count, value, 4))
            elif key == "raw":
                values[key + ".count"] = struct.unpack_from(">i", value, 0)[0]
        pos = vend
    if pos != end:
        raise Bad("children end at %d, parent at %d" % (pos, end))
    return seen


def main():
    raw = open(sys.argv[1], "rb").read()
    names = {murmur3(k.encode("utf-8")): k for k in sys.argv[2:] + ["labelEdge", "single"]}
    try:
        payload = payload_of(raw)
        if struct.unpack_from(">I", payload, 0)[0] != murmur3(b"labelEdge"):
            raise Bad("payload does not start with the root key hash")
        values = {}
        counter = [0]
        walk(payload, 0, len(payload), names, values, counter)
    except (Bad, struct.error, zlib.error) as e:
        print("BAD:", e)
        return 1
    print("fields=%d" % counter[0])
    print("payload=%d" % len(payload))
    for k in sorted(values):
        print("%s=%s" % (k, values[k]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
