#!/usr/bin/env python3
"""Draws the bottle template's tool-row icons that no other window already ships
(app/resources/pictures/bottle/*.png) with the shapes and the supersampled drawing of
make_pdf_editor_icons.py, so the same bytes come out on every run. Only the Python standard
library is used.

    python3 tools/make_bottle_template_icons.py app/resources/pictures/bottle
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import BLUE, DARK, RED, disc, draw, frame, poly, seg  # noqa: E402

YELLOW = (240, 200, 30, 255)
GREEN = (30, 150, 60, 255)


def vertices(points):
    return [(disc(x, y, 2.6), YELLOW) for x, y in points] + [(disc(x, y, 1.2), DARK) for x, y in points]


# Half a bottle outline: base, shoulder and neck, as the profile editor shows it.
PROFILE = [(16, 29), (6, 29), (6, 14), (11, 8), (11, 3)]


def profile(colour):
    return [(seg(a[0], a[1], b[0], b[1], 1.8), colour) for a, b in zip(PROFILE, PROFILE[1:])]


ICONS = {
    # Four corner arrows pushing out of a frame: show everything.
    "zoomextents.png": [(frame(8, 8, 24, 24, 2), DARK)]
    + [(poly(tri), BLUE) for tri in (
        [(2, 2), (10, 2), (2, 10)], [(30, 2), (22, 2), (30, 10)],
        [(2, 30), (10, 30), (2, 22)], [(30, 30), (22, 30), (30, 22)])],
    # A straight segment between two points.
    "drawline.png": [(seg(4, 26, 28, 6, 2.5), DARK)] + vertices([(4, 26), (28, 6)]),
    # The outline cut in two at a point: the split marker between two sections.
    "breakmesh.png": profile(DARK) + [(seg(1, 14, 31, 14, 1.4), RED)] + vertices([(6, 14)]),
    # The outline whole again: the split point joined.
    "joinmesh.png": profile(GREEN) + vertices([(6, 14)]),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/bottle"
    os.makedirs(out, exist_ok=True)
    for name, shapes in ICONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(shapes))


if __name__ == "__main__":
    main()
