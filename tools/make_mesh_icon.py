#!/usr/bin/env python3
"""Draws the mesh icon of the mesh lists (app/resources/pictures/mesh.png): a wire triangle mesh,
from the same shape helpers as the PDF editor's icons, so the same bytes come out on every run.

    python3 tools/make_mesh_icon.py app/resources/pictures/mesh.png
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pdf_editor_icons import draw, poly, seg  # noqa: E402

FILL = (120, 170, 220, 255)
EDGE = (30, 60, 110, 255)

POINTS = [(4, 26), (16, 5), (28, 26)]
SHAPES = [(poly(POINTS), FILL)] + [
    (seg(ax, ay, bx, by, 2.0), EDGE)
    for (ax, ay), (bx, by) in [
        ((4, 26), (16, 5)), ((16, 5), (28, 26)), ((28, 26), (4, 26)),
        ((10, 15.5), (22, 15.5)), ((10, 15.5), (16, 26)), ((22, 15.5), (16, 26)),
    ]
]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/mesh.png"
    with open(out, "wb") as f:
        f.write(draw(SHAPES))


if __name__ == "__main__":
    main()
