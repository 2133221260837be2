#!/usr/bin/env python3
"""Rebuild every PNG picture of the Zorva suite.

    python3 assets/tools/make_pngs.py

Small icons are drawn pixel by pixel (pixels.py, no libraries needed).
The larger pictures that carry lettering (splash screens, window
backgrounds, the computer picture) are drawn with ImageMagick's
`convert` (or `magick`) and its DejaVu / Liberation fonts.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pixels import *  # noqa: E402,F401,F403

ASSETS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAGENTA = (255, 0, 255)

# Note: on works.png and trash.png pure navy (0,0,128) is the "see-through"
# colour, so those two drawings use BLUE / DARKBLUE but never NAVY.
DARKBLUE = (16, 16, 96)


def out(sub, name):
    d = os.path.join(ASSETS, sub)
    os.makedirs(d, exist_ok=True)
    return os.path.join(d, name)


# ---------------------------------------------------------------- pointer --
def pointer():
    c = Canvas(32, 32)
    head = [
        "K",
        "KK",
        "KWK",
        "KWWK",
        "KWWWK",
        "KWWWWK",
        "KWWWWWK",
        "KWWWWWWK",
        "KWWWWWWWK",
        "KWWWWWWWWK",
        "KWWWWWWWWbK",
        "KWWWWWbbbbbK",
        "KWWWWbKKKKKK",
        "KWWWbK",
        "KWWbK",
        "KWbK",
        "KbK",
        "KK",
        "K",
    ]
    zed = [
        "KKKKKKK",
        "KaaaaaK",
        "KKKKAAK",
        "...KAAK",
        "..KAAK",
        ".KAAK",
        "KAAKKKK",
        "KAAAAAK",
        "KKKKKKK",
    ]
    col = {"K": OUTLINE, "W": WHITE, "b": LBLUE, "A": GOLD, "a": LGOLD}
    c.grid(6, 7, head, col)      # the tip, (6,7), is the hot spot
    c.grid(12, 20, zed, col)
    return c


# ------------------------------------------------------------ shared bits --
def folder(c, x=2, y=6, w=28, h=21, front=GOLD, hi=LGOLD, lo=DGOLD):
    """A manila folder, top-left at (x,y), outline included."""
    x1, y1 = x + w - 1, y + h - 1
    # tab and back wall
    c.rect(x, y, x + 10, y + 3, lo)
    c.frame(x, y, x + 10, y + 3, OUTLINE)
    c.rect(x, y + 3, x1 - 1, y1, lo)
    c.frame(x, y + 3, x1 - 1, y1, OUTLINE)
    # front flap, leaning forward
    fy = y + 7
    c.poly([(x, y1), (x + 2, fy), (x1, fy), (x1 - 2, y1)], front, OUTLINE)
    c.line(x + 3, fy + 1, x1 - 1, fy + 1, hi)
    c.line(x + 2, fy + 2, x + 1, y1 - 1, hi)


def page(c, x0, y0, x1, y1, lines=True, fold=4, line_col=LBLUE, fill=WHITE):
    """A sheet of paper with a dog-ear at the top right."""
    c.poly([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], fill, OUTLINE)
    c.poly([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], SILVER, OUTLINE)
    if lines:
        for ly in range(y0 + fold + 2, y1 - 1, 2):
            right = x1 - 2 if (ly // 2) % 3 else x1 - 5
            c.line(x0 + 2, ly, right, ly, line_col)


def pencil(c, x, y, length=12, body=GOLD):
    """A pencil lying diagonally, point at bottom-left (x,y)."""
    # point
    c.px(x, y, OUTLINE)
    c.px(x + 1, y - 1, BEIGE)
    c.px(x + 1, y, OUTLINE)
    c.px(x, y - 1, OUTLINE)
    c.px(x + 2, y - 1, OUTLINE)
    c.px(x + 1, y - 2, OUTLINE)
    c.px(x + 2, y - 2, BEIGE)
    for i in range(2, length):
        cx, cy = x + i, y - i
        c.px(cx, cy - 1, OUTLINE)
        c.px(cx + 1, cy - 1, body if i < length - 2 else RED)
        c.px(cx, cy, body if i < length - 2 else RED)
        c.px(cx + 1, cy + 1, OUTLINE)
        c.px(cx + 2, cy, OUTLINE)
    # highlight stripe along the body
    for i in range(3, length - 2):
        c.px(x + i, y - i - 1 + 1, LGOLD if body == GOLD else WHITE)


def works_set(c):
    """Folder with documents: the Zorva Works document set."""
    # two sheets standing in the folder
    page(c, 9, 2, 25, 20, fold=4)
    page(c, 5, 5, 20, 20, fold=0, line_col=LTEAL)
    folder(c, 2, 9, 28, 19)
    # small blue emblem on the flap
    c.bevel(21, 20, 26, 24, BLUE, LBLUE, DARKBLUE)


# ----------------------------------------------------------------- shell --
def hd_icon():
    c = Canvas(32, 32, GREY)
    # top face
    c.poly([(2, 13), (7, 8), (29, 8), (26, 13)], WHITE, OUTLINE)
    # right side
    c.poly([(26, 13), (29, 8), (29, 20), (26, 25)], MID, OUTLINE)
    # front
    c.bevel(2, 13, 26, 25, SILVER, WHITE, MID)
    c.rect(4, 16, 15, 18, TEAL)           # drive label
    c.line(4, 16, 15, 16, LTEAL)
    c.line(4, 21, 17, 21, MID)            # slot
    c.line(4, 22, 17, 22, WHITE)
    c.rect(21, 20, 23, 21, GREEN)         # activity light
    c.px(21, 20, (160, 240, 160))
    # a small gold badge
    c.bevel(19, 15, 24, 18, GOLD, LGOLD, DGOLD)
    c.line(4, 31, 28, 31, GREY)
    return c


def works_icon(bg):
    c = Canvas(32, 32)
    works_set(c)
    if bg is not None:
        c.flatten(bg)
    return c


def trash_icon(bg):
    c = Canvas(32, 32)
    # lid and handle
    c.bevel(12, 3, 19, 6, SILVER, WHITE, MID)
    c.bevel(5, 6, 26, 9, SILVER, WHITE, MID)
    # body: a slightly narrowing bin
    c.poly([(7, 10), (24, 10), (22, 29), (9, 29)], GREY, OUTLINE)
    c.line(8, 11, 10, 28, WHITE)
    for x in (11, 14, 17, 20):
        c.line(x, 12, x, 27, MID)
        c.line(x + 1, 12, x + 1, 27, WHITE)
    c.line(22, 12, 21, 28, MID)
    # recycle band
    c.rect(9, 16, 22, 20, TEAL)
    c.line(9, 16, 22, 16, LTEAL)
    c.poly([(13, 19), (15, 17), (17, 19)], WHITE)
    c.line(15, 19, 18, 19, WHITE)
    c.lines([(7, 10), (24, 10), (22, 29), (9, 29)], OUTLINE, closed=True)
    if bg is not None:
        c.flatten(bg)
    return c


def apps_icon():
    c = Canvas(32, 32)
    folder(c, 2, 5, 28, 22)
    # a tiny application window on the flap
    c.rect(9, 15, 22, 24, WHITE)
    c.rect(9, 15, 22, 17, BLUE)
    c.frame(9, 15, 22, 24, OUTLINE)
    c.px(20, 16, WHITE)
    c.rect(11, 19, 14, 22, TEAL)
    c.rect(16, 19, 20, 20, LGOLD)
    c.rect(16, 22, 20, 22, SILVER)
    return c


def gear(c, cx, cy, body=SILVER):
    pts = []
    import math
    for i in range(16):
        a = i * math.pi / 8
        r = 6.4 if i % 2 == 0 else 4.6
        pts.append((round(cx + r * math.cos(a + 0.2)), round(cy + r * math.sin(a + 0.2))))
    c.poly(pts, body, OUTLINE)
    c.ellipse(cx, cy, 4.2, 4.2, body)
    c.ellipse(cx, cy, 1.6, 1.6, DARK)
    c.line(cx - 3, cy - 2, cx - 2, cy - 3, WHITE)


def sysfolder_icon():
    c = Canvas(32, 32)
    folder(c, 2, 5, 28, 22)
    gear(c, 16, 20)
    return c


def notepad_icon():
    c = Canvas(32, 32)
    c.bevel(6, 5, 26, 29, CREAM, WHITE, LGOLD)
    for ly in range(11, 28, 3):
        c.line(8, ly, 24, ly, LBLUE)
    c.line(10, 7, 10, 28, (232, 120, 120))     # margin line
    # spiral binding
    c.rect(6, 5, 26, 7, BLUE)
    c.frame(6, 5, 26, 7, OUTLINE)
    for x in range(8, 26, 3):
        c.px(x, 3, OUTLINE)
        c.px(x, 4, SILVER)
        c.px(x + 1, 3, OUTLINE)
        c.px(x + 1, 4, WHITE)
        c.px(x, 5, SILVER)
    return c


def draw_icon():
    c = Canvas(32, 32)
    c.bevel(3, 3, 16, 16, BLUE, LBLUE, DARKBLUE)
    c.ellipse(19, 12, 8, 8, GOLD, OUTLINE)
    c.line(14, 7, 17, 5, LGOLD)
    c.poly([(6, 28), (16, 13), (26, 28)], TEAL, OUTLINE)
    c.line(16, 15, 8, 27, LTEAL)
    return c


def cmd_icon():
    c = Canvas(32, 32)
    c.bevel(2, 4, 29, 27, SILVER, WHITE, MID)
    c.rect(4, 6, 27, 9, NAVY)
    c.rect(24, 7, 26, 8, SILVER)
    c.rect(4, 11, 27, 25, BLACK)
    prompt = [
        "X....",
        ".X...",
        "..X..",
        ".X...",
        "X....",
    ]
    c.grid(6, 13, prompt, {"X": SILVER})
    c.rect(12, 17, 15, 17, WHITE)
    c.line(6, 21, 13, 21, (96, 96, 96))
    c.line(6, 23, 10, 23, (96, 96, 96))
    return c


def profiler_icon():
    c = Canvas(32, 32)
    # a processor chip with pins on every side
    for i in range(5):
        p = 7 + 4 * i
        c.rect(p, 2, p + 1, 4, SILVER)
        c.rect(p, 24, p + 1, 26, SILVER)
        c.rect(2, p - 2, 4, p - 1, SILVER)
        c.rect(24, p - 2, 26, p - 1, SILVER)
    c.auto_outline()
    c.bevel(4, 4, 24, 24, DARK, MID, OUTLINE)
    c.bevel(7, 7, 15, 12, TEAL, LTEAL, DTEAL)
    c.px(22, 6, SILVER)
    # magnifying glass
    c.ellipse(20.5, 19.5, 6, 6, PALEBLUE, OUTLINE)
    c.ellipse(20.5, 19.5, 4.5, 4.5, PALEBLUE, LBLUE)
    c.line(17, 18, 18, 16, WHITE)
    c.line(18, 16, 20, 15, WHITE)
    for i in range(4):
        c.rect(25 + i, 24 + i, 26 + i, 25 + i, GOLD)
    c.line(25, 26, 28, 29, DGOLD)
    c.lines([(25, 23), (30, 28), (29, 30), (24, 25)], OUTLINE)
    return c


def printer_icon():
    c = Canvas(32, 32)
    page(c, 8, 2, 23, 14, fold=3)
    c.bevel(2, 12, 29, 23, SILVER, WHITE, MID)
    c.rect(4, 14, 27, 14, WHITE)
    c.rect(24, 15, 26, 16, GREEN)
    c.line(6, 19, 25, 19, OUTLINE)
    c.line(6, 20, 25, 20, DARK)
    # paper coming out of the front
    c.poly([(7, 20), (24, 20), (26, 29), (5, 29)], WHITE, OUTLINE)
    c.line(9, 24, 22, 24, LBLUE)
    c.line(9, 26, 18, 26, LBLUE)
    c.rect(4, 15, 10, 16, TEAL)
    return c


def sysinfo_icon():
    """A monitor showing the Zorva tile, on its stand (48 x 40)."""
    c = Canvas(48, 40)
    c.bevel(4, 1, 43, 30, SILVER, WHITE, MID)
    c.rect(7, 4, 40, 26, OUTLINE)
    c.rect(8, 5, 39, 25, (16, 16, 176))
    z = [(16, 8), (31, 8), (31, 11), (21, 20), (31, 20), (31, 23), (16, 23), (16, 20), (26, 11), (16, 11)]
    c.poly(z, GOLD, OUTLINE)
    c.line(17, 9, 30, 9, LGOLD)
    c.px(38, 28, GREEN)
    c.poly([(18, 31), (29, 31), (31, 35), (16, 35)], MID, OUTLINE)
    c.bevel(10, 35, 37, 38, SILVER, WHITE, MID)
    return c


def disk_usage_icon():
    """A disk's used and free room as a pie (32 x 32)."""
    import math
    c = Canvas(32, 32)
    disk = c.ellipse(15.5, 15.5, 13.5, 13.5, PALEBLUE, OUTLINE)
    for (x, y) in disk:
        a = math.degrees(math.atan2(y - 15.5, x - 15.5)) % 360
        r = math.hypot(x - 15.5, y - 15.5)
        if 200 <= a <= 330 and r < 12.6:
            c.px(x, y, LBLUE)
        elif (a < 200 or a > 330) and r < 12.6:
            c.px(x, y, BLUE)
    for r10 in range(0, 126):
        r = r10 / 10
        for a in (200, 330):
            c.px(round(15.5 + r * math.cos(math.radians(a))), round(15.5 + r * math.sin(math.radians(a))), OUTLINE)
    c.px(10, 8, WHITE)
    c.px(9, 9, WHITE)
    return c


