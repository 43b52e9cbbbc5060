#!/usr/bin/env python3
"""Writes TIFF and PSD files whose structure costs far more than the picture they hold, and whole
ones of the same formats written by independent tools, for the C++ tests of the image checks.

usage: structural_images.py FOLDER

Most hostile files state a 16384 x 16384 picture and are made large enough (by directories,
tables or resources they do not need) for the picture's bytes to seem to fit in the file; the
pixels are not there. Two hold a whole first page behind a chain of directories that loops or
is longer than a file may chain, two a whole first page of more fields, or an Exif directory of
more fields, than a directory a reader reads may list.

  hostile-*.tif / hostile-*.psd   the damaged files
  whole-*.tif                      multi-page TIFFs by python PIL and ImageMagick (strips and tiles;
                                   uncompressed, LZW, deflate, PackBits, JPEG; 16-bit; BigTIFF),
                                   one page behind as many directories as a file may chain and one
                                   of as many fields, with Exif data of as many, as a directory may
                                   list
  whole-*.psd                      PSDs by ImageMagick and by this script: raw and run-coded
  whole-*jpeg*.tif + .png          JPEG pages by python PIL (grey), tiffcp (YCbCr strips, RGB tiles,
                                   grey, grey and alpha) and this script (old-style JPEG: the page's
                                   stream a whole JPEG by PIL, or its header alone with the scan in
                                   the strip), each with the picture PIL reads from it (of the old-
                                   style pages, from the JPEG they hold)
  tile-on-a-small-page.tif/.png    a 64 x 64 page in one deflated 256 x 256 tile, and the page as
                                   python PIL reads it
Each whole file's first page is the picture of reference() (160 x 80, RGB: red 2x, green 3y,
blue x + y, each modulo 256).
"""

import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

SIDE = 16384
MAX_DIRECTORIES = 65535  # the most directories a file may chain
MAX_FIELDS = 512  # the most fields a directory a reader reads may list
REFERENCE = (160, 80)

# TIFF field types and their sizes.
SHORT, LONG, LONG8 = 3, 4, 16
TYPE_SIZE = {1: 1, 2: 1, SHORT: 2, LONG: 4, 7: 1, LONG8: 8}


class Tiff:
    """A little-endian TIFF (or BigTIFF) built from the front: directories are appended with
    their out-of-line values, each linked to the next."""

    def __init__(self, big=False):
        self.big = big
        if big:
            self.data = bytearray(b"II" + struct.pack("<HHHQ", 43, 8, 0, 0))
        else:
            self.data = bytearray(b"II" + struct.pack("<HI", 42, 0))
        self.link = 8 if big else 4  # where the next directory's offset goes

    def append(self, blob):
        if len(self.data) % 2:
            self.data += b"\0"
        at = len(self.data)
        self.data += blob
        return at

    def directory(self, entries, link=True):
        """entries: (tag, type, [values]); returns the directory's offset."""
        entries = sorted(entries)
        inline = 8 if self.big else 4
        count_fmt, entry_fmt, next_fmt = ("<Q", "<HHQ", "<Q") if self.big else ("<H", "<HHI", "<I")
        size = struct.calcsize(count_fmt) + len(entries) * (struct.calcsize(entry_fmt) + inline) + struct.calcsize(next_fmt)
        if len(self.data) % 2:
            self.data += b"\0"
        at = len(self.data)
        out_of_line = bytearray()
        body = bytearray(struct.pack(count_fmt, len(entries)))
        for tag, kind, values in entries:
            fmt = {1: "B", 2: "B", SHORT: "H", LONG: "I", 7: "B", LONG8: "Q"}[kind]
            packed = struct.pack("<%d%s" % (len(values), fmt), *values)
            body += struct.pack(entry_fmt, tag, kind, len(values))
            if len(packed) <= inline:
                body += packed.ljust(inline, b"\0")
            else:
                place = at + size + len(out_of_line)
                body += struct.pack("<Q" if self.big else "<I", place)
                out_of_line += packed
                if len(out_of_line) % 2:
                    out_of_line += b"\0"
        next_at = at + len(body)
        body += struct.pack(next_fmt, 0)
        self.data += body + out_of_line
        if link:
            struct.pack_into("<Q" if self.big else "<I", self.data, self.link, at)
            self.link = next_at
        return at

    def set_value(self, directory, tag, value):
        """Sets the one LONG value of a classic directory's entry."""
        count = struct.unpack_from("<H", self.data, directory)[0]
        for i in range(count):
            at = directory + 2 + 12 * i
            if struct.unpack_from("<H", self.data, at)[0] == tag:
                struct.pack_into("<I", self.data, at + 8, value)
                return
        raise KeyError(tag)

    def point_next(self, target):
        """Links the last directory to target (a directory already written)."""
        struct.pack_into("<Q" if self.big else "<I", self.data, self.link, target)


