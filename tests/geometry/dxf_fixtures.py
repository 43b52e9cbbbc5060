#!/usr/bin/env python3
"""Writes the DXF drawings the importer tests read, with ezdxf, and ezdxf's own geometry of them.

Usage: dxf_fixtures.py <folder>. Writes the drawings into folder and reference.json beside them.
Also used to seed the DXF fuzz target (fuzz/README.md).
"""
import json
import math
import sys

import ezdxf
from ezdxf.math import BSpline, global_bspline_interpolation

folder = sys.argv[1]
ref = {}


def xy(v):
    return [float(v[0]), float(v[1])]


def new():
    doc = ezdxf.new('R2010')
    return doc, doc.modelspace()


def save(doc, name):
    doc.saveas(f'{folder}/{name}')


# One line.
doc, msp = new()
msp.add_line((0, 0), (10, 5))
save(doc, 'line.dxf')

# Arcs, one through 0 degrees with a large sweep.
for name, centre, radius, a1, a2 in [('arc_0_90', (0, 0), 10, 0, 90), ('arc_350_10', (0, 0), 10, 350, 10),
                                     ('arc_300_60', (5, -2), 50, 300, 60)]:
    doc, msp = new()
    arc = msp.add_arc(centre, radius, a1, a2)
    save(doc, f'{name}.dxf')
    ref[name] = {'start': xy(arc.start_point), 'end': xy(arc.end_point), 'centre': list(centre), 'radius': radius}

# A closed outline with one rounded side (bulge 1: a half circle from (0,0) to (10,0)).
doc, msp = new()
pl = msp.add_lwpolyline([(0, 0, 0, 0, 1), (10, 0), (10, 10), (0, 10)], format='xyseb', close=True)
save(doc, 'lwpolyline.dxf')
for e in pl.virtual_entities():
    if e.dxftype() == 'ARC':
        ref['lwpolyline_arc'] = {'centre': xy(e.dxf.center), 'radius': e.dxf.radius,
                                 'start': xy(e.start_point), 'end': xy(e.end_point)}

# A rational cubic spline with a normalised knot vector, and one given by fit points only.
control = [(0, 0), (10, 20), (30, -5), (40, 10), (60, 0)]
weights = [1, 2, 1, 0.5, 1]
knots = [0, 0, 0, 0, 0.5, 1, 1, 1, 1]
doc, msp = new()
msp.add_rational_spline(control, weights, degree=3, knots=knots)
save(doc, 'spline.dxf')
samples = 4 * (4 + len(control))
ts = [i / (samples - 1) for i in range(samples)]
ref['spline'] = [xy(p) for p in BSpline(control, order=4, knots=knots, weights=weights).points(ts)]

# Splines given by fit points only, as CAD programs draw them (ezdxf's construction tool): cubic,
# chord-length parameters, the file's end tangents or, without them, estimated ones; each with its
# flattening at 200 points.
for name, fit, tangents in [('spline_fit', [(0, 0), (10, 10), (20, 0), (30, 5), (45, -5)], None),
                            ('spline_wave', [(0, 0), (4, 5), (10, 1), (15, -5), (21, -1), (26, 5), (30, 0)], None),
                            ('spline_wave_tangents', [(0, 0), (4, 5), (10, 1), (15, -5), (21, -1), (26, 5), (30, 0)],
                             [(1, -2), (1, 3)])]:
    doc, msp = new()
    spline = msp.add_spline(fit_points=fit)
    if tangents:
        spline.dxf.start_tangent = (*tangents[0], 0)
        spline.dxf.end_tangent = (*tangents[1], 0)
    save(doc, f'{name}.dxf')
    curve = spline.construction_tool()
    ref[name] = {'control': [xy(p) for p in curve.control_points], 'knots': list(curve.knots()),
                 'flattened': [xy(p) for p in curve.approximate(199)]}

# Round shapes.
doc, msp = new()
msp.add_circle((5, 5), 3)
save(doc, 'circle.dxf')
doc, msp = new()
ellipse = msp.add_ellipse((1, 2), major_axis=(10, 0), ratio=0.5, start_param=0, end_param=math.pi)
save(doc, 'ellipse.dxf')
tool = ellipse.construction_tool()
ref['ellipse'] = {'start': xy(tool.start_point), 'end': xy(tool.end_point)}