def notejot_icon():
    c = Canvas(32, 32)
    c.poly([(4, 5), (27, 5), (27, 22), (21, 28), (4, 28)], CREAM, OUTLINE)
    c.poly([(21, 22), (27, 22), (21, 28)], LGOLD, OUTLINE)
    c.line(5, 6, 26, 6, WHITE)
    c.line(5, 6, 5, 27, WHITE)
    for ly in (11, 14, 17, 20, 23):
        c.line(7, ly, 24 if ly < 20 else 19, ly, LBLUE)
    # a push pin
    c.ellipse(16, 5, 3, 3, RED, OUTLINE)
    c.px(15, 4, (255, 160, 160))
    return c


def shutdown_icon():
    c = Canvas(32, 32)
    c.ellipse(15.5, 16.5, 13, 13, BLUE, OUTLINE)
    c.ellipse(14.5, 15.5, 10.5, 10.5, (40, 40, 216))
    # power symbol: open ring plus bar
    import math
    for a10 in range(0, 3600, 10):
        a = math.radians(a10 / 10)
        if -40 < (a10 / 10) - 270 < 40:
            continue
        for r in (6.3, 7.0):
            c.px(round(15.5 + r * math.cos(a)), round(17 + r * math.sin(a)), WHITE)
    c.rect(15, 7, 16, 17, WHITE)
    c.line(7, 10, 9, 8, PALEBLUE)
    # question badge
    c.ellipse(26, 6, 5.5, 5.5, GOLD, OUTLINE)
    q = [
        ".XXX.",
        "X...X",
        "...X.",
        "..X..",
        ".....",
        "..X..",
    ]
    c.grid(24, 3, q, {"X": OUTLINE})
    return c


