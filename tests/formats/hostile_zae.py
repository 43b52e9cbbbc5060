#!/usr/bin/env python3
"""Writes zipped Collada packages (.zae) that unpack to far more than they hold, for the C++ tests
of the unzip limits, and one that unpacks. The zip structures are written here (local headers,
central directory, end record); the deflate streams are complete and their checksums right.

usage: hostile_zae.py FOLDER
  bomb.zae      2 MB: a manifest, a small model and a 2 GB picture of zeros
  entries.zae   a manifest, a small model and 20000 empty files
  ok.zae        a manifest and a small model
"""

import os
import struct
import sys
import zlib

CHUNK = 1 << 20
MANIFEST = b'<?xml version="1.0" encoding="utf-8"?>\n<dae_root>./model.dae</dae_root>\n'
MODEL = b"""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri" name="tri"><mesh>
      <source id="tri-pos"><float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
        <technique_common><accessor source="#tri-pos-array" count="3" stride="3">
          <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
        </accessor></technique_common></source>
      <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry>
  </library_geometries>
  <library_visual_scenes><visual_scene id="scene">
    <node id="n"><instance_geometry url="#tri"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
"""


class Zip:
    def __init__(self, path):
        self.f = open(path, "wb")
        self.central = []

    def add(self, name, pieces, size, crc):
        """pieces: the raw deflate stream of size bytes whose CRC-32 is crc, in parts."""
        name = name.encode("utf-8")
        compressed = sum(len(p) for p in pieces)
        offset = self.f.tell()
        self.f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, compressed, size, len(name), 0))
        self.f.write(name)
        for p in pieces:
            self.f.write(p)
        self.central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21, crc, compressed,
                                        size, len(name), 0, 0, 0, 0, 0, offset) + name)

    def add_bytes(self, name, data):
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        self.add(name, [c.compress(data) + c.flush()], len(data), zlib.crc32(data))

    def add_zeros(self, name, size):
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        chunk = bytes(CHUNK)
        block = c.compress(chunk) + c.flush(zlib.Z_FULL_FLUSH)
        crc = 0
        for _ in range(size // CHUNK):
            crc = zlib.crc32(chunk, crc)
        self.add(name, [block] * (size // CHUNK) + [c.flush()], size, crc)

    def close(self):
        start = self.f.tell()
        for entry in self.central:
            self.f.write(entry)
        size = self.f.tell() - start
        count = len(self.central)
        self.f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, size, start, 0))
        self.f.close()


def package(path, extra):
    z = Zip(path)
    z.add_bytes("manifest.xml", MANIFEST)
    z.add_bytes("model.dae", MODEL)
    extra(z)
    z.close()


def main():
    folder = sys.argv[1]
    package(os.path.join(folder, "bomb.zae"), lambda z: z.add_zeros("textures/zeros.png", 2048 * CHUNK))
    package(os.path.join(folder, "entries.zae"),
            lambda z: [z.add_bytes("textures/%05d.png" % i, b"") for i in range(20000)])
    package(os.path.join(folder, "ok.zae"), lambda z: None)


if __name__ == "__main__":
    main()
