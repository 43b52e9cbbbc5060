#!/usr/bin/env python3
"""Draws the UV editor's tool icons that no other window already ships
(app/resources/pictures/uveditor/*.png) with the shapes and the supersampled drawing of
make_pdf_editor_icons.py, so the same bytes come out on every run. Only the Python standard
library is used.

    python3 tools/make_uv_editor_icons.py app/resources/pictures/uveditor
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import BLUE, DARK, ORANGE, RED, WHITE, arc, disc, draw, frame, poly, rect, seg  # noqa: E402

GREEN = (30, 150, 60, 255)
GREY = (150, 150, 150, 255)


def handles(points):
    return [(rect(x - 2.5, y - 2.5, x + 2.5, y + 2.5), WHITE) for x, y in points] + \
           [(frame(x - 2.5, y - 2.5, x + 2.5, y + 2.5, 1.2), DARK) for x, y in points]


def dots(points, colour=BLUE):
    return [(disc(x, y, 2.8), colour) for x, y in points]


ICONS = {
    # A dashed box with its eight handles.
    "transformborders.png": [(frame(6, 6, 26, 26, 1.4), BLUE)]
    + handles([(6, 6), (16, 6), (26, 6), (6, 16), (26, 16), (6, 26), (16, 26), (26, 26)]),
    # A row of points bent into an arch.
    "bendhoriz.png": [(arc(16, 28, 13, 2.4, 200, 340), BLUE)] + dots([(4, 22), (10, 17), (16, 15), (22, 17), (28, 22)], ORANGE),
    # A padlock.
    "locked.png": [(arc(16, 13, 6, 2.6, 180, 360), DARK), (seg(10, 13, 10, 16, 2.6), DARK), (seg(22, 13, 22, 16, 2.6), DARK),
                   (rect(7, 16, 25, 28), ORANGE), (disc(16, 21, 2), DARK), (seg(16, 21, 16, 25, 1.6), DARK)],
    # A sheet projected flat onto a grid.
    "planarmapping.png": [(poly([(4, 22), (18, 26), (28, 14), (14, 10)]), (200, 225, 250, 255))]
    + [(seg(4, 22, 18, 26, 1.4), BLUE), (seg(18, 26, 28, 14, 1.4), BLUE), (seg(28, 14, 14, 10, 1.4), BLUE),
       (seg(14, 10, 4, 22, 1.4), BLUE), (seg(16, 2, 16, 18, 1.6), RED), (poly([(12, 14), (20, 14), (16, 19)]), RED)],
    # Points dropped onto one horizontal line.
    "alignvert.png": [(seg(3, 16, 29, 16, 1.6), RED)] + [(seg(x, y, x, 16, 1), GREY) for x, y in ((8, 6), (16, 26), (24, 9))]
    + dots([(8, 16), (16, 16), (24, 16)]),
    # Points moved onto one vertical line.
    "alignhoriz.png": [(seg(16, 3, 16, 29, 1.6), RED)] + [(seg(x, y, 16, y, 1), GREY) for x, y in ((6, 8), (26, 16), (9, 24))]
    + dots([(16, 8), (16, 16), (16, 24)]),
    # A quarter turn to the left, then to the right.
    "rotateleft90.png": [(arc(16, 16, 10, 2.8, 0, 270), GREEN), (poly([(26, 12), (26, 22), (31, 17)]), GREEN),
                         (rect(12, 12, 20, 20), BLUE)],
    "rotateright90.png": [(arc(16, 16, 10, 2.8, 270, 180), GREEN), (poly([(6, 12), (6, 22), (1, 17)]), GREEN),
                          (rect(12, 12, 20, 20), BLUE)],
    # A three by three grid of cells.
    "grid.png": [(frame(4, 4, 28, 28, 1.6), DARK)] + [(seg(x, 4, x, 28, 1.2), DARK) for x in (12, 20)]
    + [(seg(4, y, 28, y, 1.2), DARK) for y in (12, 20)] + dots([(12, 12), (20, 20)], ORANGE),
    # A grey tick: nothing chosen yet.
    "tick-off.png": [(seg(6, 17, 13, 24, 3.2), GREY), (seg(13, 24, 26, 8, 3.2), GREY)],
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/uveditor"
    os.makedirs(out, exist_ok=True)
    for name, shapes in ICONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(shapes))


if __name__ == "__main__":
    main()
