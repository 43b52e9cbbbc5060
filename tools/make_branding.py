#!/usr/bin/env python3
"""Draws the branding pictures of app/resources/oem/ (splash, window icon, logo).

The pictures are drawn from geometry alone (gradients and an isometric carton), so running the
tool again gives the same bytes. Only the Python standard library is used.

    python3 tools/make_branding.py app/resources/oem
"""
import math
import os
import struct
import sys
import zlib


def png_bytes(width, height, rows, alpha):
    """rows: list of bytearrays, RGB or RGBA per pixel."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height, background):
        self.w, self.h = width, height
        self.px = [[list(background(x, y)) for x in range(width)] for y in range(height)]

    def polygon(self, points, colour, samples=4):
        """Fills a convex polygon with colour (r, g, b, a), anti-aliased by supersampling."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        x0, x1 = max(0, int(min(xs))), min(self.w - 1, int(max(xs)) + 1)
        y0, y1 = max(0, int(min(ys))), min(self.h - 1, int(max(ys)) + 1)
        edges = list(zip(points, points[1:] + points[:1]))
        area = sum(a[0] * b[1] - b[0] * a[1] for a, b in edges)
        sign = 1 if area > 0 else -1
        offsets = [(i + 0.5) / samples for i in range(samples)]
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        sx, sy = x + ox, y + oy
                        if all(sign * ((b[0] - a[0]) * (sy - a[1]) - (b[1] - a[1]) * (sx - a[0])) >= 0
                               for a, b in edges):
                            hits += 1
                if hits:
                    cover = hits / (samples * samples) * colour[3] / 255.0
                    p = self.px[y][x]
                    for c in range(3):
                        p[c] = p[c] * (1 - cover) + colour[c] * cover
                    if len(p) == 4:
                        p[3] = p[3] + (255 - p[3]) * cover

    def rows(self):
        return [bytearray(int(round(max(0, min(255, v)))) for p in row for v in p) for row in self.px]


def carton(canvas, cx, cy, size, alpha=255):
    """An isometric folding carton: top, left and right faces, with a lid crease."""
    s = size
    c30, s30 = math.cos(math.radians(30)), math.sin(math.radians(30))
    def iso(x, y, z):
        return (cx + (x - y) * c30 * s, cy + ((x + y) * s30 - z) * s)
    w, d, h = 0.8, 0.55, 1.1
    top = [iso(0, 0, h), iso(w, 0, h), iso(w, d, h), iso(0, d, h)]
    left = [iso(0, d, 0), iso(w, d, 0), iso(w, d, h), iso(0, d, h)]
    right = [iso(w, 0, 0), iso(w, d, 0), iso(w, d, h), iso(w, 0, h)]
    canvas.polygon(right, (34, 86, 150, alpha))
    canvas.polygon(left, (58, 128, 204, alpha))
    canvas.polygon(top, (182, 214, 242, alpha))
    # A printed band around the carton: the label.
    band_l = [iso(0, d, 0.45), iso(w, d, 0.45), iso(w, d, 0.72), iso(0, d, 0.72)]
    band_r = [iso(w, 0, 0.45), iso(w, d, 0.45), iso(w, d, 0.72), iso(w, 0, 0.72)]
    canvas.polygon(band_l, (240, 156, 40, alpha))
    canvas.polygon(band_r, (196, 118, 24, alpha))
    # Lid crease.
    crease = [iso(0, d, h - 0.02), iso(w, d, h - 0.02), iso(w, d, h - 0.05), iso(0, d, h - 0.05)]
    canvas.polygon(crease, (30, 70, 130, alpha))


def splash(width, height, tint):
    def bg(x, y):
        t = y / (height - 1)
        return (250 - 22 * t * tint, 251 - 14 * t * tint, 253 - 4 * t)
    canvas = Canvas(width, height, bg)
    # Soft floor shadow.
    canvas.polygon([(120, 262), (250, 232), (330, 262), (200, 292)], (0, 0, 0, 40))
    carton(canvas, 215, 250, 110)
    return canvas


def icon(size, margin):
    canvas = Canvas(size, size, lambda x, y: (0, 0, 0, 0))
    carton(canvas, size / 2, size - margin - size * 0.06, (size - 2 * margin) * 0.62)
    return canvas


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/oem"
    os.makedirs(out, exist_ok=True)
    pictures = [
        ("splash.png", splash(550, 331, 1.0), False),
        ("splashlite.png", splash(550, 331, 0.4), False),
        ("winIcon.png", icon(256, 16), True),
        ("logo.png", icon(200, 12), True),
    ]
    for name, canvas, alpha in pictures:
        with open(os.path.join(out, name), "wb") as f:
            f.write(png_bytes(canvas.w, canvas.h, canvas.rows(), alpha))


if __name__ == "__main__":
    main()
