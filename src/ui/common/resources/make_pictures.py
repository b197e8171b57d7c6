#!/usr/bin/env python3
"""Draws the progress window's picture and the program icon.

progress_folder.bmp: 445 x 183, 24 bits, a marble-textured file folder with a
dark outline on silver (192, 192, 192). Every pixel inside the outline differs
from silver, every pixel outside is silver, so the window shape taken from the
picture is exactly the outline below.

mimozabs_icon.png: 32 x 32, the folder in small, on a transparent background.

home_icon.png: 16 x 16, a small house for the progress window's home button.

Usage: make_pictures.py [OUTPUT_FOLDER]  (default: this script's folder)
Standard library only; the output is the same on every run.
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 445, 183
SILVER = (192, 192, 192)

# The folder's outline: (left, top, right, bottom), right and bottom exclusive.
OUTLINE = [
    (9, 2, 146, 3), (7, 3, 149, 4), (5, 4, 150, 5), (4, 5, 152, 6),
    (3, 6, 153, 7), (2, 7, 154, 8), (2, 8, 155, 9), (1, 9, 155, 10),
    (1, 10, 156, 12), (1, 12, 157, 15), (1, 15, 158, 18), (1, 18, 159, 21),
    (1, 21, 160, 24), (1, 24, 161, 27), (1, 27, 162, 30), (1, 30, 163, 31),
    (1, 31, 164, 32), (1, 32, 165, 33), (1, 33, 435, 34), (1, 34, 437, 35),
    (1, 35, 439, 36), (1, 36, 440, 37), (1, 37, 441, 38), (1, 38, 442, 40),
    (1, 40, 443, 43), (1, 43, 444, 173), (1, 173, 443, 175), (2, 175, 443, 176),
    (2, 176, 442, 177), (3, 177, 441, 178), (4, 178, 440, 179), (5, 179, 439, 180),
    (6, 180, 438, 181), (8, 181, 436, 182),
]


def lattice(ix, iy, seed):
    """A repeatable pseudo-random value in [0, 1) for a lattice point."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2246822519) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000)


def smooth_noise(x, y, seed):
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = lattice(ix, iy, seed)
    b = lattice(ix + 1, iy, seed)
    c = lattice(ix, iy + 1, seed)
    d = lattice(ix + 1, iy + 1, seed)
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy


def turbulence(x, y):
    total, scale = 0.0, 1.0
    for octave in range(4):
        total += abs(smooth_noise(x * scale / 70.0, y * scale / 70.0, octave) - 0.5) / scale
        scale *= 2.0
    return total


def marble(x, y):
    """Cream marble with grey-green veins."""
    t = x * 0.011 + y * 0.017 + 3.2 * turbulence(x, y)
    v = abs(math.sin(t * math.pi))
    vein = (1.0 - v) ** 4
    speck = smooth_noise(x / 9.0, y / 9.0, 9) * 12.0
    r = 238 - 46 * vein - speck
    g = 232 - 40 * vein - speck
    b = 218 - 30 * vein - speck * 0.6
    return clamp(r), clamp(g), clamp(b)


def clamp(value):
    return max(0, min(255, int(round(value))))


def inside_mask(outline, width, height):
    mask = [[False] * width for _ in range(height)]
    for left, top, right, bottom in outline:
        for y in range(top, bottom):
            row = mask[y]
            for x in range(left, right):
                row[x] = True
    return mask


def edge_distance(mask, x, y):
    """0 on the outline's edge pixel, 1 next to it, 2 further in."""
    height, width = len(mask), len(mask[0])
    for d in (1, 2):
        for dy in range(-d, d + 1):
            for dx in range(-d, d + 1):
                nx, ny = x + dx, y + dy
                if not (0 <= nx < width and 0 <= ny < height) or not mask[ny][nx]:
                    return d - 1
    return 2


def folder_pixels():
    mask = inside_mask(OUTLINE, WIDTH, HEIGHT)
    pixels = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            if not mask[y][x]:
                row.append(SILVER)
                continue
            d = edge_distance(mask, x, y)
            if d == 0:
                colour = (44, 38, 34)   # the dark outline
            elif d == 1:
                colour = (250, 247, 240)  # a light rim inside it
            else:
                colour = marble(x, y)
                # The tab's fold: a soft line where the tab meets the body.
                if y in (33, 34) and 166 <= x <= 434:
                    colour = tuple(clamp(c * 0.82) for c in colour)
            if colour == SILVER:
                colour = (193, 192, 191)
            row.append(colour)
        pixels.append(row)
    return pixels


def write_bmp24(path, pixels):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) // 4 * 4
    image = bytearray()
    for row in reversed(pixels):  # bottom row first
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        image += line
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + image)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png_rgba(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for rgba in row:
            raw += bytes(rgba)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def icon_pixels():
    size = 32
    outline = [(3, 5, 14, 8), (2, 8, 30, 27), (3, 27, 29, 28)]
    mask = inside_mask(outline, size, size)
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            if not mask[y][x]:
                row.append((0, 0, 0, 0))
            elif edge_distance(mask, x, y) == 0:
                row.append((44, 38, 34, 255))
            elif 12 <= y <= 23 and 8 <= x <= 24 and bs_glyph(x - 8, y - 12):
                row.append((0, 0, 128, 255))  # navy "BS"
            else:
                r, g, b = marble(x * 6, y * 6)
                row.append((r, g, b, 255))
        pixels.append(row)
    return pixels


BS = [
    "11110000111110",
    "10001001100000",
    "10001001000000",
    "11110000111100",
    "10001000000010",
    "10001000000010",
    "10001000000010",
    "11110001111100",
]


def bs_glyph(x, y):
    gy = y * len(BS) // 12
    gx = x * len(BS[0]) // 17
    return 0 <= gy < len(BS) and 0 <= gx < len(BS[0]) and BS[gy][gx] == "1"


HOUSE = [
    "................",
    ".......##.......",
    "......#oo#..##..",
    ".....#oooo#.##..",
    "....#oooooo###..",
    "...#oooooooo#...",
    "..#oooooooooo#..",
    ".##############.",
    "...#wwwwwwwww#..",
    "...#w##ww###w#..",
    "...#w##ww#b#w#..",
    "...#wwwww###w#..",
    "...#w##wwwwww#..",
    "...#w##wwwwww#..",
    "...###########..",
    "................",
]
HOUSE_COLOURS = {".": (0, 0, 0, 0), "#": (60, 40, 30, 255), "o": (190, 60, 40, 255),
                 "w": (245, 236, 214, 255), "b": (90, 140, 200, 255)}


def house_pixels():
    return [[HOUSE_COLOURS[c] for c in row] for row in HOUSE]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    write_bmp24(os.path.join(folder, "progress_folder.bmp"), folder_pixels())
    write_png_rgba(os.path.join(folder, "mimozabs_icon.png"), icon_pixels())
    write_png_rgba(os.path.join(folder, "home_icon.png"), house_pixels())


if __name__ == "__main__":
    main()