# ------------------------------------------------------------- dialboard --
def exchange_icon():
    c = Canvas(32, 32, SILVER)
    page(c, 2, 3, 13, 17, fold=3)
    page(c, 18, 14, 29, 28, fold=3, line_col=LTEAL)
    # arrow to the right (top) and to the left (bottom)
    c.poly([(15, 5), (24, 5), (24, 2), (29, 7), (24, 12), (24, 9), (15, 9)], TEAL, OUTLINE)
    c.line(16, 6, 23, 6, LTEAL)
    c.poly([(16, 19), (7, 19), (7, 16), (2, 21), (7, 26), (7, 23), (16, 23)], GOLD, OUTLINE)
    c.line(8, 20, 15, 20, LGOLD)
    return c


# -------------------------------------------------------------- deskwork --
def word_icon():
    c = Canvas(32, 32)
    page(c, 4, 2, 22, 28, fold=5)
    # a heading bar
    c.rect(6, 9, 15, 10, BLUE)
    # fountain pen, nib at the bottom left
    import math
    for i in range(16):
        x, y = 12 + i, 26 - i
        c.px(x, y - 1, OUTLINE)
        c.px(x, y, BLUE if i > 5 else SILVER)
        c.px(x + 1, y, BLUE if i > 5 else SILVER)
        c.px(x + 1, y + 1, OUTLINE)
        c.px(x + 2, y, OUTLINE)
        if i == 0:
            c.px(x, y + 1, OUTLINE)
    for i in range(7, 15):
        c.px(12 + i, 26 - i, LBLUE)
    c.px(13, 26, GOLD)
    c.px(14, 25, GOLD)
    c.rect(18, 20, 19, 20, GOLD)
    return c


def sketch_icon():
    c = Canvas(32, 32)
    c.bevel(2, 4, 25, 27, WHITE, None, SILVER)
    # a wavy teal stroke and a blue circle
    import math
    for x in range(5, 22):
        y = round(19 + 3 * math.sin((x - 5) / 2.6))
        c.rect(x, y, x, y + 1, TEAL)
    c.ellipse(10, 11, 3.5, 3.5, GOLD, OUTLINE)
    c.frame(14, 7, 20, 13, BLUE)
    c.frame(15, 8, 19, 12, BLUE)
    pencil(c, 16, 29, 14, GOLD)
    return c


