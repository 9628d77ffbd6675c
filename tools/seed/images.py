"""The small pictures that topic bodies put at the start of paragraphs.

Drawn here rather than taken from an icon set so that their licence is the
project's own. 40 x 40 pixels: the reader shows them at 20 x 20, so they stay
sharp on high-density screens.
"""
import math
import struct
import zlib

SIZE = 40
SUB = 4   # samples per pixel and axis


def png(width, height, rgba_rows):
    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(row) for row in rgba_rows)
    return (b'\x89PNG\r\n\x1a\n'
            + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))


def render(paint):
    """paint(x, y) -> (r, g, b) or None at a point in 0..1 coordinates."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / SIZE
                    y = (py + (sy + 0.5) / SUB) / SIZE
                    c = paint(x, y)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits:
                row += [round(acc[i] / hits) for i in range(3)] + [round(255 * hits / SUB ** 2)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return png(SIZE, SIZE, rows)


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def dist_segment(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def leaf(x, y):
    # a pointed blade from lower left to upper right, with a short stem
    cx, cy = 0.56, 0.44
    v = ((x - cx) - (y - cy)) / math.sqrt(2)     # along the blade
    u = ((x - cx) + (y - cy)) / math.sqrt(2)     # across it
    half = 0.44
    if abs(v) < half and abs(u) <= 0.21 * (1 - (v / half) ** 2):
        if abs(u) < 0.02 and v < half * 0.8:
            return (40, 110, 40)                  # midrib
        return (90, 175, 84) if u < 0 else (70, 150, 66)
    if dist_segment(x, y, (0.1, 0.9), (0.27, 0.73)) < 0.035:
        return (60, 120, 50)
    return None


def flask(x, y):
    body = [(0.40, 0.08), (0.60, 0.08), (0.60, 0.38), (0.86, 0.88), (0.14, 0.88), (0.40, 0.38)]
    if in_polygon(x, y, body):
        inner = [(0.43, 0.11), (0.57, 0.11), (0.57, 0.39), (0.81, 0.85), (0.19, 0.85), (0.43, 0.39)]
        if in_polygon(x, y, inner):
            return (60, 140, 220) if y > 0.55 else (235, 242, 250)
        return (50, 70, 100)
    return None


def body(x, y):
    colour = (200, 70, 60)
    if math.hypot(x - 0.5, y - 0.2) < 0.13:
        return colour
    torso = [(0.3, 0.38), (0.7, 0.38), (0.66, 0.7), (0.34, 0.7)]
    if in_polygon(x, y, torso):
        return colour
    for a, b in (((0.31, 0.42), (0.16, 0.66)), ((0.69, 0.42), (0.84, 0.66)),
                 ((0.42, 0.68), (0.38, 0.94)), ((0.58, 0.68), (0.62, 0.94))):
        if dist_segment(x, y, a, b) < 0.065:
            return colour
    return None


def pathway(x, y):
    colour = (120, 80, 170)
    r = math.hypot(x - 0.5, y - 0.5)
    ang = math.atan2(y - 0.5, x - 0.5)
    if 0.26 < r < 0.38 and not (-0.35 < ang < 0.25):
        return colour
    head = [(0.95, 0.42), (0.70, 0.42), (0.83, 0.62)]
    if in_polygon(x, y, head):
        return colour
    if math.hypot(x - 0.5, y - 0.5) < 0.09:
        return (240, 170, 40)
    return None


def warning(x, y):
    outer = [(0.5, 0.06), (0.96, 0.9), (0.04, 0.9)]
    if not in_polygon(x, y, outer):
        return None
    inner = [(0.5, 0.16), (0.87, 0.84), (0.13, 0.84)]
    if not in_polygon(x, y, inner):
        return (40, 40, 40)
    if (abs(x - 0.5) < 0.05 and 0.34 < y < 0.64) or math.hypot(x - 0.5, y - 0.74) < 0.05:
        return (40, 40, 40)
    return (250, 200, 40)


PICTURES = {
    'leaf.png': leaf,
    'flask.png': flask,
    'body.png': body,
    'pathway.png': pathway,
    'Warning sign.png': warning,
}


def write_all(folder):
    import os
    os.makedirs(folder, exist_ok=True)
    for name, paint in PICTURES.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(render(paint))
