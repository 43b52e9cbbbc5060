#!/usr/bin/env python3
"""Writes a progressive JPEG whose scans hold no data: a frame of WIDTH x HEIGHT pixels in one
(grey) or three (YCbCr 4:2:0) components, one code for each coefficient class, a DC scan of every
component, then SCANS spectral scans of the first component's AC coefficients. A decoder goes
through every block of the picture for each scan, however few bytes the scan holds; the file is
the fuzz regression of that (fuzz/regressions/image_files) and the same as the tests' own
(ka::testing::ProgressiveJpeg).

usage: make_jpeg_scans.py [--fuzz-input] WIDTH HEIGHT COMPONENTS SCANS OUT
       (--fuzz-input: the two leading bytes of fuzz_image_files, an 8-bit picture named .jpg)
"""

import struct
import sys


def segment(marker, body):
    return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body


def progressive_jpeg(width, height, components, scans):
    frame = bytes([8]) + struct.pack(">HH", height, width) + bytes([components])
    for c in range(1, components + 1):
        frame += bytes([c, 0x22 if c == 1 and components > 1 else 0x11, 0])
    one_code = bytes([1]) + bytes(15) + bytes([0])
    out = b"\xff\xd8" + segment(0xDB, bytes([0]) + bytes([1]) * 64) + segment(0xC2, frame)
    out += segment(0xC4, bytes([0x00]) + one_code + bytes([0x10]) + one_code)
    dc = bytes([components]) + b"".join(bytes([c, 0]) for c in range(1, components + 1))
    out += segment(0xDA, dc + bytes([0, 0, 0]))
    out += segment(0xDA, bytes([1, 1, 0x00, 1, 63, 0])) * scans
    return out + b"\xff\xd9"


def main(argv):
    fuzz = argv[:1] == ["--fuzz-input"]
    if fuzz:
        argv = argv[1:]
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    width, height, components, scans = (int(a) for a in argv[:4])
    data = progressive_jpeg(width, height, components, scans)
    with open(argv[4], "wb") as f:
        # Kind 0 (an 8-bit picture through ka::LoadImageFile), suffix choice 1 ("jpg").
        f.write((bytes([0, 1]) if fuzz else b"") + data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