# ------------------------------------------------------------ launcher --
def rocket(c, ox, oy, s):
    """A small rocket; s=1 for the 24 px grid, fills 20x22 at (ox,oy)."""
    body = [
        "........KK........",
        ".......KWWK.......",
        "......KWWbbK......",
        "......KWWbbK......",
        ".....KWWWbbbK.....",
        ".....KWKKKbbK.....",
        ".....KWKTTKbK.....",
        ".....KWKTTKbK.....",
        ".....KWWKKbbK.....",
        ".....KWWWbbbK.....",
        "....KKWWWbbbKK....",
        "...KRKWWWbbbKRK...",
        "..KRRKWWWbbbKRRK..",
        "..KRRKKKKKKKKRRK..",
        "..KKKK.KAAK.KKKK..",
        ".......KAYAK......",
        "........KAK.......",
        "........KK........",
    ]
    col = {"K": OUTLINE, "W": WHITE, "b": SILVER, "T": TEAL, "R": RED,
           "A": GOLD, "Y": LGOLD}
    c.grid(ox, oy, body, col)


def launch_logo():
    c = Canvas(32, 32)
    c.bevel(1, 1, 30, 30, BLUE, LBLUE, NAVY)
    c.rect(3, 3, 28, 28, (24, 24, 168))
    for (x, y) in ((5, 6), (24, 5), (26, 20), (6, 22), (9, 13)):
        c.px(x, y, WHITE)
    rocket(c, 7, 6, 1)
    c.frame(1, 1, 30, 30, OUTLINE)
    c.line(2, 2, 29, 2, LBLUE)
    c.line(2, 2, 2, 29, LBLUE)
    return c


def launch_wordpad():
    c = Canvas(24, 24)
    page(c, 3, 1, 17, 21, fold=4)
    c.rect(5, 7, 11, 8, BLUE)
    for i in range(11):
        x, y = 9 + i, 21 - i
        c.px(x, y - 1, OUTLINE)
        c.px(x, y, BLUE if i > 4 else SILVER)
        c.px(x + 1, y, BLUE if i > 4 else SILVER)
        c.px(x + 1, y + 1, OUTLINE)
        c.px(x + 2, y, OUTLINE)
    c.px(9, 21, OUTLINE)
    c.px(10, 20, GOLD)
    return c


def launch_paint():
    c = Canvas(24, 24)
    # palette
    c.ellipse(11, 13, 10, 8, BEIGE, OUTLINE)
    c.ellipse(15, 17.5, 2, 1.7, (0, 0, 0, 0))
    c.ellipse(6, 12, 1.6, 1.6, RED, OUTLINE)
    c.ellipse(9, 8, 1.6, 1.6, BLUE, OUTLINE)
    c.ellipse(14, 8, 1.6, 1.6, GOLD, OUTLINE)
    c.ellipse(7.5, 16.5, 1.6, 1.6, TEAL, OUTLINE)
    c.line(3, 11, 5, 8, WHITE)
    # brush
    for i in range(8):
        c.px(14 + i, 16 - i, DGOLD)
        c.px(15 + i, 16 - i, OUTLINE)
        c.px(14 + i, 15 - i, OUTLINE)
    c.rect(12, 17, 14, 18, SILVER)
    c.px(11, 19, RED)
    c.px(12, 19, RED)
    c.px(11, 20, OUTLINE)
    # the see-through hole of the palette: clear pixels fully
    for y in range(24):
        for x in range(24):
            if c.p[y][x] == (0, 0, 0, 0):
                c.p[y][x] = None
    return c


def launch_notepad():
    c = Canvas(24, 24)
    c.bevel(4, 3, 19, 22, CREAM, WHITE, LGOLD)
    for ly in range(8, 21, 3):
        c.line(6, ly, 17, ly, LBLUE)
    c.rect(4, 3, 19, 5, BLUE)
    c.frame(4, 3, 19, 5, OUTLINE)
    for x in range(6, 19, 3):
        c.px(x, 1, OUTLINE)
        c.px(x, 2, SILVER)
        c.px(x + 1, 1, OUTLINE)
        c.px(x + 1, 2, WHITE)
    c.flatten(MAGENTA)    # the button treats magenta as see-through
    return c


# ------------------------------------------------------ emblems for art --
def disk_emblem():
    c = Canvas(26, 20)
    c.poly([(1, 7), (5, 3), (24, 3), (21, 7)], WHITE, OUTLINE)
    c.poly([(21, 7), (24, 3), (24, 13), (21, 17)], MID, OUTLINE)
    c.bevel(1, 7, 21, 17, SILVER, WHITE, MID)
    c.rect(3, 10, 11, 11, TEAL)
    c.rect(17, 13, 18, 14, GREEN)
    c.line(3, 14, 13, 14, MID)
    return c


def power_emblem():
    c = Canvas(28, 28)
    c.ellipse(13.5, 13.5, 12.5, 12.5, BLUE, OUTLINE)
    c.ellipse(12.8, 12.8, 10, 10, (40, 40, 216))
    import math
    for a10 in range(0, 3600, 10):
        d = a10 / 10
        if -38 < d - 270 < 38:
            continue
        a = math.radians(d)
        for r in (6.0, 6.8):
            c.px(round(13.5 + r * math.cos(a)), round(14.5 + r * math.sin(a)), WHITE)
    c.rect(13, 5, 14, 14, WHITE)
    return c


def deskwork_emblem():
    c = Canvas(40, 44)
    page(c, 4, 2, 30, 38, fold=6)
    for i in range(20):
        x, y = 14 + i, 40 - i
        c.px(x, y - 1, OUTLINE)
        c.px(x, y, GOLD if i < 17 else RED)
        c.px(x + 1, y, GOLD if i < 17 else RED)
        c.px(x + 1, y + 1, OUTLINE)
        c.px(x + 2, y, OUTLINE)
    c.px(14, 40, OUTLINE)
    c.px(15, 39, BEIGE)
    return c