def page_entries(width, height, compression, offsets, counts, tiles=None, rows=None, count_type=LONG):
    entries = [
        (256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [8, 8, 8]), (259, SHORT, [compression]),
        (262, SHORT, [2]), (277, SHORT, [3]), (284, SHORT, [1]),
    ]
    if tiles:
        entries += [(322, LONG, [tiles]), (323, LONG, [tiles]), (324, count_type, offsets), (325, count_type, counts)]
    else:
        entries += [(273, count_type, offsets), (278, LONG, [rows or height]), (279, count_type, counts)]
    return entries


def one_pixel_page(data_at):
    """A grey 1 x 1 page: the smallest directory a reader takes for a page."""
    return [(256, LONG, [1]), (257, LONG, [1]), (258, SHORT, [8]), (259, SHORT, [1]), (262, SHORT, [1]),
            (273, LONG, [data_at]), (277, SHORT, [1]), (278, LONG, [1]), (279, LONG, [1])]


def chained(tiff, pages):
    """pages directories of a 1 x 1 picture each, chained after the last directory."""
    pixel = tiff.append(b"\x10")
    for _ in range(pages):
        tiff.directory(one_pixel_page(pixel))


# A few codes of each coding: a short stream that decodes into a handful of grey bytes.
LZW_BYTES = bytes([0x80, 0x00, 0x20, 0x10, 0x08, 0x04, 0x02, 0x80, 0x80])
DEFLATE_BYTES = zlib.compress(b"\x80" * 300)
PACKBITS_BYTES = bytes([0x81, 0x80] * 8)


def hostile_tiffs():
    out = {}

    # The first page's one LZW strip declares 2 GB; 100,000 directories after it make the file
    # 11 MB, past what the header's picture seems to need.
    t = Tiff()
    at = t.append(LZW_BYTES)
    t.directory(page_entries(SIDE, SIDE, 5, [at], [2 ** 31]))
    chained(t, 100000)
    out["hostile-lzw-strip-of-2-gb-100000-directories.tif"] = t

    # The same strip, honestly counted: nine bytes for the whole picture, in a file of 340 KB.
    t = Tiff()
    at = t.append(LZW_BYTES)
    t.directory(page_entries(SIDE, SIDE, 5, [at], [len(LZW_BYTES)]))
    chained(t, 3000)
    out["hostile-lzw-strip-of-9-bytes.tif"] = t

    # A strip over the directories after it: it lies in the file, but holds only their bytes.
    t = Tiff()
    at = t.append(LZW_BYTES)
    page = t.directory(page_entries(SIDE, SIDE, 5, [at], [0]))
    chained(t, 3000)
    t.set_value(page, 279, len(t.data) - at)
    out["hostile-lzw-strip-over-its-directories.tif"] = t

    # 4096 tiles of 256 x 256, each claiming a megabyte, all at the same few bytes.
    t = Tiff()
    at = t.append(LZW_BYTES)
    t.directory(page_entries(SIDE, SIDE, 5, [at] * 4096, [1 << 20] * 4096, tiles=256))
    out["hostile-lzw-tiles-past-the-end.tif"] = t

    # A strip a row, each of the 16384 deflated strips claiming 64 KB: the file's first 64 KB, where
    # its own tables are.
    t = Tiff()
    at = t.append(DEFLATE_BYTES)
    t.directory(page_entries(SIDE, SIDE, 8, [at] * SIDE, [1 << 16] * SIDE, rows=1))
    out["hostile-deflate-strips-past-the-end.tif"] = t

    # One PackBits strip claiming 2 GB; 3000 directories make the file large enough.
    t = Tiff()
    at = t.append(PACKBITS_BYTES)
    t.directory(page_entries(SIDE, SIDE, 32773, [at], [2 ** 31]))
    chained(t, 3000)
    out["hostile-packbits-strip-of-2-gb.tif"] = t

    # Directories that link back to an earlier one, for ever, behind a whole page.
    t = Tiff()
    whole_page(t)
    pixel = t.append(b"\x10")
    loop = t.directory(one_pixel_page(pixel))
    for _ in range(300):
        t.directory(one_pixel_page(pixel))
    t.point_next(loop)
    out["hostile-directory-loop.tif"] = t

    # A whole page, then one directory of 30,000 entries that links to itself.
    t = Tiff()
    whole_page(t)
    itself = t.directory([(32768 + i, SHORT, [i]) for i in range(30000)])
    t.point_next(itself)
    out["hostile-large-directory-linking-to-itself.tif"] = t

    # A BigTIFF of the first case, in a file of 590 KB.
    t = Tiff(big=True)
    at = t.append(LZW_BYTES)
    t.directory(page_entries(SIDE, SIDE, 5, [at], [2 ** 31], count_type=LONG8))
    chained(t, 3000)
    out["hostile-bigtiff-lzw-strip-of-2-gb.tif"] = t

    # A whole page behind more directories than a file may chain.
    t = Tiff()
    whole_page(t)
    chained(t, MAX_DIRECTORIES)
    out["hostile-page-and-%d-directories.tif" % MAX_DIRECTORIES] = t

    # A whole page of 4000 fields and Exif data of as many, and one whose Exif directory alone
    # lists 4000 (a reader sorts its table of fields again for each one it does not know).
    out["hostile-page-of-4000-fields.tif"] = page_of_fields(4000, 4000)
    out["hostile-exif-of-4000-fields.tif"] = page_of_fields(20, 4000)
    return {name: bytes(t.data) for name, t in out.items()}


