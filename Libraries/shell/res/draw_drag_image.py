#!/usr/bin/env python3
# Draws the library's default drag picture (17 x 17, magenta where it is transparent): two
# sheets of paper, one behind the other. Run in this folder after changing the picture.
import struct

W = H = 17
MAGENTA, BLACK, WHITE, GREY = (255, 0, 255), (0, 0, 0), (255, 255, 255), (128, 128, 128)

def sheet(pixels, left, top, width, height):
    for y in range(top, top + height):
        for x in range(left, left + width):
            edge = x in (left, left + width - 1) or y in (top, top + height - 1)
            pixels[y][x] = BLACK if edge else WHITE
    for y in range(top + 3, top + height - 2, 2):  # lines of text
        for x in range(left + 2, left + width - 2):
            pixels[y][x] = GREY

rows = [[MAGENTA] * W for _ in range(H)]
sheet(rows, 5, 1, 10, 12)
sheet(rows, 2, 4, 10, 12)

stride = (W * 3 + 3) // 4 * 4
data = b""
for row in reversed(rows):  # bottom-up
    line = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in row)
    data += line + b"\0" * (stride - len(line))
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 0, 0, 0, 0)
header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
with open("drag_image.bmp", "wb") as f:
    f.write(header + info + data)
