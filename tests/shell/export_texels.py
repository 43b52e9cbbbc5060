#!/usr/bin/env python3
"""Independent reader of exported scenes for the C++ tests: for a Wavefront OBJ (with its MTL) or
a VRML 2 file, samples each material's texture (read by tests/materials/png_pixels.py) at every
texture coordinate its faces use and prints one line per material: its name (OBJ) or texture file
(VRML), spaces as underscores, the samples showing ink (red well above green and blue), and the
samples taken (0 for a material without a texture)."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "materials"))
from png_pixels import read_png, texel  # noqa: E402


def ink(image, u, v):
    r, g, b, _ = texel(image, u, v)
    return r > 150 and g < 100 and b < 100


def obj(path):
    folder = os.path.dirname(path)
    textures, current, uvs, used = {}, None, [], {}
    lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    for line in lines:
        if line.startswith("mtllib "):
            name = None
            for m in open(os.path.join(folder, line[7:].strip()), encoding="utf-8", errors="replace"):
                m = m.strip()
                if m.startswith("newmtl "):
                    name = m[7:].strip()
                elif m.startswith("map_Kd ") and name is not None:
                    textures[name] = os.path.join(folder, m[7:].strip())
    for line in lines:
        if line.startswith("vt "):
            uvs.append(tuple(map(float, line.split()[1:3])))
        elif line.startswith("usemtl "):
            current = line[7:].strip()
            used.setdefault(current, set())
        elif line.startswith("f ") and current is not None:
            for corner in line.split()[1:]:
                parts = corner.split("/")
                if len(parts) > 1 and parts[1]:
                    used[current].add(int(parts[1]) - 1)
    for name in sorted(used):
        if name not in textures or not os.path.exists(textures[name]):
            print(name.replace(" ", "_"), 0, 0)
            continue
        image = read_png(textures[name])
        hits = sum(1 for i in used[name] if ink(image, *uvs[i]))
        print(name.replace(" ", "_"), hits, len(used[name]))


def vrml(path):
    folder = os.path.dirname(path)
    text = open(path, encoding="utf-8", errors="replace").read()
    for shape in text.split("Shape {")[1:]:
        url = re.search(r'url "(.*?)"', shape)
        tex = re.search(r"texCoord TextureCoordinate \{\s*point \[(.*?)\]", shape, re.S)
        if not url or not tex:
            continue
        image = read_png(os.path.join(folder, url.group(1)))
        points = [tuple(map(float, l.strip().rstrip(",").split()[:2]))
                  for l in tex.group(1).strip().splitlines() if l.strip().rstrip(",")]
        hits = sum(1 for p in points if ink(image, *p))
        print(url.group(1).replace(" ", "_"), hits, len(points))


(vrml if sys.argv[1].lower().endswith(".wrl") else obj)(sys.argv[1])
