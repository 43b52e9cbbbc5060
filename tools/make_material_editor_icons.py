#!/usr/bin/env python3
"""Draws the material editor's colour-button and texture-button icons
(app/resources/pictures/materialeditor/*.png) with the PDF editor's icon drawing; the open and
delete icons the editor shows are the shelf dock's and the PDF editor's own.

    python3 tools/make_material_editor_icons.py app/resources/pictures/materialeditor
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import frame, poly, rect, write_icons  # noqa: E402

DARK = (60, 60, 60, 255)
RED = (214, 64, 52, 255)
GREEN = (80, 170, 72, 255)
BLUE = (56, 104, 206, 255)
SKY = (150, 196, 236, 255)
HILL = (92, 150, 70, 255)

ICONS = {
    # A palette of three colour wells: the colour buttons.
    "editmatcol.png": [
        (rect(3, 9, 11, 23), RED), (rect(12, 9, 20, 23), GREEN), (rect(21, 9, 29, 23), BLUE),
        (frame(2, 8, 30, 24, 1), DARK),
    ],
    # A small landscape picture: choose a texture image for the diffuse colour.
    "seltex.png": [
        (rect(3, 5, 29, 27), SKY),
        (poly([(3, 27), (12, 14), (19, 22), (23, 18), (29, 27)]), HILL),
        (frame(2, 4, 30, 28, 2), DARK),
    ],
}


def main():
    write_icons(sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/materialeditor", ICONS)


if __name__ == "__main__":
    main()
