#!/usr/bin/env python3
"""Writes small PDF files made to cost minutes in the passes a label runs over a page, for the C++
tests of the page's bounds. The files are plain PDF written here (objects, cross-reference table,
trailer), checked by qpdf where it is installed.

usage: hostile_pdfs.py FOLDER
  forms.pdf     under 2 KB: seven levels of forms, each drawing the one below ten times, the last
                a filled curve (ten million curves)
  annots.pdf    the same forms as the appearance of an annotation on an empty page
  glyphs.pdf    the same forms drawn by the one glyph of a Type 3 font, the page showing it once
  uncached.pdf  a Type 3 glyph that fills in the text's colour (which the library cannot keep as a
                picture) drawing four levels of ten forms of a curve, shown a thousand times
  saves.pdf     a compressed content stream of 200000 q operators without a Q
  deep.pdf      a chain of 56 forms, the first 31 drawing the next once and the others twice
  ok.pdf        a page of a hundred curves in two colours and a spot ink: a page that reads
"""

import os
import shutil
import subprocess
import sys
import zlib


class Writer:
    def __init__(self):
        self.objects = []

    def add(self, body):
        self.objects.append(body)
        return len(self.objects)

    def stream(self, entries, data, compress=False):
        if compress:
            data = zlib.compress(data, 9)
            entries += b" /Filter /FlateDecode"
        return self.add(b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")

    def write(self, path, page_entries, content, compress=False):
        contents = self.stream(b"", content, compress)
        page = self.add(None)
        pages = self.add(b"<< /Type /Pages /Kids [%d 0 R] /Count 1 >>" % page)
        self.objects[page - 1] = (b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 144 144] /Contents %d 0 R "
                                  % (pages, contents) + page_entries + b" >>")
        catalog = self.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages)
        out = bytearray(b"%PDF-1.7\n")
        offsets = []
        for number, body in enumerate(self.objects, 1):
            offsets.append(len(out))
            out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
        xref = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(self.objects) + 1)
        for offset in offsets:
            out += b"%010d 00000 n \n" % offset
        out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(self.objects) + 1, catalog, xref)
        with open(path, "wb") as f:
            f.write(out)


FORM = b"/Type /XObject /Subtype /Form /BBox [0 0 144 144]"
CURVE = b"0.2 0.4 0.6 rg 10 10 m 40 130 100 130 130 10 c f\n"


def nested_forms(w, levels, repeats, leaf):
    below = w.stream(FORM, leaf)
    for _ in range(levels):
        below = w.stream(FORM + b" /Resources << /XObject << /F %d 0 R >> >>" % below, b"/F Do " * repeats)
    return below


def forms(path):
    w = Writer()
    top = nested_forms(w, 7, 10, CURVE)
    w.write(path, b"/Resources << /XObject << /F %d 0 R >> >>" % top, b"/F Do")


def annots(path):
    w = Writer()
    top = nested_forms(w, 7, 10, CURVE)
    annot = w.add(b"<< /Type /Annot /Subtype /Square /Rect [0 0 144 144] /AP << /N %d 0 R >> >>" % top)
    w.write(path, b"/Annots [%d 0 R]" % annot, b"")


def glyphs(path):
    w = Writer()
    top = nested_forms(w, 7, 10, CURVE)
    proc = w.stream(b"", b"1000 0 0 0 1000 1000 d1 /F Do")
    font = w.add(b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                 b"/CharProcs << /a %d 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                 b"/LastChar 97 /Widths [1000] /Resources << /XObject << /F %d 0 R >> >> >>" % (proc, top))
    w.write(path, b"/Resources << /Font << /T3 %d 0 R >> >>" % font, b"BT /T3 12 Tf 10 10 Td (a) Tj ET")


def uncached(path):
    w = Writer()
    top = nested_forms(w, 4, 10, b"10 10 m 40 130 100 130 130 10 c f\n")
    proc = w.stream(b"", b"1000 0 d0 /F Do")
    font = w.add(b"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                 b"/CharProcs << /a %d 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                 b"/LastChar 97 /Widths [1000] /Resources << /XObject << /F %d 0 R >> >> >>" % (proc, top))
    w.write(path, b"/Resources << /Font << /T3 %d 0 R >> >>" % font,
            b"BT /T3 1 Tf 10 10 Td [(" + b"a" * 500 + b") -10 (" + b"a" * 500 + b")] TJ ET")


def saves(path):
    w = Writer()
    # 400 KB of q in about a kilobyte.
    w.write(path, b"", b"q\n" * 200000 + CURVE, compress=True)


def deep(path):
    w = Writer()
    below = w.stream(FORM, CURVE)
    for level in range(56):
        repeats = 1 if level >= 25 else 2
        below = w.stream(FORM + b" /Resources << /XObject << /F %d 0 R >> >>" % below, b"/F Do " * repeats)
    w.write(path, b"/Resources << /XObject << /F %d 0 R >> >>" % below, b"/F Do")


def ok(path):
    w = Writer()
    ink = w.add(b"[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                b"/C1 [0 0.2 0.9 0.1] /N 1 >>]")
    content = bytearray()
    for i in range(100):
        colour = b"/Gold CS 1 SC" if i % 3 == 0 else (b"1 0 0 RG" if i % 3 == 1 else b"0 0 1 RG")
        content += colour + b" %d 10 m %d 60 %d 90 %d 130 c S\n" % (i, i + 20, i + 5, i + 10)
    w.write(path, b"/Resources << /ColorSpace << /Gold %d 0 R >> >>" % ink, bytes(content))


def main():
    folder = sys.argv[1]
    for make in (forms, annots, glyphs, uncached, saves, deep, ok):
        path = os.path.join(folder, make.__name__ + ".pdf")
        make(path)
        if shutil.which("qpdf"):
            result = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
            if result.returncode != 0:
                sys.exit("qpdf refuses %s: %s" % (path, result.stdout + result.stderr))


if __name__ == "__main__":
    main()
