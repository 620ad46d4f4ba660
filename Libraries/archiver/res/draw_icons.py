#!/usr/bin/env python3
"""Draws several_items.ico: two sheets of paper, one behind the other (32x32 and 16x16)."""
import struct


def image(size):
    scale = size / 32.0
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def sheet(x0, y0, x1, y1, fill):
        for y in range(int(y0 * scale), int(y1 * scale)):
            for x in range(int(x0 * scale), int(x1 * scale)):
                edge = x in (int(x0 * scale), int(x1 * scale) - 1) or y in (int(y0 * scale), int(y1 * scale) - 1)
                px[y][x] = (64, 64, 64, 255) if edge else fill

    sheet(3, 2, 21, 26, (255, 236, 170, 255))
    sheet(11, 6, 29, 30, (255, 255, 255, 255))
    for line in range(4):
        y = int((13 + line * 4) * scale)
        for x in range(int(14 * scale), int(26 * scale)):
            px[y][x] = (40, 90, 170, 255)
    # BITMAPINFOHEADER with the doubled height, bottom-up BGRA rows, then the AND mask.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    return header + rows + b"\0" * (mask_row * size)


images = [image(32), image(16)]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in zip((32, 16), images):
    out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
with open("several_items.ico", "wb") as f:
    f.write(out)
