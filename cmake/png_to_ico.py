#!/usr/bin/env python3
"""Wraps a PNG picture into a Windows icon file (.ico) with one image, the PNG
stored as it is (Windows Vista and later read PNG-compressed icon images).

Usage: png_to_ico.py PICTURE.png ICON.ico
"""
import struct
import sys


def main() -> int:
    source, target = sys.argv[1], sys.argv[2]
    data = open(source, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        print(f"png_to_ico: {source} is no PNG picture", file=sys.stderr)
        return 1
    width, height = struct.unpack(">II", data[16:24])
    if not (0 < width <= 256 and 0 < height <= 256):
        print(f"png_to_ico: {source} is {width}x{height}; an icon is at most 256x256", file=sys.stderr)
        return 1
    header = struct.pack("<HHH", 0, 1, 1)  # reserved, type 1 (icon), one image
    # width and height (0 means 256), no palette, reserved, planes, bits per
    # pixel, size of the image data, its offset
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), 6 + 16)
    with open(target, "wb") as out:
        out.write(header + entry + data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
