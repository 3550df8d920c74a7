#!/usr/bin/env python3
"""Drafts the larger display pictures (the system picture's parts and the busy
screen's two frames) into data/fonts/pictures.bitmaps.

    bitmap_drafts.py --out data/fonts [--force]

Like font_drafts.py this only helped to make the file, which is the source of
truth and edited by hand; it refuses to overwrite it without --force.
"""

import argparse
import math
import os
import sys


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [["."] * width for _ in range(height)]

    def dot(self, x, y, ink="#"):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = ink

    def line(self, x0, y0, x1, y1, ink="#"):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), ink)

    def rect(self, x, y, w, h, ink="#"):
        self.line(x, y, x + w - 1, y, ink)
        self.line(x, y + h - 1, x + w - 1, y + h - 1, ink)
        self.line(x, y, x, y + h - 1, ink)
        self.line(x + w - 1, y, x + w - 1, y + h - 1, ink)

    def fill(self, x, y, w, h, ink="#"):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.dot(xx, yy, ink)

    def circle(self, cx, cy, r, ink="#"):
        for i in range(360):
            a = math.radians(i)
            self.dot(round(cx + r * math.cos(a)), round(cy + r * math.sin(a)), ink)

    def rows(self):
        return ["".join(row) for row in self.pixels]


def store():
    c = Canvas(45, 64)
    # A tank with rounded shoulders, two pixels of wall, a pipe stub at the
    # top and the bottom and a sensor mark at each of the three text rows.
    c.rect(4, 3, 37, 58)
    c.rect(5, 4, 35, 56)
    for x in (4, 5, 39, 40):
        c.dot(x, 3, "."), c.dot(x, 60, ".")
    c.dot(5, 4, "."), c.dot(39, 4, "."), c.dot(5, 59, "."), c.dot(39, 59, ".")
    c.dot(6, 5), c.dot(38, 5), c.dot(6, 58), c.dot(38, 58)
    c.fill(20, 0, 5, 3)
    c.fill(20, 61, 5, 3)
    for y in (17, 33, 49):
        c.fill(0, y, 4, 2)
    return c