def zed_tile():
    """The Zorva logo tile, drawn pixel-exact at 32 and scaled up later."""
    c = Canvas(32, 32)
    c.bevel(1, 1, 30, 30, BLUE, LBLUE, NAVY)
    c.rect(3, 3, 28, 28, (16, 16, 176))
    z = [(7, 7), (24, 7), (24, 11), (13, 21), (24, 21), (24, 25), (7, 25), (7, 21), (18, 11), (7, 11)]
    c.poly(z, GOLD, OUTLINE)
    c.line(8, 8, 23, 8, LGOLD)
    c.line(8, 22, 12, 22, LGOLD)
    return c


def help_icon():
    """An open book with a question mark: the help window's picture."""
    c = Canvas(32, 32)
    c.poly([(1, 8), (15, 10), (16, 10), (30, 8), (30, 27), (16, 29), (15, 29), (1, 27)], BLUE, OUTLINE)
    c.poly([(3, 5), (15, 7), (15, 26), (3, 24)], WHITE, OUTLINE)
    c.poly([(28, 5), (16, 7), (16, 26), (28, 24)], CREAM, OUTLINE)
    for i, ly in enumerate((10, 13, 16, 19)):
        c.line(5, ly, 13 if i < 3 else 10, ly + 1, LBLUE)
    q = [
        ".XXXX.",
        "XX..XX",
        "....XX",
        "...XX.",
        "..XX..",
        "..XX..",
        "......",
        "..XX..",
        "..XX..",
    ]
    c.grid(19, 10, q, {"X": DGOLD})
    c.grid(18, 10, q, {"X": GOLD})
    return c


def about_icon():
    """The Zorva tile with a small information badge."""
    c = zed_tile()
    c.ellipse(24.5, 24.5, 6.4, 6.4, WHITE, OUTLINE)
    c.rect(24, 20, 25, 21, BLUE)
    c.rect(24, 23, 25, 28, BLUE)
    c.px(23, 23, BLUE)
    c.rect(23, 28, 26, 28, BLUE)
    return c


# ------------------------------------------------------------- ImageMagick --
def im():
    for name in ("magick", "convert"):
        if shutil.which(name):
            return name
    sys.exit("ImageMagick (magick or convert) is needed for the lettered pictures")


# 2 while the lettered pictures are drawn again at twice the size.
SCALE = 1


def _twice_draw(prim):
    """A -draw primitive at twice the size. Points are pixel centres (c ->
    2c + 0.5); a rectangle keeps covering its last row and column."""
    name, _, rest = prim.partition(" ")
    nums = [float(n) for n in rest.replace(",", " ").split()]
    c = lambda v: f"{2 * v + 0.5:g}"
    if name == "point":
        x, y = nums
        return f"rectangle {2 * x:g},{2 * y:g} {2 * x + 1:g},{2 * y + 1:g}"
    if name in ("rectangle", "roundrectangle"):
        x0, y0, x1, y1 = nums[:4]
        out = f"{name} {2 * x0:g},{2 * y0:g} {2 * x1 + 1:g},{2 * y1 + 1:g}"
        if name == "roundrectangle":
            out += f" {2 * nums[4]:g},{2 * nums[5]:g}"
        return out
    if name in ("polygon", "polyline", "circle", "line"):
        pts = [f"{c(nums[i])},{c(nums[i + 1])}" for i in range(0, len(nums), 2)]
        return f"{name} " + " ".join(pts)
    if name == "ellipse":
        cx, cy, rx, ry, a0, a1 = nums
        return f"ellipse {c(cx)},{c(cy)} {2 * rx:g},{2 * ry:g} {a0:g},{a1:g}"
    raise ValueError(f"cannot draw {name!r} at twice the size")


def _twice(args):
    """ImageMagick arguments for the same picture at twice the size."""
    out = ["-strokewidth", "2"]
    prev = None
    for a in args:
        if prev in ("-size", "-extent"):
            w, h = a.split("x")
            a = f"{2 * int(w)}x{2 * int(h)}"
        elif prev in ("-geometry", "-annotate"):
            x, y = a.lstrip("+").split("+")
            a = f"+{2 * int(x)}+{2 * int(y)}"
        elif prev in ("-pointsize", "-strokewidth"):
            a = f"{2 * float(a):g}"
        elif prev == "-draw":
            a = _twice_draw(a)
        elif a.startswith("PNG24:"):
            a = a.replace(".png", "@2x.png")
        out.append(a)
        prev = a if a.startswith("-") else None
    return out


def run(*args):
    args = [str(a) for a in args]
    if SCALE == 2:
        args = _twice(args)
    subprocess.run([im()] + args, check=True)


def art(canvas, path):
    """A pixel drawing placed into a lettered picture, at the picture's scale."""
    (canvas.scale2x() if SCALE == 2 else canvas).save(path)


FONT = "DejaVu-Sans-Bold"
FONT_I = "DejaVu-Sans-Bold-Oblique"
FONT_N = "DejaVu-Sans"


def splash_home(tmp):
    tile = os.path.join(tmp, "tile.png")
    art(zed_tile(), tile)
    dst = out("shell", "splash.png")
    w, h = 472, 172
    run("-size", f"{h}x{w}", "gradient:#000060-#0050A0", "-rotate", "-90",
        # soft horizon stripes
        "(", "-size", f"{w}x{h}", "xc:none", "-fill", "#FFFFFF10",
        *sum([["-draw", f"rectangle 0,{y} {w},{y+1}"] for y in range(6, h, 6)], []), ")",
        "-composite",
        # gold rule and lower band
        "-fill", "#E0A000", "-draw", f"rectangle 0,{h-34} {w},{h-33}",
        "-fill", "#00003C80", "-draw", f"rectangle 0,{h-32} {w},{h}",
        # logo tile, scaled 3x with crisp pixels
        "(", tile, "-filter", "point", "-resize", "300%", ")",
        "-geometry", "+22+14", "-composite",
        # lettering
        "-font", FONT_I, "-pointsize", "40",
        "-fill", "#000030", "-annotate", "+136+70", "Zorva",
        "-fill", "#FFFFFF", "-annotate", "+134+68", "Zorva",
        "-font", FONT, "-pointsize", "30",
        "-fill", "#000030", "-annotate", "+138+106", "System",
        "-fill", "#D8E0FF", "-annotate", "+136+104", "System",
        "-font", FONT_I, "-pointsize", "84",
        "-fill", "#000030", "-annotate", "+316+112", "11",
        "-fill", "#E0A000", "-annotate", "+313+109", "11",
        "-fill", "#F8D060", "-annotate", "+312+108", "11",
        "-fill", "#E0A000", "-annotate", "+313+109", "11",
        "-font", FONT_N, "-pointsize", "13",
        "-fill", "#C0D0FF", "-annotate", "+24+160", "Homescape",
        "-fill", "#80A0E0", "-annotate", "+330+160", "Version 11.10",
        # 1 px bevel round the picture
        "-fill", "none", "-stroke", "#FFFFFF", "-draw", f"polyline 0,{h-1} 0,0 {w-1},0",
        "-stroke", "#101028", "-draw", f"polyline 1,{h-1} {w-1},{h-1} {w-1},1",
        "-alpha", "off", "-strip", f"PNG24:{dst}")


