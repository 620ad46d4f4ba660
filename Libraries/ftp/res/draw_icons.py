#!/usr/bin/env python3
"""Draws connect.ico: a globe with a server cabinet in front (32x32 and 16x16, 32-bit)."""
import math
import struct


def pixels(size):
    s = size / 32.0
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    cx, cy, r = 13.5 * s, 13.5 * s, 12.5 * s
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= r:
                px[y][x] = (30, 60, 140, 255) if d > r - 1.2 else (70, 140, 220, 255)
    # Meridian and parallels.
    for y in range(size):
        for x in range(size):
            if px[y][x][3] and px[y][x] != (30, 60, 140, 255):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                if abs(dx) < 0.6 * s + 0.3 or abs(dy) < 0.6 * s + 0.3 or abs(abs(dy) - 6.5 * s) < 0.5:
                    px[y][x] = (200, 230, 255, 255)
    # The server in the lower right corner.
    x0, y0, x1, y1 = int(18 * s), int(14 * s), int(30 * s), int(31 * s)
    for y in range(y0, y1):
        for x in range(x0, x1):
            edge = x in (x0, x1 - 1) or y in (y0, y1 - 1)
            px[y][x] = (40, 40, 40, 255) if edge else (200, 200, 200, 255)
    for slot in (18, 22, 26):
        y = int(slot * s)
        for x in range(x0 + 2, x1 - 2):
            px[y][x] = (90, 90, 90, 255)
        px[y][x1 - 3] = (0, 200, 0, 255)
    return px


def entry(size):
    px = pixels(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(px):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if not a:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + colour + mask


def main():
    images = [entry(32), entry(16)]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip((32, 16), images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open("connect.ico", "wb") as out:
        out.write(data + b"".join(images))


if __name__ == "__main__":
    main()
