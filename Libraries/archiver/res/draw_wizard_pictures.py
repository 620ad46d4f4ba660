#!/usr/bin/env python3
# Draws the wizards' pictures, tool bar buttons and icon into this folder (run once; the
# results are kept in the repository).
import struct


def bmp24(path, width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    open(path, "wb").write(header + info + data)


def bmp8(path, width, height, palette, index):
    row = (width + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytes(index(x, y) for x in range(width))
        data += line + b"\0" * (row - len(line))
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette) + b"\0" * 4 * (256 - len(palette))
    offset = 54 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    open(path, "wb").write(header + info + table + data)


def picture(path, width, height, top, bottom, accent):
    # A vertical gradient of 64 steps with a stack of boxes (compress) or a disk (backup).
    palette = [tuple(int(top[c] + (bottom[c] - top[c]) * i / 63) for c in range(3)) for i in range(64)]
    palette += [accent, (255, 255, 255), (40, 40, 40)]
    ACCENT, WHITE, DARK = 64, 65, 66
    cx, cy = width // 2, height * 2 // 3

    def index(x, y):
        dx, dy = x - cx, y - cy
        s = width // 4
        if abs(dx) <= s and abs(dy) <= s:
            if abs(dx) == s or abs(dy) == s:
                return DARK
            return WHITE if (dy + s) % (s // 2 or 1) < 2 else ACCENT
        return min(63, y * 64 // height)

    bmp8(path, width, height, palette, index)


def bar(path, glyphs):
    grey = (192, 192, 192)

    def pixel(x, y):
        glyph = glyphs[x // 16]
        gx = x % 16
        return glyph(gx, y) or grey

    bmp24(path, 16 * len(glyphs), 15, pixel)


def plus(x, y):
    return (0, 128, 0) if (6 <= x <= 9 and 2 <= y <= 12) or (2 <= x <= 13 and 5 <= y <= 8) else None


def minus(x, y):
    return (192, 0, 0) if 2 <= x <= 13 and 6 <= y <= 8 else None


def folder(x, y):
    if 1 <= x <= 14 and 4 <= y <= 12:
        return (0, 0, 0) if x in (1, 14) or y in (4, 12) else (255, 220, 100)
    if 1 <= x <= 6 and 2 <= y <= 3:
        return (0, 0, 0)
    return None


def disk(x, y):
    if 1 <= x <= 14 and 1 <= y <= 13:
        if 4 <= x <= 11 and 1 <= y <= 5:
            return (230, 230, 230)
        return (0, 0, 128)
    return None


def page(x, y):
    if 3 <= x <= 12 and 1 <= y <= 13:
        if x in (3, 12) or y in (1, 13):
            return (0, 0, 0)
        return (0, 0, 0) if y % 3 == 0 and 5 <= x <= 10 else (255, 255, 255)
    return None


def icon(path):
    size = 32
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            inside = 4 <= x <= 27 and 6 <= y <= 27
            edge = inside and (x in (4, 27) or y in (6, 27))
            if not inside:
                pixels += bytes((0, 0, 0, 0))
            elif edge:
                pixels += bytes((40, 40, 40, 255))
            else:
                pixels += bytes((200, 120, 40, 255)) if (y // 4) % 2 else bytes((240, 220, 180, 255))
    mask = b"\0" * (size * 4)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + pixels + mask
    header = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22)
    open(path, "wb").write(header + image)


picture("wizard_compress96.bmp", 140, 228, (0, 40, 120), (140, 190, 240), (230, 160, 40))
picture("wizard_compress120.bmp", 175, 285, (0, 40, 120), (140, 190, 240), (230, 160, 40))
picture("wizard_backup96.bmp", 140, 228, (0, 90, 60), (160, 220, 180), (60, 80, 200))
picture("wizard_backup120.bmp", 175, 285, (0, 90, 60), (160, 220, 180), (60, 80, 200))
bar("wizard_file_bar.bmp", [plus, minus, folder, disk])
bar("wizard_text_bar.bmp", [folder, disk])
bar("wizard_set_bar.bmp", [page, folder])
bar("wizard_archive_bar.bmp", [disk])
icon("wizard.ico")
