#!/usr/bin/env python3
# Draws the folder menus' images as one 4-bit BMP strip of 16 x 16 pictures on the mask
# colour magenta: 0 a folder, 1 an Internet shortcut, 2 a folder of all users. Run in this
# folder after changing a picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "res"))
from bmp4 import write_bmp  # noqa: E402

MASK, BLACK, DARK_YELLOW, YELLOW, BLUE, CYAN, WHITE, GREEN = 13, 0, 3, 11, 12, 14, 15, 2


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
