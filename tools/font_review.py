#!/usr/bin/env python3
"""Draws the display fonts as pictures for a person to review them.

    font_review.py --out DIR [--data data/fonts] [--texts data/texts]
                   [--font medium] [--lines N] [--names NAME,...] [--no-texts]

writes into DIR (which it makes):
- glyphs-FONT-K.png: every glyph of each text font, 64 to a page, enlarged
  with a grid between the pixels, the base line marked, each under its code
  point in decimal;
- texts-LANG.png: menu lines of data/texts in each language drawn with one
  font at the display's size and at three times it, as the 128-pixel-wide
  display shows them (a bar marks column 128; a text wider than that is cut
  there by the menus). By default the first N records of menus.tsv, or the
  records --names lists.

Only the Python standard library is used. The files are read with the
generators' own readers; what the build would refuse in a font is printed,
and the glyphs are drawn all the same.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_fonts  # noqa: E402
import gen_texts  # noqa: E402

# Tables that hold no per-language records.
SPECIAL_TABLES = (gen_texts.LANGUAGES_FILE, gen_texts.CODES_FILE, gen_texts.LISTS_FILE)
DISPLAY_WIDTH = 128
PER_PAGE = 64
COLUMNS = 16

PAPER, INK, GRID, BASE, EDGE = (235, 240, 225), (20, 30, 20), (200, 210, 190), (215, 120, 120), (120, 160, 220)


def load(data):
    """The glyphs of every font by code; the faults the build would stop on
    are printed, and the glyphs that could be read are drawn all the same, so
    that a faulty glyph can be seen."""
    faults = gen_fonts.Faults()
    coverage = gen_fonts.read_coverage(os.path.join(data, "coverage.txt"), faults)
    fonts = {name: gen_fonts.read_font(os.path.join(data, f"{name}.font"), name, coverage, faults)
             for name in gen_fonts.FONTS}
    for line in faults.lines:
        print(line, file=sys.stderr)
    return {name: dict(glyphs) for name, glyphs in fonts.items()}


class Canvas:
    def __init__(self, width, height, colour=PAPER):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def box(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.dot(xx, yy, colour)

    def glyph(self, rows, x, y, scale, grid=False, baseline=None):
        """A glyph at (x, y), each pixel scale x scale; with grid a line of
        GRID between pixels and the row of the base line tinted."""
        for r, row in enumerate(rows):
            for c, ch in enumerate(row):
                colour = INK if ch == "#" else (BASE if baseline is not None and r == baseline else PAPER)
                inner = scale - 1 if grid else scale
                if grid:
                    self.box(x + c * scale, y + r * scale, scale, scale, GRID)
                self.box(x + c * scale, y + r * scale, inner, inner, colour)

    def text(self, font, text, x, y, scale=1):
        """Draws text with a font's glyphs; those it lacks add nothing, as on
        the display."""
        for ch in text:
            rows = font.get(ord(ch))
            if rows is not None:
                self.glyph(rows, x, y, scale)
                x += len(rows[0]) * scale


def glyph_pages(fonts, name, folder):
    glyphs = sorted(fonts[name].items())
    digits = fonts["digits"]
    height, baseline, _ = gen_fonts.FONTS[name]
    scale = 6 if name != "large" else 4
    cell_w = max(len(rows[0]) for _, rows in glyphs) * scale + 8
    cell_h = height * scale + 16
    written = []
    for page, first in enumerate(range(0, len(glyphs), PER_PAGE), 1):
        chunk = glyphs[first:first + PER_PAGE]
        lines = (len(chunk) + COLUMNS - 1) // COLUMNS
        canvas = Canvas(COLUMNS * cell_w, lines * cell_h)
        for index, (code, rows) in enumerate(chunk):
            x, y = (index % COLUMNS) * cell_w + 4, (index // COLUMNS) * cell_h + 2
            canvas.text(digits, str(code), x, y, 2)
            canvas.glyph(rows, x, y + 12, scale, grid=True, baseline=baseline)
        path = os.path.join(folder, f"glyphs-{name}-{page}.png")
        gen_fonts.write_png(path, canvas.pixels, 1)
        written.append(path)
    return written


def read_texts(folder, file_names, coverage):
    """{record name: [text per language]} of text tables, in file order, read
    as the build reads them."""
    faults = gen_texts.Faults()
    gen_texts.load_coverage(coverage)
    tables = gen_texts.Tables()
    for file_name in file_names:
        gen_texts.read_texts(os.path.join(folder, file_name), tables, faults)
    if faults.lines:
        sys.exit("\n".join(faults.lines))
    return tables.records


def text_pages(fonts, font_name, texts_folder, coverage, names, count, folder):
    if names:
        tables = sorted(f for f in os.listdir(texts_folder) if f.endswith(".tsv") and f not in SPECIAL_TABLES)
        records = read_texts(texts_folder, tables, coverage)
        missing = [n for n in names if n not in records]
        if missing:
            sys.exit(f"no text record {', '.join(missing)}")
        chosen = [records[n] for n in names]
    else:
        chosen = list(read_texts(texts_folder, ["menus.tsv"], coverage).values())[:count]
    font = fonts[font_name]
    height = gen_fonts.FONTS[font_name][0]
    width = 192  # the longest texts run past the display; the bar shows where it ends
    written = []
    for index, language in enumerate(gen_texts.LANGUAGES):
        lines = [texts[index] for texts in chosen]
        canvas = Canvas(width + 16 + width * 3, max(1, len(lines)) * height * 3 + 8)
        for i, line in enumerate(lines):
            y = 4 + i * height * 3
            canvas.text(font, line, 4, y)
            canvas.box(4 + DISPLAY_WIDTH, y, 1, height, EDGE)
            canvas.text(font, line, width + 12, y, 3)
            canvas.box(width + 12 + DISPLAY_WIDTH * 3, y, 3, height * 3, EDGE)
        path = os.path.join(folder, f"texts-{language}.png")
        gen_fonts.write_png(path, canvas.pixels, 1)
        written.append(path)
    return written


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="the folder for the pictures")
    parser.add_argument("--data", default=os.path.join(root, "data", "fonts"))
    parser.add_argument("--texts", default=os.path.join(root, "data", "texts"))
    parser.add_argument("--font", default="medium", choices=gen_fonts.TEXT_FONTS,
                        help="the font of the text pictures")
    parser.add_argument("--lines", type=int, default=40, help="how many records of menus.tsv to draw")
    parser.add_argument("--names", help="the text records to draw, by name, comma-separated")
    parser.add_argument("--no-texts", action="store_true", help="only the glyph pages")
    arguments = parser.parse_args(argv)
    os.makedirs(arguments.out, exist_ok=True)
    fonts = load(arguments.data)
    written = []
    for name in gen_fonts.TEXT_FONTS:
        written += glyph_pages(fonts, name, arguments.out)
    if not arguments.no_texts:
        names = arguments.names.split(",") if arguments.names else None
        written += text_pages(fonts, arguments.font, arguments.texts, os.path.join(arguments.data, "coverage.txt"),
                              names, arguments.lines, arguments.out)
    print("\n".join(written))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
