#!/usr/bin/env python3
# Draws the library's small bitmaps as 4-bit BMP files (the button colours of the standard
# 16-colour palette, which LR_LOADMAP3DCOLORS maps to the system's): the header arrows of an
# ascending and a descending sort. Run in this folder after changing a picture.
import struct

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
           (0, 255, 255), (255, 255, 255)]
FACE, SHADOW, HILITE = 7, 8, 15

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

def arrow(up):
    # 9 x 5: a triangle in the shadow colour, its lower edge in the highlight colour.
    rows = []
    for y in range(5):
        half = y if up else 4 - y
        row = [FACE] * 9
        for x in range(4 - half, 5 + half):
            row[x] = SHADOW
        rows.append(row)
    base = 4 if up else 0
    if up:
        rows[base] = [HILITE] * 9
    else:
        rows[4][4] = HILITE
    return rows

write_bmp("sort_up.bmp", arrow(True))
write_bmp("sort_down.bmp", arrow(False))
