#!/usr/bin/env python3
"""The label packet the document of DocumentLabelExchangeTest must send, written with struct by
the record writer of tests/model/editor_records.py:

    label_exchange.py VERSION FLAG LABEL_A LAYER_A0 LAYER_A1 LABEL_C LAYER_C0 LAYER_C1

prints it as hex. The identifiers are those the test's labels and layers received.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'model'))
import editor_records as r  # noqa: E402


def main():
    version, flag = int(sys.argv[1]), sys.argv[2] == '1'
    label_a, layer_a0, layer_a1, label_c, layer_c0, layer_c1 = (int(v) for v in sys.argv[3:9])
    # Label A: a double-sided base-artwork label shown by side (visibility 2), with an effect layer
    # whose material is half opaque, a spot colour, an editor file and PDF data.
    a_layers = [
        r.layer('Artwork', 1, layer_a0, False, False, True, '', (1.0, 1.0, 1.0), False, False, False, [], []),
        r.layer('Lack \u00e9', 2, layer_a1, False, False, False, 'Gold', (1.0, 128 / 255, 0.0), True, False, False,
                [], []),
    ]
    first = r.label(version, 'Front \u00e9', 120.5, 60.25, label_a, True, True, a_layers,
                    [10.0], [20.0, 30.0], [], [5.5], {'Gold': (212.0, 175.0, 55.0), 'Blue': (0.0, 0.0, 255.0)},
                    b'abc', b'', 24.0, False, (0.0, 0.0, 0.0, 0.0), 1,
                    ([('Cut', True), ('Text', False)], True, False, (1.0, 2.0, 3.0, 4.0), 0, True))
    # Label C: a plain label with its Artwork and Cutout layers, seen from the back only
    # (visibility 3), bent, without PDF data.
    c_layers = [
        r.layer('Artwork', 1, layer_c0, False, False, False, '', (1.0, 1.0, 1.0), False, False, False, [], []),
        r.layer('Cutout', 3, layer_c1, False, False, False, '', (1.0, 1.0, 1.0), False, False, False, [], []),
    ]
    third = r.label(version, 'Back', 40.0, 30.0, label_c, False, False, c_layers, [], [], [], [], {},
                    b'', b'\x01\x02', 0.0, False, (50.0, 2.0, 35.0, 25.0), 2,
                    ([], False, False, (0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF, False))
    out = r.i32(0x5A554E4F) + r.i32(0x4C41424C) + r.u32(2) + first + third
    out += r.u32(2048) + r.boolean(flag)
    if version > 3:
        out += r.u32(3)
    if version > 4:
        out += r.boolean(True)
    print((out + r.i32(0x44454E44)).hex())


if __name__ == '__main__':
    main()
