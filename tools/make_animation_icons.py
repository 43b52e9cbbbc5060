#!/usr/bin/env python3
"""Draws the animation dock's button and row icons (app/resources/pictures/animation/*.png) with the
shapes and the supersampled drawing of make_pdf_editor_icons.py, so the same bytes come out on
every run. Only the Python standard library is used.

    python3 tools/make_animation_icons.py app/resources/pictures/animation
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import DARK, RED, arc, disc, draw, poly, rect, ring, seg  # noqa: E402

GREEN = (30, 150, 60, 255)
GOLD = (214, 160, 30, 255)
GREY = (150, 150, 150, 255)
CAMERA = (50, 60, 80, 255)
LENS = (120, 170, 230, 255)
BOX = (224, 150, 60, 255)
BOX_TOP = (246, 196, 120, 255)
BOX_SIDE = (190, 116, 40, 255)


def triangle_right(x0, y0, x1, y1):
    return poly([(x0, y0), (x1, (y0 + y1) / 2), (x0, y1)])


def triangle_left(x0, y0, x1, y1):
    return poly([(x1, y0), (x0, (y0 + y1) / 2), (x1, y1)])


def camera(body, lens, scale):
    s = scale
    return [(rect(1 * s, 4 * s, 12 * s, 12 * s), body), (poly([(12 * s, 7 * s), (15 * s, 5 * s), (15 * s, 11 * s),
                                                                 (12 * s, 9 * s)]), body),
            (disc(4 * s, 3 * s, 2 * s), body), (disc(9 * s, 3 * s, 2 * s), body), (disc(6.5 * s, 8 * s, 2.2 * s), lens)]


# 32 x 32 button icons (shown at 22 x 18).
BUTTONS = {
    "key.png": [(ring(10, 16, 6, 3), GOLD), (seg(16, 16, 29, 16, 3), GOLD), (seg(25, 16, 25, 22, 3), GOLD),
                (seg(29, 16, 29, 21, 3), GOLD)],
    "loop.png": [(ring(16, 16, 10, 3), GREEN), (poly([(26, 9), (21, 17), (31, 17)]), GREEN),
                 (disc(16, 16, 3), CAMERA)],
    "pingpong.png": [(arc(16, 20, 11, 3, 190, 350), GREEN), (poly([(2, 22), (10, 22), (5, 14)]), GREEN),
                     (poly([(30, 22), (22, 22), (27, 14)]), GREEN), (disc(16, 20, 3), CAMERA)],
    "start.png": [(rect(6, 7, 9, 25), DARK), (triangle_left(9, 7, 26, 25), DARK)],
    "rewd.png": [(triangle_left(2, 8, 16, 24), DARK), (triangle_left(15, 8, 29, 24), DARK)],
    "play.png": [(triangle_right(8, 5, 27, 27), GREEN)],
    "stop.png": [(rect(8, 8, 24, 24), RED)],
    "ffwd.png": [(triangle_right(3, 8, 17, 24), DARK), (triangle_right(16, 8, 30, 24), DARK)],
    "end.png": [(triangle_right(6, 7, 23, 25), DARK), (rect(23, 7, 26, 25), DARK)],
    "playloop.png": [(arc(16, 16, 10, 3, 300, 240), DARK), (poly([(6, 3), (4, 12), (12, 9)]), DARK),
                     (triangle_right(13, 11, 22, 21), GREEN)],
}

# 16 x 16 row icons of the time line's headers.
ROWS = {
    "modeliconlrge.png": [(poly([(8, 1), (15, 4), (8, 7), (1, 4)]), BOX_TOP),
                          (poly([(1, 4), (8, 7), (8, 15), (1, 12)]), BOX),
                          (poly([(8, 7), (15, 4), (15, 12), (8, 15)]), BOX_SIDE)],
    # The template dock's small-icon button: four small boxes where the large one has one.
    "modeliconsmall.png": [shape for x, y in ((0, 0), (8, 0), (0, 8), (8, 8))
                           for shape in ((poly([(x + 4, y + 1), (x + 7, y + 2.5), (x + 4, y + 4), (x + 1, y + 2.5)]), BOX_TOP),
                                         (poly([(x + 1, y + 2.5), (x + 4, y + 4), (x + 4, y + 7), (x + 1, y + 5.5)]), BOX),
                                         (poly([(x + 4, y + 4), (x + 7, y + 2.5), (x + 7, y + 5.5), (x + 4, y + 7)]), BOX_SIDE))],
    "camera-small.png": camera(CAMERA, LENS, 1),
    "camera-grey.png": camera(GREY, (210, 210, 210, 255), 1),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/animation"
    os.makedirs(out, exist_ok=True)
    for name, shapes in BUTTONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(shapes))
    for name, shapes in ROWS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(shapes, 16))


if __name__ == "__main__":
    main()
