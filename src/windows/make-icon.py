#!/usr/bin/env python3
"""Packs PNG pictures into one Windows icon file, each as a PNG entry, which
Windows reads at every size since Vista.

usage: make-icon.py OUT.ico IN.png...
"""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit("not a PNG picture")
    return struct.unpack(">II", data[16:24])


def main():
    out, pictures = sys.argv[1], sys.argv[2:]
    images = []
    for path in pictures:
        with open(path, "rb") as f:
            data = f.read()
        width, height = png_size(data)
        if not (1 <= width <= 256 and 1 <= height <= 256):
            sys.exit(f"{path}: {width}x{height} does not fit an icon")
        images.append((width, height, data))
    offset = 6 + 16 * len(images)
    head = struct.pack("<HHH", 0, 1, len(images))
    body = b""
    for width, height, data in images:
        # 256 is written as 0: the field is one byte.
        head += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                            offset + len(body))
        body += data
    with open(out, "wb") as f:
        f.write(head + body)


if __name__ == "__main__":
    main()
