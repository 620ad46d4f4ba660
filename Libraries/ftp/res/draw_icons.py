#!/usr/bin/env python3
"""Draws connect.ico: a globe with a server cabinet in front (32x32 and 16x16, 32-bit)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "res"))
from ico32 import blank, write_ico  # noqa: E402


def pixels(size):
    s = size / 32.0
    px = blank(size)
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


def main():
    write_ico("connect.ico", [pixels(32), pixels(16)])


if __name__ == "__main__":
    main()