def hd_background(tmp):
    em = os.path.join(tmp, "disk.png")
    art(disk_emblem(), em)
    dst = out("shell", "hd_background.png")
    w, h = 336, 60
    # The folder's opaque labels cover roughly the left 160 x 50 pixels,
    # so the artwork sits to their right, with a rule underneath.
    run("-size", f"{w}x{h}", "xc:#E0E0E0",
        em, "-geometry", "+176+12", "-composite",
        "-font", FONT_I, "-pointsize", "22",
        "-fill", "#FFFFFF", "-annotate", "+207+35", "Zorva HD",
        "-fill", "#9090B8", "-annotate", "+209+37", "Zorva HD",
        "-fill", "#C8C8D8", "-annotate", "+208+36", "Zorva HD",
        "-fill", "#A8A8C8", "-draw", f"rectangle 0,{h-6} {w-1},{h-6}",
        "-fill", "#FFFFFF", "-draw", f"rectangle 0,{h-5} {w-1},{h-5}",
        "-alpha", "off", "-strip", f"PNG24:{dst}")


def shutdown_background(tmp):
    em = os.path.join(tmp, "power.png")
    art(power_emblem(), em)
    dst = out("shell", "shutdown_background.png")
    w, h = 464, 44
    # An empty frame covers the top-left 57 x 33 pixels of the dialog,
    # so the emblem sits at the right end of a thin rule.
    run("-size", f"{w}x{h}", "xc:#E0E0E0",
        "(", "-size", f"4x{w-40}", "gradient:#E0E0E0-#000080", "-rotate", "-90", ")",
        "-geometry", "+0+36", "-composite",
        "-fill", "#FFFFFF", "-draw", f"rectangle 0,40 {w-41},40",
        em, "-geometry", f"+{w-34}+6", "-composite",
        "-font", FONT_I, "-pointsize", "13",
        "-fill", "#FFFFFF", "-annotate", f"+{w-170}+27", "Zorva System 11",
        "-fill", "#8080A8", "-annotate", f"+{w-171}+26", "Zorva System 11",
        "-alpha", "off", "-strip", f"PNG24:{dst}")


def printcenter_background(tmp):
    em = os.path.join(tmp, "printer.png")
    printer_icon().save(em)
    dst = out("shell", "printcenter_background.png")
    w, h = 400, 400
    # The text box covers x 24..328, y 88..368 and the labels the band
    # y 40..80: tractor-feed edges run beside the box, so it reads as a
    # sheet of continuous paper; the printer sits right of it, above "Print".
    holes = []
    for y in range(96, 364, 12):
        for x in (14, 335):
            holes += ["-draw", f"circle {x},{y} {x+3},{y}"]
    run("-size", f"{w}x{h}", "xc:#E0E0E0",
        "(", "-size", f"{w}x30", "gradient:#000080-#E0E0E0", ")", "-geometry", "+0+0", "-composite",
        "-fill", "#F4F4F4", "-draw", "rectangle 6,88 22,368", "-draw", "rectangle 329,88 341,368",
        "-fill", "#B0B0B0", "-draw", "rectangle 22,88 23,368", "-draw", "rectangle 329,88 329,368",
        "-fill", "#E0E0E0", "-stroke", "#909090", *holes, "-stroke", "none",
        "(", em, "-filter", "point", "-resize", "150%", ")", "-geometry", "+348+150", "-composite",
        "-fill", "#A8A8C8", "-draw", "rectangle 24,375 330,375",
        "-fill", "#FFFFFF", "-draw", "rectangle 24,376 330,376",
        "-font", FONT_I, "-pointsize", "12",
        "-fill", "#FFFFFF", "-annotate", "+25+393", "Zorva System 11",
        "-fill", "#8080A8", "-annotate", "+24+392", "Zorva System 11",
        "-alpha", "off", "-strip", f"PNG24:{dst}")


def deskwork_background(tmp):
    em = os.path.join(tmp, "desk.png")
    art(deskwork_emblem(), em)
    dst = out("deskwork", "background.png")
    w, h = 380, 128
    # The window's title label covers x 48..369, y 8..57: the emblem sits
    # left of it and the lettering below it.
    run("-size", f"{w}x{h}", "xc:#E0E0E0",
        em, "-geometry", "+4+8", "-composite",
        "-font", FONT_I, "-pointsize", "34",
        "-fill", "#FFFFFF", "-annotate", "+39+103", "Zorva",
        "-fill", "#202050", "-annotate", "+42+106", "Zorva",
        "-fill", "#0000C0", "-annotate", "+40+104", "Zorva",
        "-fill", "#FFFFFF", "-annotate", "+160+103", "Deskwork",
        "-fill", "#003838", "-annotate", "+163+106", "Deskwork",
        "-fill", "#008080", "-annotate", "+161+104", "Deskwork",
        "-fill", "#E0A000", "-draw", "rectangle 40,113 346,115",
        "-fill", "#A06800", "-draw", "rectangle 40,116 346,116",
        "-alpha", "off", "-strip", f"PNG24:{dst}")


