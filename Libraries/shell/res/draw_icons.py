#!/usr/bin/env python3
# Draws the three icons of the file operations (copy, move, delete) as 32 x 32 icons with
# 32-bit colour: two sheets, a sheet with an arrow, a sheet with a red cross.
import struct

def sheet(px, x0, y0, w, h):
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            edge = x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1)
            px[y][x] = (0x40, 0x40, 0x40, 255) if edge else (0xFF, 0xFF, 0xFF, 255)
    for y in range(y0 + 4, y0 + h - 3, 3):
        for x in range(x0 + 3, x0 + w - 3):
            px[y][x] = (0xA0, 0xA0, 0xA0, 255)

def draw(kind):
    px = [[(0, 0, 0, 0)] * 32 for _ in range(32)]
    if kind == "copy":
        sheet(px, 3, 2, 16, 20)
        sheet(px, 12, 9, 16, 20)
    elif kind == "move":
        sheet(px, 3, 2, 18, 24)
        for x in range(12, 28):
            for dy in range(-1, 2):
                px[20 + dy][x] = (0x00, 0x80, 0x00, 255)
        for i in range(5):
            for dy in range(-i, i + 1):
                px[20 + dy][28 - i] = (0x00, 0x80, 0x00, 255)
    else:
        sheet(px, 5, 2, 18, 24)
        for i in range(14):
            for d in range(-1, 2):
                for (x, y) in ((14 + i, 14 + i + d), (27 - i, 14 + i + d)):
                    if 0 <= x < 32 and 0 <= y < 32:
                        px[y][x] = (0xD0, 0x10, 0x10, 255)
    return px

def ico(px):
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    andmask = b"\0" * (4 * 32)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = header + xor + andmask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, 1, 32, len(image), 22) + image

for kind in ("copy", "move", "delete"):
    open("fileop_%s.ico" % kind, "wb").write(ico(draw(kind)))