def whole_page(tiff, extra=()):
    """The reference picture as the first page, uncompressed in strips of 16 rows, with the extra
    entries; returns its directory's offset."""
    raw = reference().tobytes()
    row = 3 * REFERENCE[0]
    strips = [raw[y * row:(y + 16) * row] for y in range(0, REFERENCE[1], 16)]
    offsets = [tiff.append(strip) for strip in strips]
    entries = page_entries(REFERENCE[0], REFERENCE[1], 1, offsets, [len(x) for x in strips], rows=16)
    return tiff.directory(entries + list(extra))


def page_of_fields(page_fields, exif_fields):
    """A whole page of page_fields fields in all, the last its Exif directory's offset, and that
    directory of exif_fields fields: fields of tags no reader knows (from 1000 on), each once."""
    t = Tiff()
    base = len(page_entries(1, 1, 1, [0], [0], rows=1)) + 1
    page = whole_page(t, [(1000 + i, SHORT, [i]) for i in range(page_fields - base)] + [(34665, LONG, [0])])
    exif = t.directory([(1000 + i, SHORT, [i]) for i in range(exif_fields)], link=False)
    t.set_value(page, 34665, exif)
    return t


def jpeg_pages(folder, picture):
    """JPEG pages of independent writers, each beside the picture PIL reads from it."""
    grey = picture.convert("L")
    raw = {"rgb": os.path.join(folder, "raw-rgb.tif"), "grey": os.path.join(folder, "raw-grey.tif"),
           "grey-alpha": os.path.join(folder, "raw-grey-alpha.tif")}
    picture.save(raw["rgb"])
    grey.save(raw["grey"])
    Image.merge("LA", (grey, grey.point(lambda v: 255 - v))).save(raw["grey-alpha"])
    pages = {"whole-pil-jpeg-grey.tif": None}
    grey.save(os.path.join(folder, "whole-pil-jpeg-grey.tif"), compression="jpeg")
    for name, source, options in (
        ("whole-tiffcp-jpeg-ycbcr-strips.tif", "rgb", ["-c", "jpeg", "-r", "16"]),
        ("whole-tiffcp-jpeg-rgb-tiles.tif", "rgb", ["-c", "jpeg:r", "-t", "-w", "32", "-l", "32"]),
        ("whole-tiffcp-jpeg-grey.tif", "grey", ["-c", "jpeg", "-r", "16"]),
        ("whole-tiffcp-jpeg-grey-alpha.tif", "grey-alpha", ["-c", "jpeg", "-r", "16"]),
    ):
        subprocess.run(["tiffcp"] + options + [raw[source], os.path.join(folder, name)], check=True)
        pages[name] = None
    # Old-style JPEG (compression 6): the JPEGInterchangeFormat stream a whole baseline JPEG of 4:4:4
    # YCbCr, the strip the same bytes; or the stream its header up to the scan, the strip the scan.
    buffer = io.BytesIO()
    picture.save(buffer, "JPEG", quality=90, subsampling=0)
    jpeg = buffer.getvalue()
    sos = jpeg.index(b"\xff\xda")
    header = sos + 2 + struct.unpack(">H", jpeg[sos + 2:sos + 4])[0]
    width, height = REFERENCE
    for name, split in (("whole-script-old-style-jpeg.tif", None), ("whole-script-old-style-jpeg-header.tif", header)):
        t = Tiff()
        at = t.append(jpeg)
        strip = (at, len(jpeg)) if split is None else (at + split, len(jpeg) - split)
        t.directory([(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [8, 8, 8]), (259, SHORT, [6]),
                     (262, SHORT, [6]), (273, LONG, [strip[0]]), (277, SHORT, [3]), (278, LONG, [height]),
                     (279, LONG, [strip[1]]), (284, SHORT, [1]), (512, SHORT, [1]), (513, LONG, [at]),
                     (514, LONG, [split or len(jpeg)]), (530, SHORT, [1, 1])])
        with open(os.path.join(folder, name), "wb") as f:
            f.write(t.data)
        pages[name] = jpeg
    for name, held in pages.items():
        read = Image.open(io.BytesIO(held) if held else os.path.join(folder, name))
        read.convert("RGB").save(os.path.join(folder, name[:-4] + ".png"))
    for path in raw.values():
        os.remove(path)


