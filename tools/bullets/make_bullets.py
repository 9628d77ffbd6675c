#!/usr/bin/env python3
"""Draws the four 16x16 bullet pictures and prints them as C++ Base64 constants.

Usage: make_bullets.py [folder]   (also writes the PNG files into folder when given)

The PNG encoder is written out by hand (zlib and struct only) so the colour type
is exactly what we ask for: grey+alpha for the black leaf, RGBA for the rest.
"""
import base64
import math
import os
import struct
import sys
import zlib

SIZE = 16
SAMPLES = 8  # supersampling per axis, for smooth edges


def png(rows, colour_type):
    """rows: list of byte strings (one per scanline, unfiltered)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    ihdr = struct.pack(">IIBBBBB", SIZE, SIZE, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


# Leaf: blade from the base B to the tip T (upper right), stem from S to B.
B = (4.6, 11.4)
T = (14.6, 1.4)
S = (1.2, 14.8)
AXIS = (T[0] - B[0], T[1] - B[1])
LENGTH = math.hypot(*AXIS)
DIR = (AXIS[0] / LENGTH, AXIS[1] / LENGTH)
HALF_WIDTH = 4.0


def leaf_sample(x, y):
    """Returns (inside, shade) where shade in [-1, 1] is darker (-) or lighter (+)."""
    rx, ry = x - B[0], y - B[1]
    u = (rx * DIR[0] + ry * DIR[1]) / LENGTH
    v = rx * DIR[1] - ry * DIR[0]  # signed distance across the axis
    if 0.0 <= u <= 1.0:
        # round near the base, pointed at the tip
        w = HALF_WIDTH * math.sin(math.pi * (u ** 0.75)) ** 0.8
        if abs(v) <= w:
            if abs(v) < 0.45 and u < 0.9:
                return True, 0.9  # midrib
            # the main tone, with the upper edge in shadow
            return True, (-0.3 if v > 0.5 * w else 0.0)
    if seg_dist(x, y, S[0], S[1], B[0] + DIR[0], B[1] + DIR[1]) <= 0.7:
        return True, -0.2
    return False, 0.0


def triangle_sample(x, y):
    ax, ay, bx, by, cx, cy = 4.0, 2.5, 4.0, 13.5, 13.0, 8.0

    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    inside = side(ax, ay, cx, cy) >= 0 and side(cx, cy, bx, by) >= 0 and side(bx, by, ax, ay) >= 0
    # the main tone, with the lower edge in shadow
    return inside, 0.0 if y < 10.5 else -0.3


def render(sampler, base, light, dark):
    """Returns RGBA pixels as a list of rows of (r, g, b, a)."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            hits = 0
            acc = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    inside, shade = sampler(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                    if inside:
                        hits += 1
                        target = light if shade > 0 else dark
                        t = abs(shade)
                        for i in range(3):
                            acc[i] += base[i] + (target[i] - base[i]) * t
            if hits:
                row.append(tuple(round(c / hits) for c in acc) + (round(255 * hits / SAMPLES ** 2),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def rgba_png(pixels):
    return png([bytes(c for p in row for c in p) for row in pixels], 6)


def grey_alpha_png(pixels):
    return png([bytes(c for p in row for c in (p[0], p[3])) for row in pixels], 4)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else None
    images = [
        ("kBulletBlackImage", "bullet_black",
         grey_alpha_png(render(leaf_sample, (38, 38, 38), (120, 120, 120), (8, 8, 8)))),
        ("kBulletGreenImage", "bullet_green",
         rgba_png(render(leaf_sample, (90, 175, 84), (190, 232, 180), (46, 112, 42)))),
        ("kBulletRedImage", "bullet_red",
         rgba_png(render(leaf_sample, (255, 42, 33), (255, 170, 160), (170, 18, 12)))),
        ("kBulletInnerImage", "bullet_inner",
         rgba_png(render(triangle_sample, (124, 124, 124), (168, 168, 168), (84, 84, 84)))),
    ]
    for name, file_name, data in images:
        if out:
            os.makedirs(out, exist_ok=True)
            with open(os.path.join(out, file_name + ".png"), "wb") as f:
                f.write(data)
        text = base64.b64encode(data).decode("ascii")
        print("// %s, %d Base64 characters" % (file_name, len(text)))
        print("const char *const %s =" % name)
        for i in range(0, len(text), 96):
            print('    "%s"' % text[i:i + 96])
        print("    ;")


if __name__ == "__main__":
    main()
