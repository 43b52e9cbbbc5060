#!/usr/bin/env python3
"""Independent writer of the artwork-editor link's byte records, built with struct from the
record tables. Prints the sample record of the tests as hex:

    editor_records.py packet VERSION   the label packet of EditorLabelPacketTest
    editor_records.py grid             the distortion-grid request of DistortionGridRequestTest
    editor_records.py models           the model list of EditorModelRecordTest
    editor_records.py qpen PATH LABEL TEXTURE   the open request the link sends an editor
"""

import struct
import sys


def i16(v): return struct.pack('<h', v)
def i32(v): return struct.pack('<i', v)
def u32(v): return struct.pack('<I', v)
def f32(v): return struct.pack('<f', v)
def boolean(v): return struct.pack('<B', 1 if v else 0)


def string(text):
    data = text.encode('utf-8')
    return i32(len(data)) + data


def byte_block(data):
    # The first count says whether a block follows; the block has its own length prefix.
    if not data:
        return u32(0)
    return u32(len(data)) + i32(len(data)) + data


def float_list(values):
    return u32(len(values)) + b''.join(f32(v) for v in values)


def raster(artwork, numcolors, width, height, bounds, kind, render):
    return (byte_block(artwork) + u32(numcolors) + i32(width) + i32(height)
            + b''.join(f32(v) for v in bounds) + u32(kind) + u32(render))


def layer(name, kind, ident, reserved_a, reserved_b, base, spot_name, colour, transparent, clear_front, clear_back,
          front, back):
    return (string(name) + u32(kind) + i32(ident) + boolean(reserved_a) + boolean(reserved_b) + boolean(base)
            + string(spot_name) + b''.join(f32(c) for c in colour) + boolean(transparent)
            + boolean(clear_front) + boolean(clear_back)
            + u32(len(front)) + b''.join(front) + u32(len(back)) + b''.join(back))


def label(version, name, width, height, label_id, double_sided, base, layers, horiz, vert, carton, shrink,
          spots, front, back, art_version, is_back, bends, visibility, pdf):
    out = (string(name) + f32(width) + f32(height) + i32(label_id) + boolean(double_sided) + boolean(base)
           + u32(len(layers)) + b''.join(layers)
           + float_list(horiz) + float_list(vert) + float_list(carton) + float_list(shrink))
    out += u32(len(spots))
    for spot_name in sorted(spots, key=lambda n: n.encode('utf-8')):
        out += string(spot_name) + b''.join(f32(c) for c in spots[spot_name])
    out += byte_block(front) + byte_block(back) + f32(art_version) + boolean(False) + boolean(is_back)
    out += b''.join(f32(v) for v in bends)
    if version > 1:
        out += u32(visibility)
    if version > 2:
        pdf_layers, overprint, mirror, positions, cut_layer, has_meta = pdf
        out += u32(len(pdf_layers))
        for pdf_name, on in pdf_layers:
            out += string(pdf_name) + boolean(on)
        out += boolean(overprint) + boolean(mirror) + b''.join(f32(v) for v in positions)
        out += u32(cut_layer) + boolean(has_meta)
    return out


def sample_packet(version):
    artwork = layer('Artwork', 1, 7, False, False, True, '', (0.0, 0.0, 0.0), False, False, False,
                    [raster(b'\x78\x9c\x01\x02', 4, 16, 8, (1.5, 2.5, 100.0, 50.0), 0, 2)], [])
    varnish = layer('Varnish', 2, 9, True, False, False, 'Gold', (1.0, 0.5, 0.25), True, False, True,
                    [], [raster(b'', 1, 2, 2, (0.0, 0.0, 10.0, 10.0), 3, 1)])
    first = label(version, 'Front label \u00e9', 210.5, 99.25, 42, True, True, [artwork, varnish],
                  [10.0, 20.5], [], [5.0], [],
                  {'Gold': (212.0, 175.0, 55.0), 'Blue': (0.0, 0.0, 255.0)},
                  b'0123456789', b'', 24.0, True, (1.25, 0.5, 200.0, 90.0), 2,
                  ([('Cut', True), ('Text', False)], True, False, (3.0, 4.0, 5.0, 6.0), 0, True))
    default = label(version, '', 0.0, 0.0, 65535, False, False, [], [], [], [], [], {}, b'', b'', 0.0,
                    False, (0.0, 0.0, 0.0, 0.0), 0, ([], False, False, (0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF, False))
    out = i32(0x5A554E4F) + i32(0x4C41424C) + u32(2) + first + default
    out += u32(2048) + boolean(True)
    if version > 3:
        out += u32(3)
    if version > 4:
        out += boolean(True)
    return out + i32(0x44454E44)


def sample_grid():
    # The rectangle x1, y1, x2, y2; the points as a uint32 count and float pairs.
    points = [(0.5, 1.5), (-2.0, 8.0)]
    return (i16(0x0100) + i32(7) + u32(3) + u32(4) + f32(1.0) + f32(3.0) + f32(2.0) + f32(4.0)
            + u32(2) + u32(150) + i32(8) + b'ABCDEFGH'
            + u32(len(points)) + b''.join(f32(x) + f32(y) for x, y in points))


def model(name, meshes, materials, labels, layers):
    out = string(name) + i32(len(meshes))
    out += b''.join(string(n) for n, _ in meshes) + b''.join(u32(m) for _, m in meshes)
    out += i32(len(materials)) + b''.join(string(n) for n in materials)
    out += i32(len(labels)) + b''.join(string(n) for n in labels)
    out += i32(len(layers)) + b''.join(string(n) for n, _ in layers) + b''.join(u32(i) for _, i in layers)
    return out


def sample_models():
    return (u32(2)
            + model('Bottle', [('Body', 0), ('Cap', 1)], ['Glass', 'Plastic'], ['Front', 'Back'],
                    [('Varnish', 0), ('Foil', 1)])
            + model('Empty', [], [], [], []))


def open_request(path, label_id, texture_size):
    # The code, the file to open, the label it belongs to, the texture size and a byte 1.
    return i32(0x5150454E) + string(path) + i32(label_id) + i32(texture_size) + boolean(True)


def main():
    kind = sys.argv[1]
    if kind == 'packet':
        data = sample_packet(int(sys.argv[2]))
    elif kind == 'grid':
        data = sample_grid()
    elif kind == 'models':
        data = sample_models()
    elif kind == 'qpen':
        data = open_request(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    else:
        sys.exit('unknown record ' + kind)
    print(data.hex())


if __name__ == '__main__':
    main()