def psd(width, height, channels, depth, compression, data, resources=b"", version=1):
    header = b"8BPS" + struct.pack(">H6xHIIHH", version, channels, height, width, depth, 3)
    length = ">Q" if version == 2 else ">I"
    return (header + struct.pack(">I", 0) + struct.pack(">I", len(resources)) + resources
            + struct.pack(length, 0) + struct.pack(">H", compression) + data)


def resources_of(size):
    """Image resources of size bytes: one resource block of a kind nobody reads."""
    body = size - 12
    return b"8BIM" + struct.pack(">HHI", 0x0BB7, 0, body) + b"\0" * body


def run_rows(rows, row_bytes):
    """Rows of repeat packets of 128 bytes each, and their counts."""
    packets = row_bytes // 128
    row = bytes([0x81, 0x40]) * packets
    return row * rows, [len(row)] * rows


def hostile_psds():
    out = {}
    rows_data, _ = run_rows(164, SIDE)
    table = struct.pack(">H", 256) * (3 * SIDE)
    # 271 KB: resources, the row counts of every row, then runs for 164 rows of the first channel.
    out["hostile-runs-cut-short.psd"] = psd(SIDE, SIDE, 3, 8, 1, table + rows_data, resources_of(131 * 1024))
    # Row counts of nothing, then the same runs: only the runs themselves end early.
    out["hostile-runs-cut-short-behind-zero-counts.psd"] = psd(
        SIDE, SIDE, 3, 8, 1, b"\0" * len(table) + rows_data, resources_of(131 * 1024))
    # Counts that claim whole rows, then nothing: the file ends inside the count table.
    out["hostile-counts-cut-short.psd"] = psd(SIDE, SIDE, 3, 8, 1, table[:20000], resources_of(262 * 1024))
    # Sixteen bits a channel, run-coded, cut short.
    table16 = struct.pack(">H", 512) * (3 * SIDE)
    rows16, _ = run_rows(80, 2 * SIDE)
    out["hostile-16-bit-runs-cut-short.psd"] = psd(SIDE, SIDE, 3, 16, 1, table16 + rows16, resources_of(131 * 1024))
    # Four channels whose alpha runs stop early: the colour channels whole (12 MB of runs).
    rows, counts = run_rows(SIDE, SIDE)
    table4 = struct.pack(">H", counts[0]) * (4 * SIDE)
    out["hostile-alpha-runs-cut-short.psd"] = psd(SIDE, SIDE, 4, 8, 1, table4 + rows * 3 + rows[:1000])
    # Raw channels: resources large enough, then ten kilobytes of pixels.
    out["hostile-raw-cut-short.psd"] = psd(SIDE, SIDE, 3, 8, 0, b"\x40" * 10240, resources_of(262 * 1024))
    return out


def row_counts_past_the_end():
    """The reference picture, run-coded, whose row counts claim 1000 bytes more each."""
    data = bytearray(whole_psd(reference(), 1))
    start = len(psd(0, 0, 0, 0, 1, b""))  # the header and the empty sections before the counts
    rows = 3 * REFERENCE[1]
    counts = struct.unpack_from(">%dH" % rows, data, start)
    struct.pack_into(">%dH" % rows, data, start, *(c + 1000 for c in counts))
    return bytes(data)


