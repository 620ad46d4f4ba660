#!/usr/bin/env python3
"""Draws the encryption part's two dialog icons (32x32 and 16x16):
vlr_encrypt.ico, a sheet of paper with a padlock in front, and
vlr_sfx.ico, a program window with a padlock and an arrow leaving it (a self-extracting archive)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "res"))
from ico32 import blank, write_ico  # noqa: E402

OUTLINE = (48, 48, 48, 255)
PAPER = (255, 255, 255, 255)
LINES = (150, 150, 150, 255)
GOLD = (230, 180, 30, 255)
GOLD_DARK = (150, 105, 10, 255)
STEEL = (120, 120, 130, 255)
CAPTION = (20, 60, 160, 255)
FACE = (212, 208, 200, 255)
ARROW = (20, 150, 40, 255)


def box(px, s, x0, y0, x1, y1, fill, edge=OUTLINE):
    """A filled rectangle of the 32-unit grid with a one-pixel edge."""
    a, b, c, d = int(x0 * s), int(y0 * s), int(round(x1 * s)), int(round(y1 * s))
    for y in range(b, d):
        for x in range(a, c):
            px[y][x] = edge if x in (a, c - 1) or y in (b, d - 1) else fill


def padlock(px, s, x0, y0):
    """A padlock of 14 x 16 units whose top left corner is at (x0, y0)."""
    # The shackle: a half ring above the body.
    cx, cy = (x0 + 7) * s, (y0 + 7) * s
    outer, inner = 5.5 * s, 5.5 * s - max(1.6, 2.2 * s)
    for y in range(len(px)):
        for x in range(len(px)):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if dy <= 0 and inner <= d <= outer:
                px[y][x] = STEEL
            elif dy > 0 and y < (y0 + 8) * s and inner <= abs(dx) <= outer:
                px[y][x] = STEEL
    box(px, s, x0, y0 + 7, x0 + 14, y0 + 16, GOLD, GOLD_DARK)
    # The keyhole.
    kx, ky = int((x0 + 7) * s), int((y0 + 10.5) * s)
    px[ky][kx] = OUTLINE
    px[ky][kx - 1] = OUTLINE
    if s > 0.75:
        for y in range(ky, ky + 3):
            px[y][kx] = OUTLINE
            px[y][kx - 1] = OUTLINE


def encrypt(size):
    s = size / 32.0
    px = blank(size)
    box(px, s, 3, 1, 23, 28, PAPER)
    for line in range(5):
        y = int((6 + line * 4) * s)
        for x in range(int(6 * s), int(20 * s)):
            px[y][x] = LINES
    padlock(px, s, 16, 14)
    return px


def sfx(size):
    s = size / 32.0
    px = blank(size)
    box(px, s, 1, 3, 25, 27, FACE)
    box(px, s, 1, 3, 25, 8, CAPTION)
    padlock(px, s, 6, 9)
    # An arrow from the window to the right.
    mid = int(23 * s)
    for x in range(int(20 * s), int(27 * s)):
        for dy in (-1, 0, 1):
            px[mid + dy][x] = ARROW
    for i in range(int(5 * s) + 1):
        for dy in range(-i, i + 1):
            x = int(31 * s) - 1 - i
            if 0 <= mid + dy < size:
                px[mid + dy][x] = ARROW
    return px


if __name__ == "__main__":
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    write_ico("vlr_encrypt.ico", [encrypt(32), encrypt(16)])
    write_ico("vlr_sfx.ico", [sfx(32), sfx(16)])
