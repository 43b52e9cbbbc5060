#!/usr/bin/env python3
"""Writes the outline drawings the die-line outline tests read, with ezdxf.

Usage: outline_fixtures.py <folder>. Colours are set on every entity (colour numbers 1 red, 3
green, 5 blue, 6 magenta), as the reader does not resolve layer colours. Also seeds the outline
fuzz target (fuzz/README.md).
"""
import sys

import ezdxf

RED, GREEN, BLUE, MAGENTA = 1, 3, 5, 6
folder = sys.argv[1]


def drawing(name, pieces):
    """pieces: (colour, [points]) drawn as one LINE per pair of neighbouring points."""
    doc = ezdxf.new('R2010')
    msp = doc.modelspace()
    for colour, points in pieces:
        for a, b in zip(points, points[1:]):
            msp.add_line(a, b, dxfattribs={'color': colour})
    doc.saveas(f'{folder}/{name}')


# A peak drawn from right to left, and one lying below its start.
drawing('right_to_left.dxf', [(RED, [(100, 0), (50, 30), (0, 0)])])
drawing('below.dxf', [(RED, [(0, 0), (50, -30), (100, 0)])])

# Same-colour pieces whose ends are 0.009 or 0.01 apart; the third piece runs backwards onto the
# end of the first two. A blue piece touching the end is never joined to the red ones.
for name, gap in [('gap_0009.dxf', 0.009), ('gap_001.dxf', 0.01)]:
    drawing(name, [(RED, [(0, 0), (10, 0)]), (RED, [(10 + gap, 0), (20, 5)]), (RED, [(30, 0), (20, 5)]),
                   (BLUE, [(30, 0), (40, 0)])])

# An outline with a second line 5 above its top, a square feature and its reference cross.
square = [(35, 40), (55, 40), (55, 50), (35, 50), (35, 40)]
outline = [(0, 0), (50, 30), (100, 0)]
drawing('seam.dxf', [(RED, outline), (GREEN, [(-10, 35), (110, 35)]), (BLUE, square),
                     (MAGENTA, [(45, 38), (45, 52)]), (MAGENTA, [(35, 45), (55, 45)])])
# Magenta lines that do not cross: the middle of the first one is the reference point.
drawing('apart.dxf', [(RED, outline), (BLUE, square), (MAGENTA, [(20, 40), (30, 40)]),
                      (MAGENTA, [(60, 40), (70, 40)])])

# One colour only (not red), and several colours without red.
drawing('blue_only.dxf', [(BLUE, outline)])
drawing('no_red.dxf', [(BLUE, outline), (GREEN, [(-10, 35), (110, 35)])])

# More separate pieces than any outline has.
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for i in range(20001):
    msp.add_line((i, 0), (i + 0.5, 1), dxfattribs={'color': RED})
doc.saveas(f'{folder}/too_many.dxf')