def packbits_row(row):
    """PackBits of one row: repeat packets for runs of three or more, literals between."""
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128:
            if i + 2 < len(row) and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def whole_psd(image, compression, alpha=False):
    """A PSD of image's channels (and an opaque alpha channel), raw or run-coded by row."""
    width, height = image.size
    planes = list(image.split()) + ([Image.new("L", image.size, 255)] if alpha else [])
    if compression == 0:
        data = b"".join(p.tobytes() for p in planes)
    else:
        rows = []
        for p in planes:
            raw = p.tobytes()
            rows += [packbits_row(raw[y * width:(y + 1) * width]) for y in range(height)]
        data = b"".join(struct.pack(">H", len(r)) for r in rows) + b"".join(rows)
    return psd(width, height, len(planes), 8, compression, data)


def reference():
    """REFERENCE pixels of red 2x, green 3y and blue x + y (each modulo 256)."""
    width, height = REFERENCE
    image = Image.new("RGB", REFERENCE)
    image.putdata([((x * 2) % 256, (y * 3) % 256, (x + y) % 256) for y in range(height) for x in range(width)])
    return image


def main():
    folder = sys.argv[1]
    hostile = list(hostile_tiffs().items()) + list(hostile_psds().items())
    hostile.append(("hostile-row-counts-past-the-end.psd", row_counts_past_the_end()))
    for name, data in hostile:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    t = Tiff()
    whole_page(t)
    chained(t, MAX_DIRECTORIES - 1)
    with open(os.path.join(folder, "whole-page-and-%d-directories.tif" % (MAX_DIRECTORIES - 1)), "wb") as f:
        f.write(t.data)
    with open(os.path.join(folder, "whole-page-of-%d-fields.tif" % MAX_FIELDS), "wb") as f:
        f.write(page_of_fields(MAX_FIELDS, MAX_FIELDS).data)

    picture = reference()
    picture.save(os.path.join(folder, "reference.png"))
    second = picture.transpose(Image.FLIP_LEFT_RIGHT).resize((200, 150))
    third = Image.new("RGB", (64, 64), (10, 200, 30))
    # PIL: strips of each coding, three pages.
    for compression in ("raw", "tiff_lzw", "tiff_adobe_deflate", "packbits", "jpeg"):
        options = {} if compression == "raw" else {"compression": compression}
        picture.save(os.path.join(folder, "whole-pil-%s.tif" % compression), save_all=True,
                     append_images=[second, third], **options)
    jpeg_pages(folder, picture)
    # ImageMagick: strips of a few rows, tiles, and a 16-bit page; two pages each.
    png = os.path.join(folder, "reference.png")
    second_png = os.path.join(folder, "second.png")
    second.save(second_png)
    for name, options in (
        ("whole-magick-lzw-strips.tif", ["-compress", "LZW", "-define", "tiff:rows-per-strip=7"]),
        ("whole-magick-zip-tiles.tif", ["-compress", "Zip", "-define", "tiff:tile-geometry=32x32"]),
        ("whole-magick-none-tiles.tif", ["-compress", "None", "-define", "tiff:tile-geometry=64x48"]),
        ("whole-magick-rle-strips.tif", ["-compress", "RLE"]),
        ("whole-magick-16-bit-lzw.tif", ["-depth", "16", "-compress", "LZW"]),
        ("whole-magick-bigtiff.tif", ["-compress", "LZW"]),
        ("whole-magick-rle.psd", ["-compress", "RLE"]),
        ("whole-magick-raw.psd", ["-compress", "None"]),
    ):
        target = os.path.join(folder, name)
        if name.endswith("bigtiff.tif"):
            target = "TIFF64:" + target
        inputs = [png] if name.endswith(".psd") else [png, second_png]
        subprocess.run(["convert"] + inputs + options + [target], check=True)
    # A tile larger than its page, as the format allows: the page is the tile's top left corner.
    t = Tiff()
    tile = bytes(v for y in range(256) for x in range(256) for v in ((x * 3) % 256, (y * 5) % 256, (x + y) % 256))
    at = t.append(zlib.compress(tile))
    t.directory(page_entries(64, 64, 8, [at], [len(t.data) - at], tiles=256))
    tiled = os.path.join(folder, "tile-on-a-small-page.tif")
    with open(tiled, "wb") as f:
        f.write(t.data)
    Image.open(tiled).convert("RGB").save(os.path.join(folder, "tile-on-a-small-page.png"))
    for compression in (0, 1):
        for alpha in (False, True):
            name = "whole-script-%s%s.psd" % ("rle" if compression else "raw", "-alpha" if alpha else "")
            with open(os.path.join(folder, name), "wb") as f:
                f.write(whole_psd(picture, compression, alpha))


if __name__ == "__main__":
    main()
