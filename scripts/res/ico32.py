# Icon files of the resources: 32-bit colour images with their alpha, one entry a size, and an
# AND mask taken from the alpha. Imported by the draw_*.py scripts beside the resources.
import struct


def blank(size):
    """A size x size picture of transparent pixels (r, g, b, a), top row first."""
    return [[(0, 0, 0, 0)] * size for _ in range(size)]


def _entry(px):
    size = len(px)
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


def write_ico(name, pictures):
    """Writes square pictures (largest first) as the entries of one icon file."""
    images = [_entry(px) for px in pictures]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for px, image in zip(pictures, images):
        data += struct.pack("<BBBBHHII", len(px), len(px), 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(name, "wb") as out:
        out.write(data + b"".join(images))
