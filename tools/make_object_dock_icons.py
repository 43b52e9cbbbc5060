#!/usr/bin/env python3
"""Draws the object dock's button and tree-row icons (app/resources/pictures/objectdock/*.png) with
the shapes and the supersampled drawing of make_pdf_editor_icons.py, so the same bytes come out on
every run. Only the Python standard library is used.

    python3 tools/make_object_dock_icons.py app/resources/pictures/objectdock
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import (BLUE, DARK, PAPER, RED, WHITE, disc, draw, frame, poly, rect, ring,  # noqa: E402
                                   seg)

GREEN = (30, 150, 60, 255)
GREY = (150, 150, 150, 255)
LIGHT = (225, 225, 225, 255)
LABEL = (250, 220, 120, 255)
SKY = (120, 170, 230, 255)
WOOD = (170, 120, 70, 255)
BOX_TOP = (246, 196, 120, 255)
BOX = (224, 150, 60, 255)
BOX_SIDE = (190, 116, 40, 255)
GLASS = (150, 200, 235, 255)
GLASS_SIDE = (100, 160, 210, 255)


def box(dx=0.0, dy=0.0, s=1.0, colours=(BOX_TOP, BOX, BOX_SIDE)):
    def p(x, y):
        return (dx + x * s, dy + y * s)
    top, front, side = colours
    return [(poly([p(16, 4), p(28, 10), p(16, 16), p(4, 10)]), top),
            (poly([p(4, 10), p(16, 16), p(16, 29), p(4, 23)]), front),
            (poly([p(16, 16), p(28, 10), p(28, 23), p(16, 29)]), side)]


def tag(colour):
    return [(poly([(4, 10), (22, 10), (29, 17), (22, 24), (4, 24)]), colour), (ring(22, 17, 2.5, 1.5), DARK)]


def artwork():
    return [(rect(4, 5, 28, 27), PAPER), (frame(4, 5, 28, 27, 1.5), DARK),
            (poly([(7, 24), (13, 14), (18, 20), (21, 16), (26, 24)]), GREEN), (disc(21, 10, 2.5), (240, 170, 30, 255))]


def plus(cx, cy, colour=GREEN):
    return [(disc(cx, cy, 6), WHITE), (seg(cx - 4, cy, cx + 4, cy, 2.5), colour), (seg(cx, cy - 4, cx, cy + 4, 2.5), colour)]


def shelf_board():
    return [(rect(2, 24, 30, 28), WOOD), (rect(3, 28, 6, 31), WOOD), (rect(26, 28, 29, 31), WOOD)]


def chevrons(down):
    shapes = []
    for y in (8, 18):
        if down:
            shapes.append((seg(8, y, 16, y + 7, 3), DARK))
            shapes.append((seg(16, y + 7, 24, y, 3), DARK))
        else:
            shapes.append((seg(8, y + 7, 16, y, 3), DARK))
            shapes.append((seg(16, y, 24, y + 7, 3), DARK))
    return shapes


ICONS = {
    # Tree rows.
    "cube.png": box(),
    "container.png": box(colours=(GLASS, GLASS_SIDE, BLUE)) + [(frame(6, 14, 14, 24, 1), WHITE)],
    "artwork.png": artwork(),
    "label.png": tag(LABEL),
    # Buttons.
    "addLabel.png": tag(LABEL) + plus(23, 23),
    "addbaseart.png": artwork() + plus(24, 24),
    "shelf.png": box(5, -3, 0.7) + shelf_board(),
    "shelfoff.png": box(5, -3, 0.7) + shelf_board() + [(seg(4, 4, 28, 28, 3), RED)],
    "dupmodel.png": box(-3, -2, 0.75, (LIGHT, GREY, (120, 120, 120, 255))) + box(8, 8, 0.75),
    "primitive-sml.png": [(disc(11, 20, 8), SKY), (ring(11, 20, 8, 1.5), DARK),
                          (poly([(22, 3), (30, 17), (14, 17)]), GREEN), (rect(17, 20, 29, 29), BOX)],
    "uvedit.png": [(rect(4, 4, 28, 28), WHITE), (frame(4, 4, 28, 28, 1.5), DARK)]
                  + [(seg(4, y, 28, y, 1), GREY) for y in (10, 16, 22)]
                  + [(seg(x, 4, x, 28, 1), GREY) for x in (10, 16, 22)]
                  + [(poly([(8, 24), (16, 8), (24, 24)]), (120, 170, 220, 150)), (seg(8, 24, 16, 8, 2), BLUE),
                     (seg(16, 8, 24, 24, 2), BLUE), (seg(24, 24, 8, 24, 2), BLUE)],
    "editshape.png": [(poly([(4, 26), (16, 5), (28, 26)]), (120, 170, 220, 255)), (seg(4, 26, 16, 5, 2), DARK),
                      (seg(16, 5, 28, 26, 2), DARK), (seg(28, 26, 4, 26, 2), DARK),
                      (rect(2, 24, 7, 29), RED), (rect(14, 2, 19, 7), RED), (rect(25, 24, 30, 29), RED)],
    "delmodel.png": [(rect(8, 10, 24, 28), GREY), (frame(8, 10, 24, 28, 2), DARK), (rect(6, 6, 26, 9), DARK),
                     (rect(13, 3, 19, 6), DARK), (seg(12, 13, 12, 25, 2), DARK), (seg(16, 13, 16, 25, 2), DARK),
                     (seg(20, 13, 20, 25, 2), DARK)],
    "expand-all.png": chevrons(True),
    "collapse-all.png": chevrons(False),
    "visible.png": [(poly([(2, 16), (9, 9), (16, 7), (23, 9), (30, 16), (23, 23), (16, 25), (9, 23)]), WHITE),
                    (disc(16, 16, 6), BLUE), (disc(16, 16, 2.5), DARK)]
                   + [(seg(a, b, c, d, 1.8), DARK) for a, b, c, d in
                      ((2, 16, 9, 9), (9, 9, 16, 7), (16, 7, 23, 9), (23, 9, 30, 16),
                       (30, 16, 23, 23), (23, 23, 16, 25), (16, 25, 9, 23), (9, 23, 2, 16))],
    "dupnode.png": [shape for x in (0, 10, 20) for shape in box(x - 1, 2, 0.42)] + shelf_board(),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/objectdock"
    os.makedirs(out, exist_ok=True)
    for name, shapes in ICONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(shapes))


if __name__ == "__main__":
    main()
