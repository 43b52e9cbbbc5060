#!/usr/bin/env python3
"""Independent reader of exported scenes for the C++ tests: for a Wavefront OBJ (with its MTL) or
a VRML 2 file, samples each material's texture (read by tests/materials/png_pixels.py) at every
texture coordinate its faces use and prints one line per material: its name (OBJ) or texture file
(VRML), spaces as underscores, the samples showing ink (red well above green and blue), and the
samples taken (0 for a material without a texture).

With --sections first, one tab-separated line per material (OBJ) or shape (VRML, untextured ones
too, named "-"): its name, its diffuse texture or "-", its diffuse colour as 0-255 "r g b", the
samples taken, those showing red ink and those showing blue ink, whether its texture is one colour
throughout (1/0, 1 without a texture) and the mean height (y) of its faces' corners."""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "materials"))
from png_pixels import read_png, texel  # noqa: E402


def hue(image, u, v):
    r, g, b, _ = texel(image, u, v)
    if r > 150 and g < 100 and b < 100:
        return "red"
    if b > 150 and r < 100 and g < 100:
        return "blue"
    return None


def uniform(image):
    width, height, pixel = image
    first = pixel(0, 0)
    step = max(1, min(width, height) // 64)
    return all(pixel(x, y) == first for y in range(0, height, step) for x in range(0, width, step))


def obj(path):
    """(name, texture path or None, diffuse colour, used texture coordinates, corner heights) per
    material, by name."""
    folder = os.path.dirname(path)
    textures, colours, current = {}, {}, None
    vertices, uvs, used, heights = [], [], {}, {}
    lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    for line in lines:
        if line.startswith("mtllib "):
            name = None
            for m in open(os.path.join(folder, line[7:].strip()), encoding="utf-8", errors="replace"):
                m = m.strip()
                if m.startswith("newmtl "):
                    name = m[7:].strip()
                elif m.startswith("Kd ") and name is not None:
                    colours[name] = tuple(map(float, m.split()[1:4]))
                elif m.startswith("map_Kd ") and name is not None:
                    textures[name] = os.path.join(folder, m[7:].strip())
    for line in lines:
        if line.startswith("v "):
            vertices.append(tuple(map(float, line.split()[1:4])))
        elif line.startswith("vt "):
            uvs.append(tuple(map(float, line.split()[1:3])))
        elif line.startswith("usemtl "):
            current = line[7:].strip()
            used.setdefault(current, set())
            heights.setdefault(current, [])
        elif line.startswith("f ") and current is not None:
            for corner in line.split()[1:]:
                parts = corner.split("/")
                heights[current].append(vertices[int(parts[0]) - 1][1])
                if len(parts) > 1 and parts[1]:
                    used[current].add(int(parts[1]) - 1)
    groups = []
    for name in sorted(used):
        texture = textures.get(name)
        groups.append((name, texture if texture and os.path.exists(texture) else None,
                       colours.get(name, (1.0, 1.0, 1.0)), [uvs[i] for i in sorted(used[name])], heights[name]))
    return groups


def numbers(block, width):
    values = [float(t) for t in re.split(r"[\s,]+", block.strip()) if t]
    return [tuple(values[i:i + width]) for i in range(0, len(values) - width + 1, width)]


def indices(block):
    return [int(t) for t in re.split(r"[\s,]+", block.strip()) if t and int(t) >= 0]


def vrml(path):
    """The same per shape, named by its texture file ("-" without one)."""
    folder = os.path.dirname(path)
    text = open(path, encoding="utf-8", errors="replace").read()
    groups = []
    for shape in text.split("Shape {")[1:]:
        url = re.search(r'url "(.*?)"', shape)
        colour = re.search(r"diffuseColor\s+([-\d.e]+)\s+([-\d.e]+)\s+([-\d.e]+)", shape)
        coord = re.search(r"coord\s+(?:DEF \S+ )?Coordinate \{\s*point \[(.*?)\]", shape, re.S)
        coord_index = re.search(r"coordIndex \[(.*?)\]", shape, re.S)
        tex = re.search(r"texCoord\s+(?:DEF \S+ )?TextureCoordinate \{\s*point \[(.*?)\]", shape, re.S)
        tex_index = re.search(r"texCoordIndex \[(.*?)\]", shape, re.S)
        heights = []
        if coord and coord_index:
            points = numbers(coord.group(1), 3)
            heights = [points[i][1] for i in indices(coord_index.group(1))]
        uvs = []
        if tex:
            all_uvs = numbers(tex.group(1), 2)
            corners = tex_index or coord_index
            uvs = [all_uvs[i] for i in sorted(set(indices(corners.group(1))))] if corners else all_uvs
        groups.append((url.group(1) if url else "-", os.path.join(folder, url.group(1)) if url else None,
                       tuple(float(c) for c in colour.groups()) if colour else (1.0, 1.0, 1.0), uvs, heights))
    return groups


def main():
    sections = sys.argv[1] == "--sections"
    path = sys.argv[-1]
    is_vrml = path.lower().endswith(".wrl")
    for name, texture, colour, uvs, heights in (vrml if is_vrml else obj)(path):
        image = read_png(texture) if texture else None
        hues = [hue(image, *uv) for uv in uvs] if image else []
        if sections:
            print("\t".join([name.replace(" ", "_"), os.path.basename(texture) if texture else "-",
                             " ".join(str(int(round(c * 255))) for c in colour), str(len(hues)),
                             str(hues.count("red")), str(hues.count("blue")),
                             "1" if image is None or uniform(image) else "0",
                             "%.3f" % (sum(heights) / len(heights) if heights else 0.0)]))
        elif not is_vrml or (image and uvs):
            # A VRML shape without a texture has no material of its own to sample.
            print(name.replace(" ", "_"), hues.count("red"), len(hues))


main()
