#!/usr/bin/env python3
"""Writes the sealed shrink tests' outside files into <folder>:

- Deep.ssc: a user's seam outline (a DXF drawing), a straight red seam with its green seal edge 5
  above it, so that the seal it draws needs a size of at least 5;
- curves.txt: the two built-in seam curves as read from the resource files with struct, one
  "x y" line per stored point after a "name count" line.

Usage: seam_fixtures.py <folder> [resource folder, by default the source tree's app/resources]
"""
import os
import struct
import sys

import ezdxf

folder = sys.argv[1]
resources = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'app', 'resources')

doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_line((0, 0), (100, 0), dxfattribs={'color': 1})
msp.add_line((0, 5), (100, 5), dxfattribs={'color': 3})
doc.saveas(f'{folder}/Deep.ssc')

with open(f'{folder}/curves.txt', 'w') as out:
    for name in ('straight.crv', 'curve0.crv'):
        data = open(f'{resources}/curves/{name}', 'rb').read()
        (count,) = struct.unpack_from('>i', data, 0)
        if len(data) != 4 + 16 * count:
            raise SystemExit(f'{name}: {len(data)} bytes for {count} points')
        out.write(f'{name} {count}\n')
        for i in range(count):
            x, y = struct.unpack_from('>dd', data, 4 + 16 * i)
            out.write(f'{x!r} {y!r}\n')
