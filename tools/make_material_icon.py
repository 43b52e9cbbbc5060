#!/usr/bin/env python3
"""Draws the picture a material without an icon is listed with (app/resources/pictures/iconlrge.png):
a shaded sphere on a transparent ground, drawn from geometry alone, so the same bytes come out on
every run. Only the Python standard library is used.

    python3 tools/make_material_icon.py app/resources/pictures
"""
import math
import os
import struct
import sys
import zlib

SIZE = 64


def png_bytes(width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def sphere_pixel(x, y, samples=4):
    """Lit sphere: diffuse plus a highlight, anti-aliased by supersampling."""
    light = (-0.45, -0.55, 0.70)
    norm = math.sqrt(sum(c * c for c in light))
    light = tuple(c / norm for c in light)
    r = g = b = a = 0.0
    for sy in range(samples):
        for sx in range(samples):
            px = (x + (sx + 0.5) / samples) / SIZE * 2.0 - 1.0
            py = (y + (sy + 0.5) / samples) / SIZE * 2.0 - 1.0
            d2 = px * px + py * py
            if d2 > 0.92 * 0.92:
                continue
            nx, ny = px / 0.92, py / 0.92
            nz = math.sqrt(max(0.0, 1.0 - nx * nx - ny * ny))
            diffuse = max(0.0, nx * light[0] + ny * light[1] + nz * light[2])
            half = (light[0], light[1], light[2] + 1.0)
            hn = math.sqrt(sum(c * c for c in half))
            spec = max(0.0, (nx * half[0] + ny * half[1] + nz * half[2]) / hn) ** 40
            base = (70, 120, 190)
            shade = 0.25 + 0.75 * diffuse
            r += min(255.0, base[0] * shade + 255 * spec)
            g += min(255.0, base[1] * shade + 255 * spec)
            b += min(255.0, base[2] * shade + 255 * spec)
            a += 255.0
    n = samples * samples
    if a == 0.0:
        return (0, 0, 0, 0)
    cover = a / 255.0
    return (int(r / cover), int(g / cover), int(b / cover), int(a / n))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures"
    os.makedirs(folder, exist_ok=True)
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            row.extend(sphere_pixel(x, y))
        rows.append(row)
    with open(os.path.join(folder, "iconlrge.png"), "wb") as f:
        f.write(png_bytes(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
