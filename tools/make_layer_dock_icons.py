#!/usr/bin/env python3
"""Draws the layer dock's button and row icons (app/resources/pictures/layerdock/*.png) with the
shapes and the supersampled drawing of make_pdf_editor_icons.py, so the same bytes come out on
every run. Only the Python standard library is used.

    python3 tools/make_layer_dock_icons.py app/resources/pictures/layerdock
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import DARK, disc, draw, poly, seg  # noqa: E402

GOLD = (225, 175, 40, 255)
SHINE = (255, 240, 170, 255)


def arrow(up):
    if up:
        return [(poly([(16, 4), (28, 18), (20, 18), (20, 28), (12, 28), (12, 18), (4, 18)]), DARK)]
    return [(poly([(16, 28), (28, 14), (20, 14), (20, 4), (12, 4), (12, 14), (4, 14)]), DARK)]


def sparkle(cx, cy, r):
    return [(poly([(cx, cy - r), (cx + r * 0.3, cy - r * 0.3), (cx + r, cy), (cx + r * 0.3, cy + r * 0.3),
                   (cx, cy + r), (cx - r * 0.3, cy + r * 0.3), (cx - r, cy), (cx - r * 0.3, cy - r * 0.3)]), GOLD)]


ICONS = {
    "moveup.png": arrow(True),
    "movedwn.png": arrow(False),
    # An effect: a foil sparkle.
    "fx.png": sparkle(13, 16, 11) + sparkle(25, 8, 5) + [(disc(13, 16, 2.5), SHINE)],
    # The unchecked indicator shows nothing.
    "empty.png": [(seg(0, 0, 0, 0, 0.01), (0, 0, 0, 0))],
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/layerdock"
    os.makedirs(out, exist_ok=True)
    for name, shapes in ICONS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw(shapes))


if __name__ == "__main__":
    main()
