#!/usr/bin/env python3
"""Writes keyed archives whose payload claims far more than their compressed bytes, for the C++
tests of the reader's limits. The zlib streams are complete and their checksums right, so only
what the files claim can refuse them.

usage: hostile_archives.py FOLDER
  project.zun   a 4.2 MB project whose root field states 4 GiB (zeros inside one "single" field)
  uv.uvw        a 3.6 MB UV data file holding 145 million UVs (3.5 GB of payload), well formed
  other.uvw     the same size claim under a root key that is not the archive's
  small.uvw     three UVs: a file of the kind that loads
  meshes.mdl    a model whose mesh list holds two million meshes of no field each (16 MB of
                payload: each element one empty field of a key no record has)
  two.mdl       the same with two such meshes: a model that loads
  nested.zun    a 2.1 MB project whose "single" holds 1,000,000 fields nested one in the other
  nested-64.zun the same nest 64 fields deep: past the deepest the reader takes (64 levels with
                the root's own children)
  nested-63.zun 63 fields deep: as deep as the reader takes
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from archive_walk import murmur3  # noqa: E402

MOD = 65521
CHUNK = 1 << 20


def header(key, length):
    return struct.pack(">II", murmur3(key.encode("utf-8")), length)


def archive(prefix, zeros, suffix=b""):
    """The stream-form archive of prefix, zeros zero bytes and suffix, compressed chunk by chunk
    behind full flushes so that one compressed chunk of zeros serves for all of them."""
    c = zlib.compressobj(9)
    out = [b"!PAK", struct.pack(">i", 4), c.compress(prefix), c.flush(zlib.Z_FULL_FLUSH)]
    block = c.compress(bytes(CHUNK)) + c.flush(zlib.Z_FULL_FLUSH)
    whole, rest = divmod(zeros, CHUNK)
    out.append(block * whole)
    out.append(c.compress(bytes(rest)) + c.compress(suffix))
    tail = c.flush()
    # The compressor saw one chunk of zeros where the stream holds many: its checksum is set right
    # (zeros leave Adler-32's first sum as it is and add it to the second once per byte).
    a = zlib.adler32(prefix) & 0xFFFF
    b = zlib.adler32(prefix) >> 16
    b = (b + zeros * a) % MOD
    checksum = zlib.adler32(suffix, (b << 16) | a)
    out.append(tail[:-4] + struct.pack(">I", checksum))
    return b"".join(out)


def main():
    folder = sys.argv[1]
    claim = 0xFFFFFF00
    project = header("labelEdge", claim) + header("single", claim - 8)
    with open(os.path.join(folder, "project.zun"), "wb") as f:
        f.write(archive(project, claim - 8))

    uvs = 145_000_000
    values = uvs * 24
    uv = (header("labelEdge", 8 + 8 + 4 + values) + header("single", 8 + 4 + values)
          + header("m_uvs", 4 + values) + struct.pack(">i", uvs))
    with open(os.path.join(folder, "uv.uvw"), "wb") as f:
        f.write(archive(uv, values))

    with open(os.path.join(folder, "other.uvw"), "wb") as f:
        f.write(archive(header("other", claim), claim))

    small = struct.pack(">3d", 0.25, 0.5, 0.0) * 3
    record = header("m_uvs", 4 + len(small)) + struct.pack(">i", 3) + small
    sound = header("labelEdge", 8 + len(record)) + header("single", len(record)) + record
    with open(os.path.join(folder, "small.uvw"), "wb") as f:
        f.write(archive(sound, 0))

    for name, meshes in (("meshes.mdl", 2_000_000), ("two.mdl", 2)):
        elements = meshes * 8
        model = (header("labelEdge", 8 + 8 + 4 + elements) + header("single", 8 + 4 + elements)
                 + header("meshes", 4 + elements) + struct.pack(">i", meshes))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(archive(model, elements))
    for name, depth in (("nested.zun", 1_000_000), ("nested-64.zun", 64), ("nested-63.zun", 63)):
        # From the outside in: each field holds the rest, the innermost nothing.
        key = header("field", 0)[:4]
        nest = b"".join(key + struct.pack(">I", 8 * (depth - 1 - i)) for i in range(depth))
        project = header("labelEdge", 8 + len(nest)) + header("single", len(nest)) + nest
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"!PAK" + struct.pack(">i", 4) + zlib.compress(project, 9))
    return 0


if __name__ == "__main__":
    sys.exit(main())
