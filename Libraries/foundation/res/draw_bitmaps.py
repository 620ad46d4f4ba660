#!/usr/bin/env python3
# Draws the library's small bitmaps as 4-bit BMP files (the button colours of the standard
# 16-colour palette, which LR_LOADMAP3DCOLORS maps to the system's): the header arrows of an
# ascending and a descending sort. Run in this folder after changing a picture.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts", "res"))
from bmp4 import write_bmp  # noqa: E402

FACE, SHADOW, HILITE = 7, 8, 15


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