def computer_picture(tmp):
    tile = os.path.join(tmp, "tile.png")
    art(zed_tile(), tile)
    dst = out("smallapps", "computer.png")
    w, h = 217, 156
    run("-size", f"{w}x{h-30}", "gradient:#FFFFFF-#B8C4E8",
        "-background", "#9C9CB0", "-gravity", "north", "-extent", f"{w}x{h}", "-gravity", "northwest",
        "-fill", "#8888A0", "-draw", f"rectangle 0,{h-30} {w},{h-29}",
        # shadow on the desk
        "-fill", "#7A7A92", "-draw", "ellipse 112,146 92,8 0,360",
        # system unit
        "-stroke", "#101028", "-strokewidth", "1",
        "-fill", "#E8DCB8", "-draw", "rectangle 34,104 190,140",
        "-fill", "#F8F0D8", "-draw", "polygon 34,104 48,92 204,92 190,104",
        "-fill", "#C0B08C", "-draw", "polygon 190,104 204,92 204,128 190,140",
        "-fill", "#101028", "-draw", "rectangle 110,112 176,116",
        "-fill", "#B0A080", "-draw", "rectangle 44,112 96,114",
        "-fill", "#B0A080", "-draw", "rectangle 44,120 96,122",
        "-fill", "#20A840", "-draw", "rectangle 170,128 176,131",
        "-fill", "#E0A000", "-draw", "rectangle 44,128 58,133",
        # monitor
        "-fill", "#C0B08C", "-draw", "polygon 78,92 146,92 140,84 84,84",
        "-fill", "#C0B08C", "-draw", "polygon 168,14 182,24 182,84 168,88",
        "-fill", "#E8DCB8", "-draw", "roundrectangle 56,10 170,88 6,6",
        "-fill", "#101028", "-draw", "roundrectangle 66,18 160,76 4,4",
        "-stroke", "none",
        "-fill", "#008080", "-draw", "rectangle 70,22 156,72",
        "-fill", "#00A0A0", "-draw", "rectangle 70,22 156,30",
        "-fill", "#FFFFFF50", "-draw", "polygon 70,22 100,22 70,46",
        "-fill", "#F8F0D8", "-draw", "rectangle 58,12 168,13",
        "-fill", "#20A840", "-draw", "rectangle 152,80 156,82",
        "-fill", "#B0A080", "-draw", "rectangle 70,81 100,82",
        "(", tile, "-filter", "point", "-resize", "100%", ")",
        "-geometry", "+97+33", "-composite",
        # keyboard
        "-stroke", "#101028",
        "-fill", "#E8DCB8", "-draw", "polygon 20,150 40,141 170,141 168,150",
        "-stroke", "none",
        "-fill", "#B0A080",
        *sum([["-draw", f"rectangle {x},{144} {x+5},{145}"] for x in range(42, 162, 8)], []),
        *sum([["-draw", f"rectangle {x},{147} {x+5},{148}"] for x in range(36, 160, 8)], []),
        # mouse
        "-stroke", "#101028", "-fill", "#E8DCB8", "-draw", "ellipse 190,147 7,4 0,360",
        "-alpha", "off", "-strip", f"PNG24:{dst}")


def photoframe_splash(tmp):
    dst = out("photoframe", "splash.png")
    w, h = 383, 217
    # Where the window's labels sit (pixels):
    #   "Zorva " (dark orange) 17,7 .. 91,30   -> light plate
    #   "Photoframe v 2002" (white) 88,8 ..    -> dark band
    #   "zorva" (white, large) 24,64 .. 139,106 -> dark night sky
    #   copyright lines (black) 176,56 .. 352,97 -> light panel
    #   count-down line (white/yellow) y 192..208 -> dark band
    run("-size", f"{w}x{h}", "xc:#A06800",
        # gold frame with bevel
        "-fill", "#E0A000", "-draw", f"rectangle 2,2 {w-3},{h-3}",
        "-fill", "#F8D060", "-draw", f"rectangle 2,2 {w-3},3",
        "-fill", "#F8D060", "-draw", f"rectangle 2,2 3,{h-3}",
        "-fill", "#101028", "-draw", f"rectangle 0,{h-1} {w-1},{h-1}",
        "-draw", f"rectangle {w-1},0 {w-1},{h-1}",
        # title band
        "(", "-size", f"30x{w-12}", "gradient:#000080-#0030A0", "-rotate", "-90", ")",
        "-geometry", "+6+6", "-composite",
        "-fill", "#F4ECD0", "-draw", "polygon 6,6 82,6 82,35 6,35",
        "-fill", "#E0A000", "-draw", "rectangle 83,6 84,35",
        "-fill", "#101028", "-draw", f"rectangle 6,36 {w-7},36",
        # night-sky photo on the left, in a gold mat
        "-fill", "#101028", "-draw", "rectangle 12,42 162,181",
        "-fill", "#F8D060", "-draw", "rectangle 13,43 161,180",
        "(", "-size", "146x136", "gradient:#000050-#2050B0", ")",
        "-geometry", "+15+45", "-composite",
        "-fill", "#FFFFFF", "-draw", "point 40,52", "-draw", "point 120,50",
        "-draw", "point 96,58", "-draw", "point 30,112", "-draw", "point 150,100",
        "-draw", "point 66,56", "-draw", "point 140,120",
        "-fill", "#FFF4B0", "-draw", "circle 146,62 146,55",
        "-fill", "#0C2C7C", "-draw", "circle 149,60 146,56",
        "-fill", "#006868", "-draw", "polygon 15,180 15,142 44,118 70,138 96,114 130,140 160,126 160,180",
        "-fill", "#40B8B8", "-draw", "polygon 44,118 52,124 47,126 40,122",
        "-fill", "#40B8B8", "-draw", "polygon 96,114 104,120 98,122 92,118",
        "-fill", "#004850", "-draw", "polygon 15,180 15,160 60,150 110,158 160,150 160,180",
        # light panel on the right for the notices
        "-fill", "#101028", "-draw", f"rectangle 168,42 {w-13},181",
        "-fill", "#FFFFFF", "-draw", f"rectangle 169,43 {w-14},180",
        "-fill", "#ECECEC", "-draw", f"rectangle 170,44 {w-14},180",
        # embossed word-art low in the panel
        "-font", FONT_I, "-pointsize", "22",
        "-fill", "#FFFFFF", "-annotate", "+183+135", "Zorva",
        "-fill", "#B0B0C8", "-annotate", "+185+137", "Zorva",
        "-fill", "#D0D0E0", "-annotate", "+184+136", "Zorva",
        "-fill", "#FFFFFF", "-annotate", "+217+165", "Photoframe",
        "-fill", "#B0B0C8", "-annotate", "+219+167", "Photoframe",
        "-fill", "#D0D0E0", "-annotate", "+218+166", "Photoframe",
        "-fill", "#E0A000", "-draw", "rectangle 184,104 352,105",
        # bottom band for the count-down line
        "(", "-size", f"25x{w-12}", "gradient:#0030A0-#000080", "-rotate", "-90", ")",
        "-geometry", "+6+186", "-composite",
        "-fill", "#101028", "-draw", f"rectangle 6,185 {w-7},185",
        # tiny film-strip ornament at the bottom left
        "-fill", "#101028", "-draw", "rectangle 14,191 114,205",
        "-fill", "#E0A000",
        *sum([["-draw", f"rectangle {x},193 {x+3},194", "-draw", f"rectangle {x},202 {x+3},203"]
              for x in range(16, 112, 8)], []),
        "-fill", "#40B8B8", "-draw", "rectangle 18,196 40,200",
        "-fill", "#F8D060", "-draw", "rectangle 44,196 66,200",
        "-fill", "#6080E8", "-draw", "rectangle 70,196 92,200",
        "-fill", "#E0E0E0", "-draw", "rectangle 96,196 110,200",
        "-alpha", "off", "-strip", "-type", "TrueColor", f"PNG24:{dst}")


