#!/usr/bin/env python3
# Draws the folder menus' images as one 4-bit BMP strip of 16 x 16 pictures on the mask
# colour magenta: 0 a folder, 1 an Internet shortcut, 2 a folder of all users. Run in this
# folder after changing a picture.
import struct

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
           (0, 255, 255), (255, 255, 255)]
MASK, BLACK, DARK_YELLOW, YELLOW, BLUE, CYAN, WHITE, GREEN = 13, 0, 3, 11, 12, 14, 15, 2


def write_bmp(name, rows):
    height, width = len(rows), len(rows[0])
    stride = ((width * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = bytearray(stride)
        for x, v in enumerate(row):
            line[x // 2] |= v << (4 if x % 2 == 0 else 0)
        pixels += bytes(line)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(name, "wb") as f:
        f.write(header + info + palette + pixels)


def folder():
    p = [[MASK] * 16 for _ in range(16)]
    for x in range(1, 7):
        p[3][x] = BLACK
    for y in range(4, 14):
        for x in range(1, 15):
            edge = y in (4, 13) or x in (1, 14)
            p[y][x] = BLACK if edge else (YELLOW if y > 5 else DARK_YELLOW)
    return p


def shortcut():
    p = [[MASK] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 49:
                p[y][x] = BLACK if d > 36 else (GREEN if (x + y) % 5 < 2 else CYAN)
    for x in range(2, 14):
        p[7][x] = BLUE
    return p


def shared_folder():
    p = folder()
    for y in range(9, 15):
        for x in range(9, 15):
            p[y][x] = BLUE if y in (9, 14) or x in (9, 14) else WHITE
    return p


strip = [a + b + c for a, b, c in zip(folder(), shortcut(), shared_folder())]
write_bmp("menu_images.bmp", strip)