def collector():
    c = Canvas(21, 21)
    # A panel seen at a slant: a parallelogram with its absorber tubes.
    c.line(6, 0, 20, 0)
    c.line(0, 20, 14, 20)
    c.line(6, 0, 0, 20)
    c.line(20, 0, 14, 20)
    for k in range(1, 4):
        c.line(6 + 14 * k // 4, 0, 14 * k // 4, 20)
    c.line(3, 10, 17, 10)
    return c


def pump_housing():
    c = Canvas(11, 11)
    c.circle(5, 5, 5)
    return c


def pump_wheel():
    c = Canvas(5, 4)
    # The pump's arrow head, pointing right; it blinks while the pump runs.
    c.fill(0, 0, 2, 4)
    c.fill(2, 1, 2, 2)
    return c


def heating_circuit():
    c = Canvas(21, 18)
    # A radiator: fins between a top and a bottom pipe.
    c.line(0, 1, 20, 1)
    c.line(0, 16, 20, 16)
    for x in range(2, 20, 4):
        c.rect(x, 0, 3, 18)
    return c


def heat_demand():
    c = Canvas(32, 36)
    # A boiler: case, flue on top, the burner's window low in the front.
    c.rect(0, 2, 32, 34)
    c.rect(1, 3, 30, 32)
    c.fill(13, 0, 6, 2)
    c.line(3, 32, 28, 32)
    return c


FLAME = """
.......#.......
.......#.......
......##.......
......###......
.....####......
.....#.##......
....##..##.....
....#...##.....
...##....##....
...#.....##....
..##......##...
..#.......##...
..#...#....#...
.##...##...##..
.#....##....#..
.#...#.#....#..
.#...#..#...#..
##..#...#...##.
#...#....#...#.
#..#.....#...#.
#..#......#..#.
#..#......#..#.
#...#.....#..#.
#...#....#...#.
.#...#..#...#..
.#....##....#..
..##......##...
...########....
...............
###############
"""


def burner():
    c = Canvas(15, 30)
    # A flame with an inner tongue over the burner bar.
    for y, row in enumerate(FLAME.split()):
        for x, ch in enumerate(row):
            if ch == "#":
                c.dot(x, y)
    return c


def circuit_branch():
    c = Canvas(21, 14)
    # Flow and return pipe from the pump down to the circuit.
    c.line(10, 0, 10, 13)
    c.line(0, 13, 20, 13)
    c.line(0, 6, 8, 6)
    c.line(12, 6, 20, 6)
    return c


def pump_branch():
    c = Canvas(33, 21)
    # A pipe from the left that leads through the pump (at 20, 6) on to the right.
    c.line(0, 0, 0, 11)
    c.line(0, 11, 19, 11)
    c.line(31, 11, 32, 11)
    c.line(32, 11, 32, 20)
    c.line(0, 20, 32, 20)
    return c


def warning():
    c = Canvas(16, 16)
    c.line(7, 0, 0, 14), c.line(8, 0, 15, 14), c.line(0, 15, 15, 15)
    c.line(7, 1, 1, 14), c.line(8, 1, 14, 14), c.line(0, 14, 15, 14)
    c.fill(7, 4, 2, 6)
    c.fill(7, 11, 2, 2)
    return c


def busy(phase):
    c = Canvas(128, 64)
    # An hourglass: the sand above in one frame, below in the other.
    cx, top, bottom = 64, 6, 57
    c.fill(cx - 16, top - 2, 33, 3)
    c.fill(cx - 16, bottom, 33, 3)
    for y in range(top + 1, bottom):
        t = abs(y - (top + bottom) / 2) / ((bottom - top) / 2)
        half = round(2 + 11 * t)
        c.dot(cx - half, y), c.dot(cx + half, y)
        sand = half - 2
        full = (y < (top + bottom) / 2 - 3) if phase == 0 else (y > (top + bottom) / 2 + 8)
        if full and sand > 0:
            for x in range(cx - sand, cx + sand + 1):
                c.dot(x, y)
    c.line(cx, (top + bottom) // 2, cx, bottom - 2) if phase == 1 else None
    return c


PICTURES = [
    ("Bmp_SystemStore", store, 1),
    ("Bmp_SystemCollector", collector, 1),
    ("Bmp_SystemPumpHousing", pump_housing, 1),
    ("Bmp_SystemPumpWheel", pump_wheel, 1),
    ("Bmp_SystemHeatingCircuit", heating_circuit, 1),
    ("Bmp_SystemHeatDemand", heat_demand, 1),
    ("Bmp_SystemBurner", burner, 1),
    ("Bmp_SystemCircuitBranch", circuit_branch, 1),
    ("Bmp_SystemPumpBranch", pump_branch, 1),
    ("Bmp_SystemWarning", warning, 1),
    ("Bmp_Busy1", lambda: busy(0), 1),
    ("Bmp_Busy2", lambda: busy(1), 1),
]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--force", action="store_true")
    arguments = parser.parse_args(argv)
    path = os.path.join(arguments.out, "pictures.bitmaps")
    if os.path.exists(path) and not arguments.force:
        print(f"{path} exists; it is edited by hand (use --force)", file=sys.stderr)
        return 1
    with open(path, "w", encoding="utf-8") as out:
        out.write("# The system picture's parts and the busy screen's two frames:\n"
                  "# 'bitmap NAME WxH FORMAT', then the rows ('#' dark, '.' untouched, 'o' light).\n")
        for name, draw, form in PICTURES:
            canvas = draw()
            out.write(f"\nbitmap {name} {canvas.width}x{canvas.height} {form}\n")
            out.write("\n".join(canvas.rows()) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
