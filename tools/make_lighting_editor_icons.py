#!/usr/bin/env python3
"""Draws the lighting editor's export icon and its small light buttons (add, duplicate, remove)
(app/resources/pictures/lightingeditor/*.png) with the shapes and the supersampled drawing of
make_pdf_editor_icons.py, so the same bytes come out on every run. Only the Python standard
library is used.

    python3 tools/make_lighting_editor_icons.py app/resources/pictures/lightingeditor
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_main_window_icons import GREEN, SKY, sheet  # noqa: E402
from make_pdf_editor_icons import DARK, RED, WHITE, frame, poly, rect, seg, write_icons  # noqa: E402

SUN = (240, 170, 30, 255)


def export():
    # A picture sheet with an arrow leaving it to the right.
    return sheet() + [(rect(10, 13, 22, 24), SKY), (poly([(10, 24), (14, 18), (18, 22), (22, 17), (22, 24)]), SUN),
                      (seg(17, 10, 27, 10, 2.5), GREEN), (poly([(25, 5.5), (31, 10), (25, 14.5)]), GREEN)]


def bar(colour, vertical):
    shapes = [(seg(6, 16, 26, 16, 4.5), colour)]
    if vertical:
        shapes.append((seg(16, 6, 16, 26, 4.5), colour))
    return shapes


def duplicate():
    return [(rect(4, 4, 20, 20), WHITE), (frame(4, 4, 20, 20, 2), DARK),
            (rect(12, 12, 28, 28), WHITE), (frame(12, 12, 28, 28, 2), DARK)]


ICONS = {
    "fileexport.png": export(),
    "small-plus.png": bar(GREEN, True),
    "small-duplicate.png": duplicate(),
    "small-minus.png": bar(RED, False),
}


def main():
    write_icons(sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/lightingeditor", ICONS)


if __name__ == "__main__":
    main()
