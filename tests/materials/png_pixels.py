#!/usr/bin/env python3
"""Independent reader of an 8-bit PNG for the C++ tests: decodes the file with Python's zlib and
struct and prints its width and height, then one line "r g b a" per x,y pair given."""

import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0:
        raise SystemExit("unsupported PNG")
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line

    def pixel(x, y):
        px = rows[y][x * channels:(x + 1) * channels]
        if channels == 1:
            return (px[0], px[0], px[0], 255)
        if channels == 2:
            return (px[0], px[0], px[0], px[1])
        if channels == 3:
            return (px[0], px[1], px[2], 255)
        return tuple(px)

    return width, height, pixel


def texel(image, u, v):
    """The pixel of a read image at texture coordinates (u, v), v upwards, repeating outside 0..1."""
    width, height, pixel = image
    u -= int(u) if u > 1 or u < 0 else 0
    v -= int(v) if v > 1 or v < 0 else 0
    x = min(width - 1, max(0, int(u * width)))
    y = min(height - 1, max(0, height - 1 - int(v * height)))
    return pixel(x, y)


def main():
    width, height, pixel = read_png(sys.argv[1])
    print(width, height)
    for pair in sys.argv[2:]:
        x, y = (int(v) for v in pair.split(","))
        print(*pixel(x, y))


if __name__ == "__main__":
    main()
