#!/usr/bin/env python3
"""Writes the die-line drawings the face generator tests read back through the DXF reader, with ezdxf.

Usage: dieline_fixtures.py <folder>. Colours on every entity: 1 red cut, 3 green fold, 5 blue crush
fold (the reader does not resolve layer colours).
"""
import sys

import ezdxf

CUT, FOLD, CRUSH = 1, 3, 5
folder = sys.argv[1]


def save(name, lines=(), polylines=()):
    """lines: (colour, a, b) as LINE entities; polylines: (colour, [points]) as open LWPOLYLINEs."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    for colour, a, b in lines:
        msp.add_line(a, b, dxfattribs={'color': colour})
    for colour, points in polylines:
        msp.add_lwpolyline(points, dxfattribs={'color': colour})
    doc.saveas(f'{folder}/{name}')


def loop(corners, colour=CUT):
    return [(colour, corners[i], corners[(i + 1) % len(corners)]) for i in range(len(corners))]


def blank(dx=0.0, window=True, split_cuts=False):
    """Three 100 x 100 panels, a fold at x = 100, a crush fold at x = 200, a window in the middle."""
    def p(x, y):
        return (x + dx, y)
    if split_cuts:  # the top and bottom cuts split where a slit and a tear line start
        top = [(CUT, p(0, 0), p(50, 0)), (CUT, p(50, 0), p(100, 0))]
        bottom = [(CUT, p(300, 100), p(250, 100)), (CUT, p(250, 100), p(200, 100))]
    else:
        top = [(CUT, p(0, 0), p(100, 0))]
        bottom = [(CUT, p(300, 100), p(200, 100))]
    lines = top + [(CUT, p(100, 0), p(200, 0)), (CUT, p(200, 0), p(300, 0)), (CUT, p(300, 0), p(300, 100))]
    lines += bottom + [(CUT, p(200, 100), p(100, 100)), (CUT, p(100, 100), p(0, 100)), (CUT, p(0, 100), p(0, 0)),
                       (FOLD, p(100, 0), p(100, 100)), (CRUSH, p(200, 0), p(200, 100))]
    if window:
        lines += loop([p(130, 30), p(170, 30), p(170, 70), p(130, 70)])
    return lines


save('blank.dxf', blank())
save('blank_far.dxf', blank(dx=500000.0))
# A one-line slit, and a tear line of three lines drawn as one polyline (one edge).
save('blank_slits.dxf', blank(split_cuts=True) + [(CUT, (50, 0), (50, 20))],
     [(CUT, [(250, 100), (250, 80), (260, 70), (250, 60)])])
save('empty.dxf')
save('loop_outside.dxf', blank(window=False) + loop([(500, 0), (550, 0), (550, 50), (500, 50)]))
# A square of cuts whose left side (the first entity) is drawn down or up.
for name, left in [('square_down.dxf', ((0, 100), (0, 0))), ('square_up.dxf', ((0, 0), (0, 100)))]:
    save(name, [(CUT, *left), (CUT, (0, 0), (100, 0)), (CUT, (100, 0), (100, 100)), (CUT, (100, 100), (0, 100))])


def grid(k, m):
    """k x m panels of 100 x 100, inner borders folds, a hole in every other panel."""
    lines = []
    for i in range(k + 1):
        for j in range(m):
            lines.append((CUT if i in (0, k) else FOLD, (i * 100, j * 100), (i * 100, j * 100 + 100)))
    for j in range(m + 1):
        for i in range(k):
            lines.append((CUT if j in (0, m) else FOLD, (i * 100 + 100, j * 100), (i * 100, j * 100)))
    for i in range(k):
        for j in range(m):
            if (i + j) % 2 == 0:
                x, y = i * 100, j * 100
                lines += loop([(x + 20, y + 30), (x + 70, y + 30), (x + 70, y + 60), (x + 20, y + 60)])
    return lines


save('grid_2x3.dxf', grid(2, 3))
