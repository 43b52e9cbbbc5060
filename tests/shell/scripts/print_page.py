"""Rasterises the first page of a printed PDF with mutool and finds the painted picture on it.
Prints: page_width page_height left top right bottom (pixels at 36 dpi; right and bottom exclusive)
of the pixels that are not paper white, then the largest width and height of the images embedded."""
import re
import subprocess
import sys
import tempfile


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[i + 1:]


def main(pdf):
    with tempfile.TemporaryDirectory() as folder:
        out = folder + "/page.ppm"
        subprocess.run(["mutool", "draw", "-q", "-r", "36", "-o", out, pdf, "1"], check=True)
        width, height, pixels = read_ppm(out)
    left, top, right, bottom = width, height, 0, 0
    for y in range(height):
        row = pixels[y * width * 3:(y + 1) * width * 3]
        for x in range(width):
            if min(row[3 * x], row[3 * x + 1], row[3 * x + 2]) < 240:
                left, top = min(left, x), min(top, y)
                right, bottom = max(right, x + 1), max(bottom, y + 1)
    data = open(pdf, "rb").read()
    images = [(int(w), int(h)) for w, h in re.findall(rb"/Subtype\s*/Image.*?/Width\s+(\d+).*?/Height\s+(\d+)", data, re.S)]
    largest = max(images, key=lambda s: s[0] * s[1]) if images else (0, 0)
    print(width, height, left, top, right, bottom, largest[0], largest[1])


if __name__ == "__main__":
    main(sys.argv[1])