def help_background(tmp):
    dst = out("shell", "help_background.png")
    w, h = 792, 64
    # The help window's picture box covers x 0..56, y 0..32 and its title
    # label x 104.. on the same rows; the text box starts at y 64. A short
    # gold rule joins the two; the lettered band lies below them.
    run("-size", f"{w}x{h}", "xc:#E0E0E0",
        "-fill", "#E0A000", "-draw", "rectangle 62,15 98,16",
        "-fill", "#A06800", "-draw", "rectangle 62,17 98,17",
        "(", "-size", f"22x{w}", "gradient:#000080-#E0E0E0", "-rotate", "-90", ")",
        "-geometry", "+0+37", "-composite",
        "-fill", "#E0A000", "-draw", f"rectangle 0,36 {w-1},36",
        "-fill", "#FFFFFF", "-draw", f"rectangle 0,59 {w-1},59",
        "-font", FONT_I, "-pointsize", "13",
        "-fill", "#000030", "-annotate", "+9+54", "Zorva System 11  -  Help and how-to",
        "-fill", "#FFFFFF", "-annotate", "+8+53", "Zorva System 11  -  Help and how-to",
        "-alpha", "off", "-strip", f"PNG24:{dst}")

# ------------------------------------------------------------------ main --
def icon(canvas, sub, name, alpha=True):
    """The icon, and beside it name@2x.png for screens of twice the density."""
    canvas.save(out(sub, name), alpha=alpha)
    canvas.scale2x().save(out(sub, name.replace(".png", "@2x.png")), alpha=alpha)


def main(icons_only=False, twice_only=False):
    icon(pointer(), "platform", "pointer.png")

    icon(hd_icon(), "shell", "hd.png", alpha=False)
    icon(works_icon(NAVY), "shell", "works.png", alpha=False)
    icon(trash_icon(NAVY), "shell", "trash.png", alpha=False)
    icon(apps_icon(), "shell", "apps.png")
    icon(sysfolder_icon(), "shell", "sysfolder.png")
    icon(notepad_icon(), "shell", "notepad.png")
    icon(works_icon(None), "shell", "deskwork.png")
    icon(draw_icon(), "shell", "draw.png")
    icon(cmd_icon(), "shell", "cmdprompt.png")
    icon(profiler_icon(), "shell", "profiler.png")
    icon(printer_icon(), "shell", "printcenter.png")
    icon(sysinfo_icon(), "shell", "profiler_system.png")
    icon(disk_usage_icon(), "shell", "profiler_disk.png")
    icon(notejot_icon(), "shell", "notejot.png")
    icon(shutdown_icon(), "shell", "shutdown_icon.png")
    icon(help_icon(), "shell", "help_icon.png")
    icon(about_icon(), "shell", "about_icon.png")

    icon(exchange_icon(), "dialboard", "exchange.png", alpha=False)

    icon(word_icon(), "deskwork", "word.png")
    icon(sketch_icon(), "deskwork", "sketch.png")

    icon(launch_logo(), "smallapps", "launch_logo.png")
    icon(launch_wordpad(), "smallapps", "launch_wordpad.png")
    icon(launch_paint(), "smallapps", "launch_paint.png")
    icon(launch_notepad(), "smallapps", "launch_notepad.png", alpha=False)

    if icons_only:
        return
    global SCALE
    tmp = tempfile.mkdtemp(prefix="zorva-art-")
    try:
        # The lettered pictures, then the same again at twice the size
        # (name@2x.png), drawn anew rather than enlarged.
        for SCALE in ((2,) if twice_only else (1, 2)):
            splash_home(tmp)
            hd_background(tmp)
            shutdown_background(tmp)
            help_background(tmp)
            printcenter_background(tmp)
            deskwork_background(tmp)
            computer_picture(tmp)
            photoframe_splash(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main(icons_only="--icons" in sys.argv, twice_only="--lettered-2x" in sys.argv)