# Colour numbers 1, 7, 8, 256 (by layer) and -1 (written as 200, then patched: ezdxf refuses it).
doc, msp = new()
for i, colour in enumerate([1, 7, 8, 256, 200]):
    msp.add_line((0, i), (10, i), dxfattribs={'color': colour})
save(doc, 'colours.dxf')
with open(f'{folder}/colours.dxf') as f:
    text = f.read()
text = text.replace('\n 62\n200\n', '\n 62\n-1\n').replace('\n62\n200\n', '\n62\n-1\n')
with open(f'{folder}/colours.dxf', 'w') as f:
    f.write(text)

# Colours by layer (layer A switched off, so stored negative) and by block, with a block whose
# layer-0 lines take the layer of each reference.
doc, msp = new()
doc.layers.add('A', color=1).off()
doc.layers.add('B', color=5)
msp.add_line((0, 0), (10, 0), dxfattribs={'layer': 'A', 'color': 256})
msp.add_line((0, 1), (10, 1), dxfattribs={'layer': 'b', 'color': 256})
block = doc.blocks.new('MIXED')
block.add_line((0, 0), (1, 0), dxfattribs={'layer': '0', 'color': 256})
block.add_line((0, 1), (1, 1), dxfattribs={'layer': '0', 'color': 0})
block.add_line((0, 2), (1, 2), dxfattribs={'layer': 'B', 'color': 256})
msp.add_blockref('MIXED', (20, 0), dxfattribs={'layer': 'A', 'color': 256})
msp.add_blockref('MIXED', (40, 0), dxfattribs={'layer': 'B', 'color': 3})
save(doc, 'layers.dxf')

# A block with a line and an arc, inserted rotated and scaled, and as a rotated 2 x 3 array.
doc, msp = new()
block = doc.blocks.new('TAB', base_point=(1, 1))
block.add_line((1, 1), (5, 1))
block.add_arc((3, 3), 1, 0, 90)
msp.add_blockref('TAB', (100, 0), dxfattribs={'rotation': 90, 'xscale': 2, 'yscale': 2})
grid = msp.add_blockref('TAB', (0, 50), dxfattribs={'rotation': 30})
grid.grid(size=(2, 3), spacing=(20, 30))
save(doc, 'blocks.dxf')
expected = []
for insert in [msp.query('INSERT')[0]] + list(grid.multi_insert()):
    for e in insert.virtual_entities():
        if e.dxftype() == 'LINE':
            expected.append({'kind': 'line', 'start': xy(e.dxf.start), 'end': xy(e.dxf.end)})
        else:
            expected.append({'kind': 'arc', 'start': xy(e.start_point), 'end': xy(e.end_point)})
ref['blocks'] = expected

# Declared units.
for units in (4, 6):
    doc, msp = new()
    doc.header['$INSUNITS'] = units
    msp.add_line((1, 2), (3, 4))
    save(doc, f'units{units}.dxf')

# An arc drawn in a mirrored entity plane.
doc, msp = new()
arc = msp.add_arc((5, 5), 2, 10, 80, dxfattribs={'extrusion': (0, 0, -1)})
save(doc, 'extrusion.dxf')
ref['extrusion'] = {'start': xy(arc.start_point), 'end': xy(arc.end_point),
                    'centre': xy(arc.ocs().to_wcs(arc.dxf.center)), 'radius': 2}

# A bottle profile in three pieces, the middle one drawn backwards, and one of 150 points.
doc, msp = new()
msp.add_line((0, 0), (10, 0))
msp.add_line((20, 0), (10, 0))
msp.add_line((20, 0), (30, 0))
save(doc, 'profile_pieces.dxf')
doc, msp = new()
msp.add_lwpolyline([(i, 10 * math.sin(i / 10)) for i in range(150)])
save(doc, 'profile_150.dxf')

with open(f'{folder}/reference.json', 'w') as f:
    json.dump(ref, f)
