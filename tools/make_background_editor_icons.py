#!/usr/bin/env python3
"""Draws the background editor's tool and status icons (its shelf button shows the object dock's shelf.png) and the calibration dialog's picture of a
box with its vanishing point lines (app/resources/pictures/backgroundeditor/*.png), with the shapes
and the supersampled drawing of make_pdf_editor_icons.py, so the same bytes come out on every run.
Only the Python standard library is used.

    python3 tools/make_background_editor_icons.py app/resources/pictures/backgroundeditor
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_main_window_icons import GREEN, SKY  # noqa: E402
from make_pdf_editor_icons import (DARK, RED, WHITE, disc, frame, png_bytes, poly, rect, ring, seg,  # noqa: E402
                                   write_icons)

HILL = (70, 140, 70, 255)
SUN = (240, 170, 30, 255)
TINT = (255, 0, 128, 150)
WOOD = (170, 120, 70, 255)
RULER = (240, 205, 90, 255)
# The calibration lines' own colours: pink X, yellow Y, blue Z.
PINK = (255, 0, 128, 255)
YELLOW = (230, 200, 0, 255)
LINE_BLUE = (0, 0, 255, 255)


def photo():
    return [(rect(3, 6, 29, 26), SKY), (frame(3, 6, 29, 26, 1.5), DARK),
            (poly([(4.5, 24.5), (12, 14), (17, 20), (21, 15), (27.5, 24.5)]), HILL), (disc(22, 11, 2.5), SUN)]


def plus():
    return [(disc(25, 25, 6), WHITE), (seg(21, 25, 29, 25, 2.5), GREEN), (seg(25, 21, 25, 29, 2.5), GREEN)]


def cross():
    return [(disc(24, 24, 7), WHITE), (seg(20, 20, 28, 28, 2.5), RED), (seg(28, 20, 20, 28, 2.5), RED)]


def silhouette(colour):
    return [(poly([(9, 27), (10, 17), (13, 13), (19, 13), (22, 17), (23, 27)]), colour), (disc(16, 9, 4), colour)]


def foreground():
    return photo() + silhouette(TINT)


def mask():
    return [(rect(3, 4, 29, 28), DARK)] + silhouette(WHITE)


def environment():
    return [(disc(16, 16, 12), SKY), (ring(16, 16, 12, 1.5), DARK), (ring(16, 16, 7, 1.2), WHITE),
            (seg(4.5, 16, 27.5, 16, 1.2), WHITE), (disc(11, 11, 2.5), WHITE)]


def shelf():
    return [(poly([(3, 17), (23, 17), (29, 11), (9, 11)]), WOOD), (rect(3, 17, 23, 20), (130, 85, 45, 255)),
            (poly([(23, 17), (29, 11), (29, 14), (23, 20)]), (110, 70, 35, 255))]


def camera():
    return [(rect(4, 11, 22, 24), DARK), (poly([(22, 15), (29, 11), (29, 24), (22, 20)]), DARK),
            (ring(11, 17.5, 3.5, 1.5), WHITE)]


def ruler():
    shapes = [(poly([(2, 21), (22, 3), (30, 11), (10, 29)]), RULER), (seg(2, 21, 22, 3, 1), DARK),
              (seg(10, 29, 30, 11, 1), DARK)]
    for i in range(1, 8):
        x, y = 2 + i * 2.5, 21 - i * 2.25
        length = 4.5 if i % 2 == 0 else 2.5
        shapes.append((seg(x, y, x + length * 0.7, y + length * 0.75, 1), DARK))
    return shapes


def dynamic_tag():
    """The corner badge of a lighting rig's preview: a tag with the environment's globe on it."""
    return [(poly([(2, 8), (8, 2), (30, 2), (30, 14), (8, 14)]), GREEN), (disc(7, 8, 1.8), WHITE),
            (disc(20, 8, 4.5), SKY), (ring(20, 8, 4.5, 1.2), WHITE)]


def status_cross():
    return [(disc(16, 16, 12), RED), (seg(11, 11, 21, 21, 3.5), WHITE), (seg(21, 11, 11, 21, 3.5), WHITE)]


ICONS = {
    "bitmappos.png": photo() + plus(),
    "foreground.png": foreground() + plus(),
    "mask.png": mask(),
    "environment.png": environment(),
    "delforeground.png": foreground() + cross(),
    "delcamerafov.png": camera() + cross(),
    "delenvironment.png": environment() + cross(),
    "delshelf.png": shelf() + cross(),
    "measure.png": ruler(),
    "cross-on.png": status_cross(),
    "dynamictag.png": dynamic_tag(),
}


def box_picture(width=400, height=320, samples=2):
    """A box seen from above its front corner, with two pink lines along the X edges of its left face, two blue
    along the Z edges of its right face and two yellow along its outer verticals, the lines drawn past the box towards their
    vanishing points."""
    top = [(200, 60), (330, 110), (200, 160), (70, 110)]
    front_left = [(70, 110), (200, 160), (200, 290), (70, 235)]
    front_right = [(200, 160), (330, 110), (330, 235), (200, 290)]
    shapes = [(rect(0, 0, width, height), (245, 245, 240, 255)),
              (poly(top), (246, 196, 120, 255)), (poly(front_left), (224, 150, 60, 255)),
              (poly(front_right), (190, 116, 40, 255))]

    def extended(a, b, before, after, colour):
        dx, dy = b[0] - a[0], b[1] - a[1]
        return (seg(a[0] - before * dx, a[1] - before * dy, b[0] + after * dx, b[1] + after * dy, 3), colour)

    shapes += [extended((70, 110), (200, 160), 0.2, 0.1, PINK), extended((70, 235), (200, 290), 0.2, 0.1, PINK),
               extended((200, 160), (330, 110), 0.1, 0.2, LINE_BLUE),
               extended((200, 290), (330, 235), 0.1, 0.2, LINE_BLUE),
               extended((70, 110), (70, 235), 0.15, 0.15, YELLOW), extended((330, 110), (330, 235), 0.15, 0.15, YELLOW)]
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x, y = px + (sx + 0.5) / samples, py + (sy + 0.5) / samples
                    colour = (0, 0, 0, 255)
                    for inside, c in shapes:
                        if inside(x, y):
                            colour = c
                    for i in range(3):
                        acc[i] += colour[i]
            n = samples * samples
            row += [round(acc[0] / n), round(acc[1] / n), round(acc[2] / n), 255]
        rows.append(row)
    return png_bytes(width, height, rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "app/resources/pictures/backgroundeditor"
    write_icons(out, ICONS)
    with open(os.path.join(out, "box3pt.png"), "wb") as f:
        f.write(box_picture())


if __name__ == "__main__":
    main()
