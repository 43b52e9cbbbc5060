#!/usr/bin/env python3
"""Writes the compiled-in data of the die-line editor and the sealed shrink bags:

- curves/straight.crv and curves/curve0.crv: the built-in seam curves, point lists in the format
  of the Qt data stream (big-endian 32-bit count, then x and y of each point as 64-bit doubles);
- pictures/eye.png: the mark of the front face in the die-line editor, drawn from geometry alone;
- pictures/verticalshrink.png and pictures/horizontalshrink.png: the sealed shrink template's two
  wrap directions, a pack in a film bag sealed at its top and bottom or at its sides;
- pictures/carton/*.png: the die-line editor's tool icons and its point cursors (32 x 32, hot
  spot (7, 3)), drawn with the shape helpers of make_pdf_editor_icons.py.

Only the Python standard library is used, so the same bytes come out on every run.

    python3 tools/make_carton_resources.py app/resources
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import (ARROW, BLUE, DARK, ORANGE, RED, WHITE, arc, disc, draw, frame,  # noqa: E402
                                   poly, rect, ring, seg)

# The smooth seam arc: 41 distinct points, symmetric about x = 309.8423156738281, highest at both
# ends. The last point is stored three more times, as the shipped curve always had it; the reader
# drops the repeats.
CURVE0 = [
    (138.3922882080078, 581.8597412109375), (144.6411590576172, 573.8695068359375),
    (151.2151641845703, 566.2107543945312), (158.1008758544922, 558.8903198242188),
    (165.2848663330078, 551.9152221679688), (172.75372314453125, 545.2924194335938),
    (180.4940185546875, 539.02880859375), (188.49232482910156, 533.1314086914062),
    (196.7352294921875, 527.6071166992188), (205.20928955078125, 522.4630126953125),
    (213.901123046875, 517.7059326171875), (222.79725646972656, 513.3428955078125),
    (231.88430786132812, 509.38092041015625), (241.14881896972656, 505.82684326171875),
    (250.577392578125, 502.68768310546875), (260.1566162109375, 499.97039794921875),
    (269.8730163574219, 497.68194580078125), (279.7132263183594, 495.829345703125),
    (289.6637878417969, 494.41943359375), (299.7113037109375, 493.45928955078125),
    (309.8423156738281, 492.955810546875), (319.9733581542969, 493.45928955078125),
    (330.0208435058594, 494.41949462890625), (339.971435546875, 495.829345703125),
    (349.8116149902344, 497.6820068359375), (359.5280456542969, 499.970458984375),
    (369.10723876953125, 502.687744140625), (378.53582763671875, 505.826904296875),
    (387.80035400390625, 509.38092041015625), (396.88739013671875, 513.3429565429688),
    (405.7835388183594, 517.7059936523438), (414.475341796875, 522.4630737304688),
    (422.94940185546875, 527.607177734375), (431.1922912597656, 533.1314086914062),
    (439.19061279296875, 539.02880859375), (446.930908203125, 545.2924194335938),
    (454.3997497558594, 551.9152221679688), (461.583740234375, 558.890380859375),
    (468.4694519042969, 566.2108154296875), (475.0434265136719, 573.8695068359375),
    (481.29229736328125, 581.8597412109375),
]
STRAIGHT = [(0.0, 0.0), (100.0, 0.0)]


def crv_bytes(points):
    return struct.pack('>I', len(points)) + b''.join(struct.pack('>dd', x, y) for x, y in points)


def png_bytes(width, height, rows):
    raw = b''.join(b'\x00' + bytes(r) for r in rows)

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


EYE_W, EYE_H = 128, 64


def eye_colour(x, y):
    """Colour (r, g, b, a) of the eye at a point in picture coordinates, or None outside it."""
    cx, cy = EYE_W / 2.0, EYE_H / 2.0
    u, v = (x - cx) / (EYE_W / 2.0 - 2.0), (y - cy) / (EYE_H / 2.0 - 2.0)
    if abs(u) >= 1.0:
        return None
    lid = 1.0 - u * u  # the almond shape: two parabolas meeting at the corners
    if abs(v) > lid:
        return None
    if abs(v) > lid - 0.12:
        return (40, 40, 60, 255)
    r = math.hypot(x - cx, y - cy)
    if r < 8.0:
        return (10, 10, 20, 255)
    if r < 20.0:
        return (40, 110, 200, 255)
    return (255, 255, 255, 255)


def eye_png():
    rows = []
    n = 4
    for py in range(EYE_H):
        row = []
        for px in range(EYE_W):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    c = eye_colour(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    if c:
                        a = c[3] / 255.0
                        for k in range(3):
                            acc[k] += c[k] * a
                        acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] > 0:
                row += [round(acc[k] / acc[3]) for k in range(3)] + [round(alpha * 255)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return png_bytes(EYE_W, EYE_H, rows)


WRAP_SIZE = 24


def wrap_colour(x, y, turned):
    """Colour of the wrap picture at a point: the film bag, its two seals and the pack inside."""
    if turned:
        x, y = y, x
    c = WRAP_SIZE / 2.0
    u, v = abs(x - c), abs(y - c)
    if u < 5.0 and v < 5.0:
        return (150, 110, 70, 255)  # the pack
    if u < 8.5 and 8.5 <= v < 11.0:
        return (20, 120, 40, 255)  # a seal
    if u < 8.5 and v < 8.5:
        edge = u > 7.5 or v > 7.5
        return (20, 120, 40, 255) if edge else (120, 210, 140, 140)  # the film
    return None


def wrap_png(turned):
    rows = []
    n = 4
    for py in range(WRAP_SIZE):
        row = []
        for px in range(WRAP_SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    col = wrap_colour(px + (sx + 0.5) / n, py + (sy + 0.5) / n, turned)
                    if col:
                        a = col[3] / 255.0
                        for k in range(3):
                            acc[k] += col[k] * a
                        acc[3] += a
            if acc[3] > 0:
                row += [round(acc[k] / acc[3]) for k in range(3)] + [round(acc[3] / (n * n) * 255)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return png_bytes(WRAP_SIZE, WRAP_SIZE, rows)


GREY = (150, 150, 150, 255)
GREEN = (30, 150, 60, 255)
PURPLE = (130, 60, 180, 255)
BOARD = (236, 222, 196, 255)
FACE = (200, 225, 250, 255)


def dashed(x0, y0, x1, y1, w, dashes):
    """A line of dashes: dashes on and off pieces of equal length."""
    parts = []
    for i in range(0, 2 * dashes - 1, 2):
        t0, t1 = i / (2 * dashes - 1), (i + 1) / (2 * dashes - 1)
        parts.append(seg(x0 + t0 * (x1 - x0), y0 + t0 * (y1 - y0), x0 + t1 * (x1 - x0), y0 + t1 * (y1 - y0), w))
    return lambda x, y: any(p(x, y) for p in parts)


def line_type(colour, dashes, active):
    """A line-type button: a diagonal die-line line on a board swatch, greyed when inactive."""
    c = colour if active else GREY
    line = seg(5, 27, 27, 5, 3) if dashes == 0 else dashed(5, 27, 27, 5, 3, dashes)
    return [(rect(2, 2, 30, 30), BOARD if active else (230, 230, 230, 255)), (frame(2, 2, 30, 30, 1), DARK), (line, c)]


def handle(cx, cy, colour=BLUE):
    return [(rect(cx - 3, cy - 3, cx + 3, cy + 3), WHITE), (frame(cx - 3, cy - 3, cx + 3, cy + 3, 1.5), colour)]


def warning(colour):
    return [(poly([(16, 3), (30, 28), (2, 28)]), colour), (seg(16, 11, 16, 20, 3), WHITE), (disc(16, 24, 1.8), WHITE)]


def pointer_with(sign):
    """The select-point cursor with a plus or minus beside it."""
    shapes = [(poly([(x + 1, y) for x, y in ARROW]), WHITE), (poly([(x + 1, y + 0.8) for x, y in ARROW]), DARK),
              (disc(24, 24, 6.5), WHITE), (seg(20, 24, 28, 24, 2.2), DARK)]
    if sign == '+':
        shapes.append((seg(24, 20, 24, 28, 2.2), DARK))
    return shapes


CARTON_ICONS = {
    'movepoint.png': [(seg(4, 26, 16, 8, 2), DARK), (seg(16, 8, 28, 24, 2), DARK)] + handle(16, 8)
    + [(poly([(22, 2), (26, 6), (22, 10)]), ORANGE), (seg(18, 6, 23, 6, 1.5), ORANGE)],
    'addline.png': [(seg(4, 27, 24, 7, 2.5), DARK)] + handle(4, 27) + handle(24, 7)
    + [(seg(20, 24, 30, 24, 2.5), GREEN), (seg(25, 19, 25, 29, 2.5), GREEN)],
    'break.png': [(seg(3, 16, 13, 16, 3), DARK), (seg(19, 16, 29, 16, 3), DARK), (seg(14, 8, 18, 24, 1.5), RED)],
    'join.png': [(seg(3, 16, 29, 16, 3), DARK)] + handle(16, 16, GREEN),
    'splitline.png': [(seg(3, 22, 29, 22, 3), DARK), (seg(16, 4, 16, 28, 1.5), RED)] + handle(16, 22, RED),
    'selfrontface.png': [(rect(4, 6, 28, 26), FACE), (frame(4, 6, 28, 26, 1.5), DARK),
                         (poly([(8, 16), (16, 11), (24, 16), (16, 21)]), WHITE), (disc(16, 16, 3), BLUE)],
    'splittface.png': [(rect(4, 6, 28, 26), FACE), (frame(4, 6, 28, 26, 1.5), DARK),
                       (dashed(16, 6, 16, 26, 1.5, 4), RED), (dashed(4, 16, 28, 16, 1.5, 4), RED)],
    'curveface.png': [(arc(16, 30, 20, 3, 200, 340), GREEN), (seg(4, 26, 28, 26, 1.5), DARK)],
    'none-inactive.png': line_type(GREY, 3, False),
    'none.png': line_type(DARK, 3, True),
    'cut-inactive.png': line_type(RED, 0, False),
    'cut.png': line_type(RED, 0, True),
    'fold-inactive.png': line_type(GREEN, 5, False),
    'fold.png': line_type(GREEN, 5, True),
    'crushfold-inactive.png': line_type(BLUE, 5, False),
    'crushfold.png': line_type(BLUE, 5, True),
    'link-inactive.png': line_type(PURPLE, 5, False) + [(ring(11, 11, 4, 1.5), GREY), (ring(17, 11, 4, 1.5), GREY)],
    'link.png': line_type(PURPLE, 5, True) + [(ring(11, 11, 4, 1.5), PURPLE), (ring(17, 11, 4, 1.5), PURPLE)],
    'bridge.png': [(rect(2, 2, 30, 30), BOARD), (frame(2, 2, 30, 30, 1), DARK), (dashed(5, 27, 27, 5, 3, 5), ORANGE),
                   (seg(12, 12, 20, 20, 4), ORANGE)],
    'hideerrors.png': warning(GREY) + [(seg(3, 3, 29, 29, 2.5), DARK)],
    'showerrors.png': warning(RED),
    'addmat.png': [(rect(3, 8, 23, 28), BOARD), (frame(3, 8, 23, 28, 1.5), DARK),
                   (seg(20, 6, 30, 6, 2.5), GREEN), (seg(25, 1, 25, 11, 2.5), GREEN)],
    'editmat.png': [(rect(3, 8, 23, 28), BOARD), (frame(3, 8, 23, 28, 1.5), DARK),
                    (seg(12, 22, 27, 5, 3.5), ORANGE), (seg(12, 22, 14, 20, 3.5), DARK)],
}

CARTON_CURSORS = {
    'addpoint.png': pointer_with('+'),
    'removepoint.png': pointer_with('-'),
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else 'app/resources'
    os.makedirs(os.path.join(root, 'curves'), exist_ok=True)
    os.makedirs(os.path.join(root, 'pictures'), exist_ok=True)
    with open(os.path.join(root, 'curves', 'straight.crv'), 'wb') as f:
        f.write(crv_bytes(STRAIGHT))
    with open(os.path.join(root, 'curves', 'curve0.crv'), 'wb') as f:
        f.write(crv_bytes(CURVE0 + [CURVE0[-1]] * 3))
    with open(os.path.join(root, 'pictures', 'eye.png'), 'wb') as f:
        f.write(eye_png())
    for name, turned in (('verticalshrink.png', False), ('horizontalshrink.png', True)):
        with open(os.path.join(root, 'pictures', name), 'wb') as f:
            f.write(wrap_png(turned))
    os.makedirs(os.path.join(root, 'pictures', 'carton'), exist_ok=True)
    for name, shapes in list(CARTON_ICONS.items()) + list(CARTON_CURSORS.items()):
        with open(os.path.join(root, 'pictures', 'carton', name), 'wb') as f:
            f.write(draw(shapes))


if __name__ == '__main__':
    main()
