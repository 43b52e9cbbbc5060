"""Reads a saved project as an outside program would: the preview trailer from the end of the file
(JPEG, its little-endian 64-bit length, "ZUNOPREV") and the archive's version field at its start.
Prints one line: tag length jpeg_width jpeg_height version archive_bytes (or "none" without trailer)."""
import struct
import sys


def jpeg_size(data):
    if data[:2] != b"\xff\xd8":
        return None
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            return None
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[i + 5:i + 9])
            return width, height
        i += 2 + length
    return None


def main(path):
    data = open(path, "rb").read()
    version = struct.unpack(">i", data[4:8])[0]
    if len(data) < 16 or data[-8:] != b"ZUNOPREV":
        print("none", version, len(data))
        return
    (length,) = struct.unpack("<q", data[-16:-8])
    jpeg = data[-16 - length:-16]
    size = jpeg_size(jpeg) or (0, 0)
    print("ZUNOPREV", length, size[0], size[1], version, len(data) - 16 - length)


if __name__ == "__main__":
    main(sys.argv[1])
