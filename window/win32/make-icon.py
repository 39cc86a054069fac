#!/usr/bin/env python3
"""Draws Kalmo's icon: a route from a start point to a flagged destination on a rounded square.

    make-icon.py [Kalmo.ico]           the Windows icon: sizes 16, 24, 32 and 48 stored as 32-bit bitmaps,
                                       256 as PNG, as Windows expects them
    make-icon.py --hicolor FOLDER      the Linux desktop's icons in FOLDER, laid out as the hicolor theme:
                                       the drawing as SVG (scalable/apps) and the same sizes as PNG files

Run it again after changing the drawing (for both); the builds only use the files it writes.
"""
import math
import os
import struct
import sys
import zlib

BACKGROUND = (0x1F, 0x5F, 0x8B)
ROUTE = (0xFF, 0xFF, 0xFF)
START = (0x9B, 0xE1, 0x5D)
FLAG = (0xE8, 0x3A, 0x3A)
POLE = (0x30, 0x30, 0x30)

# In units of the icon's side (0..1).
ROUTE_POINTS = [(0.22, 0.80), (0.42, 0.72), (0.32, 0.58), (0.54, 0.52), (0.58, 0.48)]
MARGIN, CORNER = 0.04, 0.18
LINE = 0.075
START_RADIUS = 0.09
POLE_HALF_WIDTH, POLE_HEIGHT = 0.025, 0.26
# The flag hangs from the top of the pole; its lower edge rises towards its tip.
FLAG_WIDTH, FLAG_HEIGHT, FLAG_RISE = 0.24, 0.15, 0.15

SIZES = (16, 24, 32, 48, 256)
# The name of the icon on Linux, as the desktop entry and the metadata give it.
ICON_NAME = "org.example.kalmo"


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin, 1.0 - margin
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return math.hypot(x - cx, y - cy) <= radius


def colour_at(x, y, size):
    """The colour (r, g, b, a) of one sample point, shapes painted back to front."""
    colour = None
    if inside_rounded_square(x, y, MARGIN, CORNER):
        colour = BACKGROUND
    line = max(LINE, 1.6 / size)
    if any(segment_distance(x, y, *a, *b) <= line / 2 for a, b in zip(ROUTE_POINTS, ROUTE_POINTS[1:])):
        colour = ROUTE
    sx, sy = ROUTE_POINTS[0]
    if math.hypot(x - sx, y - sy) <= START_RADIUS:
        colour = START
    px, py = ROUTE_POINTS[-1]
    top = py - POLE_HEIGHT
    if abs(x - px) <= max(POLE_HALF_WIDTH, 0.6 / size) and top <= y <= py:
        colour = POLE
    if px <= x <= px + FLAG_WIDTH and top <= y <= top + FLAG_HEIGHT - (x - px) * FLAG_RISE:
        colour = FLAG
    return (0, 0, 0, 0) if colour is None else (*colour, 255)


def render(size):
    """Rows of (r, g, b, a), top row first, each pixel averaged over 4 x 4 samples."""
    rows = []
    for j in range(size):
        row = []
        for i in range(size):
            total = [0, 0, 0, 0]
            for sj in range(4):
                for si in range(4):
                    r, g, b, a = colour_at((i + (si + 0.5) / 4) / size, (j + (sj + 0.5) / 4) / size, size)
                    total = [total[0] + r * a, total[1] + g * a, total[2] + b * a, total[3] + a]
            alpha = total[3]
            row.append((0, 0, 0, 0) if alpha == 0 else
                       (round(total[0] / alpha), round(total[1] / alpha), round(total[2] / alpha), round(alpha / 16)))
        rows.append(row)
    return rows


def bitmap(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(value for pixel in row for value in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    """The same shapes as colour_at, as an SVG drawing 100 units wide (the thin lines' minimum widths are for
    small bitmaps only)."""
    def number(value):
        return f"{value * 100:.2f}".rstrip("0").rstrip(".")

    def colour(rgb):
        return "#%02x%02x%02x" % rgb

    side = 1 - 2 * MARGIN
    route = " ".join(f"{number(x)},{number(y)}" for x, y in ROUTE_POINTS)
    sx, sy = ROUTE_POINTS[0]
    px, py = ROUTE_POINTS[-1]
    top = py - POLE_HEIGHT
    flag = [(px, top), (px + FLAG_WIDTH, top), (px + FLAG_WIDTH, top + FLAG_HEIGHT - FLAG_WIDTH * FLAG_RISE),
            (px, top + FLAG_HEIGHT)]
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 100 100">
  <title>Kalmo</title>
  <rect x="{number(MARGIN)}" y="{number(MARGIN)}" width="{number(side)}" height="{number(side)}" \
rx="{number(CORNER)}" fill="{colour(BACKGROUND)}"/>
  <polyline points="{route}" fill="none" stroke="{colour(ROUTE)}" stroke-width="{number(LINE)}" \
stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="{number(sx)}" cy="{number(sy)}" r="{number(START_RADIUS)}" fill="{colour(START)}"/>
  <rect x="{number(px - POLE_HALF_WIDTH)}" y="{number(top)}" width="{number(2 * POLE_HALF_WIDTH)}" \
height="{number(POLE_HEIGHT)}" fill="{colour(POLE)}"/>
  <polygon points="{" ".join(f"{number(x)},{number(y)}" for x, y in flag)}" fill="{colour(FLAG)}"/>
</svg>
"""


def write_hicolor(folder):
    scalable = os.path.join(folder, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, ICON_NAME + ".svg"), "w", encoding="utf-8", newline="\n") as out:
        out.write(svg())
    for size in SIZES:
        apps = os.path.join(folder, f"{size}x{size}", "apps")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, ICON_NAME + ".png"), "wb") as out:
            out.write(png(size, render(size)))


def write_ico(path):
    images = [(size, bitmap(size, render(size))) for size in SIZES[:-1]]
    images.append((256, png(256, render(256))))
    offset = 6 + 16 * len(images)
    directory = b""
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as out:
        out.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(data for _, data in images))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--hicolor":
        write_hicolor(sys.argv[2])
    else:
        write_ico(sys.argv[1] if len(sys.argv) > 1 else "Kalmo.ico")
