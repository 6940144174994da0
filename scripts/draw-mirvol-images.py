#!/usr/bin/env python3
"""Draws the add-in's tree images, its animated logo frames, the class
browser's tab icons and its filter button's glyph as PNG files into resources/mirvol/images/.

Bitmaps are drawn on olive (128, 128, 0), the colour the image lists and the
logo treat as transparent; no picture uses olive itself. Run it again after
changing a drawing; the PNG files are committed."""
import math
import os
import struct
import zlib

OLIVE = (128, 128, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
BLUE = (0, 64, 224)
GREY = (160, 160, 160)
DARK = (64, 64, 64)
YELLOW = (255, 216, 0)
FOLDER = (232, 192, 64)
FOLDER_DARK = (160, 112, 0)
GREEN = (0, 160, 0)
ORANGE = (240, 128, 0)
RED = (208, 0, 0)
CYAN = (0, 176, 208)
PURPLE = (128, 0, 160)
PAGE = (248, 248, 248)
# Public, protected, private.
VISIBILITY = (GREEN, ORANGE, RED)


class Image:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill for _ in range(w)] for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def box(self, x0, y0, x1, y1, fill, edge=BLACK):
        self.rect(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def diamond(self, cx, cy, r, fill, edge=BLACK):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                d = abs(x - cx) + abs(y - cy)
                if d < r:
                    self.set(x, y, fill)
                elif d == r:
                    self.set(x, y, edge)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.set(ox + x, oy + y, other.px[y][x])


def write_png(path, img, transparent=None):
    """RGB, or RGBA with the colour `transparent` fully transparent."""
    alpha = transparent is not None
    raw = bytearray()
    for row in img.px:
        raw.append(0)
        for c in row:
            raw.extend(c)
            if alpha:
                raw.append(0 if c == transparent else 255)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", img.w, img.h, 8, 6 if alpha else 2, 0, 0, 0)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# 16 x 16 pictures

def folder(open_=False):
    i = Image(16, 16, OLIVE)
    i.box(1, 3, 6, 5, FOLDER, FOLDER_DARK)       # tab
    i.box(1, 5, 14, 13, FOLDER, FOLDER_DARK)
    if open_:
        # the front flap tilted open
        for y in range(8, 14):
            i.hline(3 + (13 - y) // 2, 15 - (13 - y) // 2, y, YELLOW)
        i.hline(3, 15, 8, FOLDER_DARK)
        i.hline(1, 14, 13, FOLDER_DARK)
    return i


def class_box(fill=YELLOW, dashed=False):
    i = Image(16, 16, OLIVE)
    i.rect(2, 2, 13, 13, fill)
    for k in range(2, 14):
        on = (not dashed) or k % 3 != 1
        if on:
            for x, y in ((k, 2), (k, 13), (2, k), (13, k)):
                i.set(x, y, BLACK)
    i.hline(3, 12, 6, BLACK)   # name compartment
    i.hline(3, 12, 9, BLACK)   # fields / methods
    return i


def field(vis):
    i = Image(16, 16, OLIVE)
    i.box(2, 5, 13, 10, CYAN)
    i.box(10, 6, 12, 9, VISIBILITY[vis], VISIBILITY[vis])
    return i


def method(vis):
    i = Image(16, 16, OLIVE)
    i.diamond(7, 8, 6, PURPLE)
    i.box(11, 11, 14, 14, VISIBILITY[vis])
    return i


def prop(vis):
    i = Image(16, 16, OLIVE)
    i.disc(7.5, 7.5, 6, BLACK)
    i.disc(7.5, 7.5, 5, BLUE)
    i.hline(5, 10, 7, WHITE)   # a small "=" : a value to read and write
    i.hline(5, 10, 9, WHITE)
    i.box(11, 11, 14, 14, VISIBILITY[vis])
    return i


def constructor():
    i = method(0)
    i.rect(11, 11, 14, 14, OLIVE)
    i.hline(4, 10, 8, WHITE)   # "+": makes
    i.vline(7, 5, 11, WHITE)
    return i


def destructor():
    i = method(0)
    i.rect(11, 11, 14, 14, OLIVE)
    for k in range(-3, 4):     # "x": frees
        i.set(7 + k, 8 + k, WHITE)
        i.set(7 + k, 8 - k, WHITE)
    return i


def domain():
    i = Image(16, 16, OLIVE)
    i.frame(0, 0, 15, 15, NAVY)
    i.box(2, 2, 7, 7, YELLOW)
    i.box(8, 5, 13, 10, YELLOW)
    i.box(3, 8, 8, 13, YELLOW)
    return i


def routines():
    i = Image(16, 16, OLIVE)
    i.box(1, 1, 14, 14, WHITE)
    # "f(": a free function
    i.vline(5, 4, 12, PURPLE)
    i.hline(5, 8, 4, PURPLE)
    i.hline(3, 7, 7, PURPLE)
    i.vline(10, 6, 10, PURPLE)
    i.set(11, 5, PURPLE)
    i.set(11, 11, PURPLE)
    return i


def interface():
    i = Image(16, 16, OLIVE)
    i.disc(7.5, 5, 4, BLACK)
    i.disc(7.5, 5, 3, WHITE)
    i.rect(7, 9, 8, 15, BLACK)   # the lollipop of an interface
    return i


def form():
    i = Image(16, 16, OLIVE)
    i.box(0, 1, 15, 14, WHITE)
    i.rect(1, 2, 14, 4, NAVY)
    i.box(3, 7, 8, 9, GREY)
    i.box(3, 11, 12, 12, GREY)
    return i


def operator(vis):
    i = Image(16, 16, OLIVE)
    i.box(1, 1, 12, 12, WHITE)
    i.rect(3, 6, 10, 7, BLACK)
    i.rect(6, 3, 7, 10, BLACK)
    i.box(11, 11, 14, 14, VISIBILITY[vis])
    return i


def struct_box():
    i = Image(16, 16, OLIVE)
    i.box(2, 2, 13, 13, GREY)
    i.hline(3, 12, 5, BLACK)
    i.hline(3, 12, 8, BLACK)
    i.hline(3, 12, 11, BLACK)
    return i


def page(stripe=None):
    i = Image(16, 16, OLIVE)
    i.box(2, 0, 13, 15, PAGE)
    for y in range(3, 14, 2):
        i.hline(4, 11, y, GREY)
    if stripe:
        i.rect(3, 1, 12, 2, stripe)
    return i


def with_form(base):
    base.box(7, 7, 15, 15, WHITE)
    base.rect(8, 8, 14, 9, NAVY)
    return base


def empty_page():
    i = Image(16, 16, OLIVE)
    i.box(2, 0, 13, 15, GREY, DARK)
    return i


def project_file():
    i = page(GREEN)
    i.disc(10, 10, 4, DARK)
    i.disc(10, 10, 2, PAGE)
    return i


def resource_file():
    i = page(ORANGE)
    i.box(5, 6, 11, 12, YELLOW)
    return i


def include_file():
    i = page(RED)
    i.rect(6, 6, 7, 12, BLACK)   # "#"
    i.rect(9, 6, 10, 12, BLACK)
    i.rect(5, 8, 11, 8, BLACK)
    i.rect(5, 11, 11, 11, BLACK)
    return i


def other_file():
    i = page(DARK)
    i.rect(7, 11, 8, 12, BLACK)  # "?"
    i.rect(7, 8, 8, 9, BLACK)
    i.hline(6, 9, 4, BLACK)
    i.vline(10, 5, 7, BLACK)
    return i


def strip(images):
    s = Image(16 * len(images), 16, OLIVE)
    for n, img in enumerate(images):
        s.blit(img, 16 * n, 0)
    return s


# The class tree's images, by the index the model gives each kind.
CLASSVIEW = [
    folder(),                      # 0 a root or heading
    class_box(),                   # 1 class
    field(0), field(1), field(2),  # 2-4 fields
    method(0), method(1), method(2),  # 5-7 methods
    prop(0), prop(1), prop(2),     # 8-10 properties
    constructor(),                 # 11
    destructor(),                  # 12
    domain(),                      # 13
    routines(),                    # 14
    interface(),                   # 15
    form(),                        # 16 form class
    operator(0), operator(1), operator(2),  # 17-19 operators
    class_box(WHITE, dashed=True),  # 20 template
    struct_box(),                  # 21 struct
]

FILEVIEW = [
    folder(),                      # 0 a root, collapsed
    folder(open_=True),            # 1 a root, expanded
    page(BLUE),                    # 2 Pascal unit
    with_form(page(BLUE)),         # 3 Pascal unit with a form
    page(),                        # 4 plain text
    empty_page(),                  # 5 no file
    page(RED),                     # 6 C++ source or header
    with_form(page(RED)),          # 7 C++ unit with a form
    project_file(),                # 8
    resource_file(),               # 9
    include_file(),                # 10
    other_file(),                  # 11
]


# ---------------------------------------------------------------------------
# The help export manager's check states (state images: 0 none, 1 unchecked,
# 2 checked, 3 grey: the generator configuration decides) and its show/hide
# button (bit 0 the text panel visible, plus 2 while pressed).

def check_box(mark, shade=WHITE, tick=BLACK):
    i = Image(16, 16, OLIVE)
    if mark is None:
        return i
    i.box(2, 2, 13, 13, shade, DARK)
    if mark:
        for k, (x, y) in enumerate(((4, 7), (5, 8), (6, 9), (7, 8), (8, 7), (9, 6), (10, 5), (11, 4))):
            i.set(x, y, tick)
            i.set(x, y + 1, tick)
            i.set(x, y + 2, tick)
    return i


def show_hide_button(visible, pressed):
    i = Image(16, 16, OLIVE)
    i.box(0, 0, 15, 15, GREY if pressed else PAGE, DARK)
    if pressed:
        i.hline(1, 14, 1, DARK)
        i.vline(1, 1, 14, DARK)
    o = 1 if pressed else 0
    # a triangle pointing down hides the text panel, up shows it
    for row in range(4):
        y = (5 + row if visible else 10 - row) + o
        i.hline(4 + row + o, 11 - row + o, y, BLACK)
    return i


# ---------------------------------------------------------------------------
# The class browser's filter button: a funnel and a small arrow pointing
# down, as on buttons that open a menu.

def filter_menu():
    i = Image(16, 16, OLIVE)
    i.hline(1, 10, 2, BLACK)
    for row in range(1, 5):  # the cone narrows to the stem
        i.set(row, 2 + row, BLACK)
        i.hline(row + 1, 10 - row, 2 + row, WHITE)
        i.set(11 - row, 2 + row, BLACK)
    for y in range(7, 12):  # the stem
        i.set(4, y, BLACK)
        i.hline(5, 6, y, WHITE)
        i.set(7, y, BLACK)
    i.hline(4, 7, 12, BLACK)
    for row in range(4):  # the arrow
        i.hline(9 + row, 15 - row, 8 + row, BLACK)
    return i


CHECKMARK = [check_box(None), check_box(False), check_box(True), check_box(True, GREY, DARK)]
MINMAXBUTTONS = [show_hide_button(False, False), show_hide_button(True, False),
                 show_hide_button(False, True), show_hide_button(True, True)]


# ---------------------------------------------------------------------------
# The 19 x 19 logo frames: a disc that fills clockwise as the work goes on.

def logo(step):
    """step 0..24 of 24: how much of the disc is filled."""
    i = Image(19, 19, OLIVE)
    c = 9
    for y in range(19):
        for x in range(19):
            dx, dy = x - c, y - c
            d = math.hypot(dx, dy)
            if d > 9.2:
                continue
            if d > 7.8:
                i.set(x, y, NAVY)
                continue
            angle = math.atan2(dx, -dy) % (2 * math.pi)
            filled = angle < 2 * math.pi * step / 24 - 1e-9
            i.set(x, y, YELLOW if filled else WHITE)
    i.disc(9, 9, 1.5, NAVY)
    return i


LOGO_NUMBERS = [10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25,
                30, 31, 32, 33, 34, 35, 40, 41, 42, 43, 44, 45]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "mirvol", "images")
    out = os.path.normpath(out)
    assert len(CLASSVIEW) == 22 and len(FILEVIEW) == 12
    write_png(os.path.join(out, "classview.png"), strip(CLASSVIEW))
    write_png(os.path.join(out, "fileview.png"), strip(FILEVIEW))
    write_png(os.path.join(out, "checkmark.png"), strip(CHECKMARK))
    write_png(os.path.join(out, "minmaxbuttons.png"), strip(MINMAXBUTTONS))
    write_png(os.path.join(out, "filtermenu.png"), filter_menu())
    for index, number in enumerate(LOGO_NUMBERS):
        write_png(os.path.join(out, "minilogo_%d.png" % number), logo(index))
    write_png(os.path.join(out, "minilogo_0.png"), logo(24))
    write_png(os.path.join(out, "classes_icon.png"), class_box(), transparent=OLIVE)
    write_png(os.path.join(out, "folder_icon.png"), folder(), transparent=OLIVE)


if __name__ == "__main__":
    main()
