#!/usr/bin/env python3
"""Draws the shape library's and the shape modeller's icons that no other window already ships
(app/resources/pictures/shapemodeller/*.png) with the shapes and the supersampled drawing of
make_pdf_editor_icons.py, so the same bytes come out on every run. Only the Python standard
library is used.

    python3 tools/make_shape_modeller_icons.py app/resources/pictures/shapemodeller
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import BLUE, DARK, RED, arc, disc, poly, seg, write_icons  # noqa: E402

YELLOW = (240, 200, 30, 255)
GREEN = (30, 150, 60, 255)


def vertices(points):
    return [(disc(x, y, 2.6), YELLOW) for x, y in points] + [(disc(x, y, 1.2), DARK) for x, y in points]


def measure(x0, y0, x1, y1):
    """A dimension line with a small bar at each end, in blue."""
    if y0 == y1:
        ends = [seg(x0, y0 - 2.5, x0, y0 + 2.5, 1.2), seg(x1, y1 - 2.5, x1, y1 + 2.5, 1.2)]
    else:
        ends = [seg(x0 - 2.5, y0, x0 + 2.5, y0, 1.2), seg(x1 - 2.5, y1, x1 + 2.5, y1, 1.2)]
    return [(seg(x0, y0, x1, y1, 1.2), BLUE)] + [(e, BLUE) for e in ends]


ICONS = {
    # An arc whose span across is what is set: the width measured under it.
    "drawarcwidth.png": [(arc(16, 30, 13, 2.5, 200, 340), DARK)] + measure(4, 29, 28, 29)
    + vertices([(4, 25), (28, 25)]),
    # An arc whose bulge is what is set: the depth measured beside it.
    "drawarcdepth.png": [(arc(16, 30, 13, 2.5, 200, 340), DARK)] + measure(30, 17, 30, 28)
    + vertices([(4, 25), (28, 25)]),
    # Two arcs one inside the other: an arc kept parallel to its neighbour.
    "drawarcparalell.png": [(arc(16, 32, 14, 2.2, 205, 335), DARK), (arc(16, 32, 8, 2.2, 200, 340), GREEN)]
    + vertices([(4, 25), (28, 25)]),
}

SMALL = {
    # The library's add, remove and extract buttons, drawn at their 16 x 16 size.
    "small-plus.png": [(seg(8, 3, 8, 13, 2.4), GREEN), (seg(3, 8, 13, 8, 2.4), GREEN)],
    "small-minus.png": [(seg(3, 8, 13, 8, 2.4), RED)],
    "small-arrow.png": [(seg(8, 2, 8, 10, 2.2), BLUE), (poly([(3.5, 8.5), (12.5, 8.5), (8, 14)]), BLUE)],
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/shapemodeller"
    write_icons(out, ICONS)
    write_icons(out, SMALL, 16)


if __name__ == "__main__":
    main()
