"""Tiny raster helpers for the Zorva pixel icons.

Pure Python (no imaging library needed): a canvas of RGBA pixels, a few
drawing primitives with integer pixel coordinates, and a PNG writer.
"""

import struct
import zlib

# The Zorva palette.
OUTLINE = (16, 16, 40)
NAVY = (0, 0, 128)
BLUE = (0, 0, 192)
LBLUE = (96, 128, 232)
PALEBLUE = (184, 200, 248)
TEAL = (0, 128, 128)
LTEAL = (64, 184, 184)
DTEAL = (0, 80, 88)
GREY = (224, 224, 224)
SILVER = (192, 192, 192)
MID = (144, 144, 144)
DARK = (88, 88, 96)
WHITE = (255, 255, 255)
GOLD = (224, 160, 0)
LGOLD = (248, 208, 96)
DGOLD = (160, 104, 0)
CREAM = (255, 244, 176)
RED = (200, 32, 32)
GREEN = (32, 168, 64)
BEIGE = (232, 220, 184)
DBEIGE = (176, 160, 120)
BLACK = (0, 0, 0)


class Canvas:
    def __init__(self, w, h, bg=None):
        self.w, self.h = w, h
        self.p = [[bg] * w for _ in range(h)]

    # -- primitives -------------------------------------------------------
    def px(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.p[y][x]
        return None

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.px(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def lines(self, pts, c, closed=False):
        seq = list(pts) + ([pts[0]] if closed else [])
        for a, b in zip(seq, seq[1:]):
            self.line(a[0], a[1], b[0], b[1], c)

    def poly(self, pts, c, outline=None):
        """Fill a polygon given by pixel coordinates (edges included)."""
        ys = [p[1] for p in pts]
        n = len(pts)
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            for x in range(self.w):
                if _inside(pts, n, x, y):
                    self.px(x, y, c)
        if outline is not None:
            self.lines(pts, outline, closed=True)
        else:
            self.lines(pts, c, closed=True)

    def ellipse(self, cx, cy, rx, ry, c, outline=None):
        inside = set()
        for y in range(self.h):
            for x in range(self.w):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    inside.add((x, y))
                    self.px(x, y, c)
        if outline is not None:
            for (x, y) in inside:
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if (nx, ny) not in inside:
                        self.px(x, y, outline)
                        break
        return inside

    def bevel(self, x0, y0, x1, y1, fill, hi, lo, outline=OUTLINE):
        """Raised box: dark outline, light top-left edge, shaded bottom-right."""
        self.rect(x0, y0, x1, y1, fill)
        if hi is not None:
            self.line(x0 + 1, y0 + 1, x1 - 1, y0 + 1, hi)
            self.line(x0 + 1, y0 + 1, x0 + 1, y1 - 1, hi)
        if lo is not None:
            self.line(x0 + 1, y1 - 1, x1 - 1, y1 - 1, lo)
            self.line(x1 - 1, y0 + 1, x1 - 1, y1 - 1, lo)
        if outline is not None:
            self.frame(x0, y0, x1, y1, outline)

    def grid(self, x0, y0, rows, colours):
        """Stamp a small hand-drawn pattern; '.' and ' ' are left alone."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in colours:
                    self.px(x0 + dx, y0 + dy, colours[ch])

    def auto_outline(self, c=OUTLINE):
        """Give every opaque shape a 1 px outline on its outside."""
        add = []
        for y in range(self.h):
            for x in range(self.w):
                if self.p[y][x] is None:
                    for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                        if self.get(nx, ny) is not None:
                            add.append((x, y))
                            break
        for x, y in add:
            self.p[y][x] = c

    def flatten(self, bg):
        for y in range(self.h):
            for x in range(self.w):
                if self.p[y][x] is None:
                    self.p[y][x] = bg

    # -- output -----------------------------------------------------------
    def scale2x(self):
        """Twice the size by Scale2x: no colour is added, so edges stay sharp,
        a mask colour stays exact, and the steps of a diagonal are halved."""
        out = Canvas(self.w * 2, self.h * 2)
        for y in range(self.h):
            for x in range(self.w):
                e = self.p[y][x]
                a = self.p[y - 1][x] if y > 0 else e
                d = self.p[y + 1][x] if y + 1 < self.h else e
                c = self.p[y][x - 1] if x > 0 else e
                b = self.p[y][x + 1] if x + 1 < self.w else e
                if a != d and c != b:
                    e0 = a if c == a else e
                    e1 = b if a == b else e
                    e2 = c if c == d else e
                    e3 = b if b == d else e
                else:
                    e0 = e1 = e2 = e3 = e
                out.p[2 * y][2 * x], out.p[2 * y][2 * x + 1] = e0, e1
                out.p[2 * y + 1][2 * x], out.p[2 * y + 1][2 * x + 1] = e2, e3
        return out

    def save(self, path, alpha=True):
        rows = bytearray()
        for row in self.p:
            rows.append(0)
            for c in row:
                if c is None:
                    rows.extend((0, 0, 0, 0) if alpha else (0, 0, 0))
                else:
                    rows.extend(c[:3])
                    if alpha:
                        rows.append(c[3] if len(c) > 3 else 255)
        def chunk(tag, data):
            body = tag + data
            return (struct.pack(">I", len(data)) + body
                    + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))
        ihdr = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", ihdr))
            f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
            f.write(chunk(b"IEND", b""))


def _inside(pts, n, x, y):
    # Points on an edge count as inside.
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
        if min(ax, bx) <= x <= max(ax, bx) and min(ay, by) <= y <= max(ay, by):
            if (bx - ax) * (y - ay) == (by - ay) * (x - ax):
                return True
    inside = False
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y):
            xc = xi + (y - yi) * (xj - xi) / (yj - yi)
            if x < xc:
                inside = not inside
        j = i
    return inside
