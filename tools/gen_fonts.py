#!/usr/bin/env python3
"""Generates the display fonts and bitmaps from data/fonts (see
data/fonts/README.md).

    gen_fonts.py --data data/fonts --out <dir> [--sheets <dir>]

writes <dir>/fonts.h and <dir>/fonts.cpp; with --sheets also a PNG picture of
every font and of the bitmaps, enlarged, for review. Every fault ends the run
with status 1 and one line per fault naming the file and the line: a glyph of
the wrong height, rows of unequal width, a character outside '#' and '.', a
code twice or out of order, a character of the coverage without glyph or a
glyph outside it, a '.' whose width is not the font's, a text font without
ink at its base line, a bitmap whose size is not the one it declares; and in
the text fonts a glyph that would not read as its letter: a letter whose
strokes stop short (an "m" whose middle stroke does not reach the base line
reads "n"), two characters drawn alike that are not look-alikes, an accented
letter that is not its letter with the mark above or below it.
"""

import argparse
import os
import struct
import sys
import unicodedata
import zlib

# Line height, base line and '.' width of each font; the three text fonts
# cover the codes of coverage.txt, the digits font only its sixteen signs.
FONTS = {
    "small": (14, 11, 4),
    "medium": (16, 13, 4),
    "large": (21, 17, 6),
    "digits": (5, 5, 6),
}
TEXT_FONTS = ("small", "medium", "large")
DIGITS_CODES = sorted(ord(c) for c in " %-.0123456789:?")
C_NAMES = {"small": "Font_Small", "medium": "Font_Medium", "large": "Font_Large", "digits": "Font_Digits"}

# Letters and how many strokes each row of one half of the x-height shows:
# those open at the bottom in the lower half (each stroke runs down to the
# base line), those open at the top in the upper half.
STROKES_LOWER = {"m": 3, "n": 2, "h": 2, "r": 1, "i": 1, "\u043f": 2, "\u0442": 1}  # п т
STROKES_UPPER = {"u": 2, "v": 2, "y": 2, "\u0446": 2, "\u0448": 3, "\u0449": 3}    # ц ш щ

# Characters that may share a drawing: the Cyrillic letters that look like a
# Latin one. Any other two glyphs of a font must differ.
LOOK_ALIKES = ["A\u0410", "B\u0412", "C\u0421", "E\u0415", "H\u041d", "K\u041a", "M\u041c", "O\u041e",
               "P\u0420", "T\u0422", "X\u0425", "a\u0430", "c\u0441", "e\u0435", "o\u043e", "p\u0440",
               "x\u0445", "y\u0443"]

# Marks that hang below their letter; every other mark stands above it.
MARKS_BELOW = {"\u0327", "\u0328"}  # cedilla, ogonek

COLOUR_DARK = 15
COLOUR_LIGHT = 0x8F
COLOUR_NONE = 0
PIXELS = {"#": COLOUR_DARK, ".": COLOUR_NONE, "o": COLOUR_LIGHT}


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, where, message):
        self.lines.append(f"{where}: {message}")


def read_lines(path, faults):
    try:
        with open(path, encoding="utf-8") as handle:
            return handle.read().split("\n")
    except (OSError, UnicodeDecodeError) as error:
        faults.add(path, f"cannot be read ({error})")
        return []


def read_coverage(path, faults):
    codes = []
    for number, line in enumerate(read_lines(path, faults), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        try:
            code = int(line.split()[0].replace("U+", ""), 16)
        except ValueError:
            faults.add(f"{path}:{number}", f"not a code point: {line!r}")
            continue
        if codes and code <= codes[-1]:
            faults.add(f"{path}:{number}", f"U+{code:04X} twice or out of order")
        codes.append(code)
    return codes


def read_blocks(path, faults, keyword):
    """Blocks of a header line starting with keyword and the rows after it."""
    header = {}
    blocks = []
    for number, raw in enumerate(read_lines(path, faults), 1):
        line = raw.rstrip()
        # Rows hold no blanks, so a line of '#' and a blank is a comment.
        if not line or line.startswith("#") and " " in line:
            continue
        words = line.split()
        if words[0] == keyword:
            blocks.append({"where": f"{path}:{number}", "words": words[1:], "rows": []})
        elif not blocks:
            if len(words) == 2:
                header[words[0]] = words[1]
            else:
                faults.add(f"{path}:{number}", f"unexpected line {line!r}")
        else:
            if set(line) - set(PIXELS):
                faults.add(f"{path}:{number}", f"a row may hold only '#', '.' and 'o': {line!r}")
            blocks[-1]["rows"].append(line)
    return header, blocks


def check_rows(block, height, faults):
    rows = block["rows"]
    if len(rows) != height:
        faults.add(block["where"], f"{len(rows)} rows, the height is {height}")
        return False
    widths = {len(row) for row in rows}
    if len(widths) != 1:
        faults.add(block["where"], f"rows of different widths {sorted(widths)}")
        return False
    return True


def read_font(path, name, coverage, faults):
    height, baseline, dot_width = FONTS[name]
    faults_before = len(faults.lines)
    header, blocks = read_blocks(path, faults, "glyph")
    for key, expected in (("font", name), ("height", str(height)), ("baseline", str(baseline))):
        if header.get(key) != expected:
            faults.add(path, f"'{key}' must be {expected}, is {header.get(key)!r}")
    glyphs = []
    for block in blocks:
        words = block["words"]
        try:
            code = int(words[0].replace("U+", ""), 16)
        except (ValueError, IndexError):
            faults.add(block["where"], "a glyph needs its code as U+XXXX")
            continue
        if glyphs and code <= glyphs[-1][0]:
            faults.add(block["where"], f"U+{code:04X} twice or out of order")
            continue
        if not check_rows(block, height, faults):
            continue
        if "o" in "".join(block["rows"]):
            faults.add(block["where"], "glyphs hold only '#' and '.'")
        glyphs.append((code, block["rows"]))
    codes = [code for code, _ in glyphs]
    expected = DIGITS_CODES if name == "digits" else coverage
    for code in sorted(set(expected) - set(codes)):
        faults.add(path, f"no glyph for U+{code:04X} {chr(code)!r}")
    for code in sorted(set(codes) - set(expected)):
        faults.add(path, f"U+{code:04X} {chr(code)!r} is not in the coverage")
    for code, rows in glyphs:
        if code == ord(".") and len(rows[0]) != dot_width:
            faults.add(path, f"'.' is {len(rows[0])} wide, the font's '.' width is {dot_width}")
        if name in TEXT_FONTS and code in range(ord("A"), ord("Z") + 1) and "#" not in rows[baseline - 1]:
            faults.add(path, f"{chr(code)!r} does not stand on the base line (row {baseline - 1})")
    if name in TEXT_FONTS and len(faults.lines) == faults_before:
        check_legible(path, dict(glyphs), baseline, faults)
    return glyphs


def strokes(row):
    """The number of separate runs of ink in a row."""
    return sum(1 for i, ch in enumerate(row) if ch == "#" and (i == 0 or row[i - 1] != "#"))


def ink_rows(rows):
    return [r for r, row in enumerate(rows) if "#" in row]


def check_legible(path, glyphs, baseline, faults):
    """The faults of a text font's letters that a reader would stumble on."""
    x_top, base = ink_rows(glyphs[ord("x")])[0], baseline - 1
    half = (base - x_top + 1) // 2
    for table, rows, where in ((STROKES_LOWER, range(x_top + half, base + 1), "down to the base line"),
                               (STROKES_UPPER, range(x_top, x_top + half), "up to the x-height")):
        for letter, expected in table.items():
            for r in rows:
                found = strokes(glyphs[ord(letter)][r])
                if found != expected:
                    faults.add(path, f"{letter!r} shows {found} strokes in row {r}: its {expected} "
                               f"strokes run {where}")
                    break

    alike = {}
    for letters in LOOK_ALIKES:
        for letter in letters:
            alike[ord(letter)] = letters
    drawn = {}
    for code, rows in sorted(glyphs.items()):
        first = drawn.setdefault(tuple(rows), code)
        if first != code and alike.get(code, code) != alike.get(first, first):
            faults.add(path, f"U+{code:04X} {chr(code)!r} is drawn like U+{first:04X} {chr(first)!r}")

    for code, rows in sorted(glyphs.items()):
        parts = unicodedata.normalize("NFD", chr(code))
        if len(parts) < 2:
            continue
        marks, base_letter = set(parts[1:]), parts[0]
        if base_letter == "i" and not marks <= MARKS_BELOW:
            base_letter = "\u0131"  # a mark above takes the place of the dot
        letter = glyphs.get(ord(base_letter))
        if letter is None or len(letter[0]) != len(rows[0]):
            faults.add(path, f"{chr(code)!r} is not as wide as {base_letter!r}")
            continue
        cells = [(r, c) for r in range(len(rows)) for c in range(len(rows[0]))]
        if any(letter[r][c] == "#" and rows[r][c] != "#" for r, c in cells):
            faults.add(path, f"{chr(code)!r} does not hold its letter {base_letter!r} whole")
            continue
        mark_rows = {r for r, c in cells if rows[r][c] == "#" and letter[r][c] != "#"}
        top = ink_rows(letter)[0]
        # A mark above ends with a blank row over its letter; one below hangs
        # from the base line.
        above, below = bool(marks - MARKS_BELOW), bool(marks & MARKS_BELOW)
        if not mark_rows:
            faults.add(path, f"{chr(code)!r} has no mark beside its letter {base_letter!r}")
        elif any(not (above and r < top - 1 or below and r >= baseline) for r in mark_rows):
            place = f"end by row {top - 2}" if above else f"start in row {baseline}"
            faults.add(path, f"{chr(code)!r}: its mark must {place}, clear of its letter")


def read_bitmaps(path, faults):
    _, blocks = read_blocks(path, faults, "bitmap")
    bitmaps = []
    for block in blocks:
        words = block["words"]
        if len(words) != 3 or "x" not in words[1] or words[2] not in ("0", "1", "2"):
            faults.add(block["where"], "expected 'bitmap NAME WxH FORMAT' (format 0, 1 or 2)")
            continue
        name, size, form = words
        width, height = (int(v) for v in size.split("x"))
        if not check_rows(block, height, faults):
            continue
        if len(block["rows"][0]) != width:
            faults.add(block["where"], f"{name}: rows are {len(block['rows'][0])} wide, declared {width}")
            continue
        bitmaps.append((name, width, height, int(form), block["rows"], block["where"]))
    return bitmaps


def run_length(colours, even):
    """Packets of formats 1 and 2, one row at a time (a row ends a packet)."""
    out = []
    i = 0
    while i < len(colours):
        run = 1
        while i + run < len(colours) and colours[i + run] == colours[i] and run < 255:
            run += 1
        if run >= 3 or run == len(colours) - i:
            out += [run, colours[i]]
            i += run
        else:
            start = i
            while i < len(colours) and i - start < 255:
                ahead = 1
                while i + ahead < len(colours) and colours[i + ahead] == colours[i] and ahead < 3:
                    ahead += 1
                if ahead >= 3:
                    break
                i += 1
            out += [0, i - start] + colours[start:i]
        if even and len(out) % 2:
            out.append(0)
    return out


def encode(rows, form):
    colours = [[PIXELS[ch] for ch in row] for row in rows]
    if form == 0:
        return [c for row in colours for c in row]
    data = []
    for row in colours:
        data += run_length(row, form == 2)
    return data


def c_bytes(data):
    return ",".join(str(b) for b in data)


def generate(fonts, bitmaps, out):
    os.makedirs(out, exist_ok=True)
    header = ["// Generated by tools/gen_fonts.py from data/fonts; do not edit.", "#pragma once", "",
              '#include "ui/graphics/font.h"', "", "// The display fonts."]
    for name in FONTS:
        header.append(f"extern const Font {C_NAMES[name]};")
    header += ["", "// The display's bitmaps."]
    for name, width, height, form, _, _ in bitmaps:
        header.append(f"extern const Bitmap {name};  // {width} x {height}, format {form}")
    header += ["", f"inline constexpr int32_t FONT_BITMAP_COUNT = {len(bitmaps)};",
               "// Every bitmap with its name, for tests and pictures.",
               "struct NamedBitmap {", "  const char* Name;", "  const Bitmap* Image;", "};",
               "extern const NamedBitmap Font_Bitmaps[FONT_BITMAP_COUNT];", ""]
    source = ["// Generated by tools/gen_fonts.py from data/fonts; do not edit.", '#include "ui/fonts.h"', "",
              "namespace {", ""]
    for name, glyphs in fonts.items():
        for code, rows in glyphs:
            source.append(f"const uint8_t {name}_{code:04X}[] = {{{c_bytes(encode(rows, 1))}}};")
        source.append(f"const Bitmap {name}_glyphs[] = {{")
        for code, rows in glyphs:
            source.append(f"  {{{len(rows[0])}, {len(rows)}, 1, {name}_{code:04X}}},")
        source.append("};")
        source.append(f"const uint32_t {name}_codes[] = {{{', '.join(str(c) for c, _ in glyphs)}}};")
        source.append(f"const Bitmap* const {name}_pointers[] = {{")
        source += [f"  &{name}_glyphs[{i}]," for i in range(len(glyphs))]
        source += ["};", ""]
    for name, width, height, form, rows, _ in bitmaps:
        source.append(f"const uint8_t {name}_data[] = {{{c_bytes(encode(rows, form))}}};")
    source += ["", "}  // namespace", ""]
    for name, glyphs in fonts.items():
        height, baseline, dot_width = FONTS[name]
        source.append(f"const Font {C_NAMES[name]} = {{{len(glyphs)}, {height}, {baseline}, {name}_codes, "
                      f"{name}_pointers, {dot_width}, nullptr}};")
    source.append("")
    for name, width, height, form, _, _ in bitmaps:
        source.append(f"const Bitmap {name} = {{{width}, {height}, {form}, {name}_data}};")
    source += ["", "const NamedBitmap Font_Bitmaps[FONT_BITMAP_COUNT] = {"]
    source += [f'  {{"{name}", &{name}}},' for name, *_ in bitmaps]
    source += ["};", ""]
    for file_name, lines in (("fonts.h", header), ("fonts.cpp", source)):
        path = os.path.join(out, file_name)
        text = "\n".join(lines)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                if handle.read() == text:
                    continue
        with open(path + ".tmp", "w", encoding="utf-8") as handle:
            handle.write(text)
        os.replace(path + ".tmp", path)


# ---- pictures for review -----------------------------------------------------

def write_png(path, pixels, scale):
    """pixels: rows of (r, g, b); each pixel becomes scale x scale."""
    width = len(pixels[0]) * scale
    raw = bytearray()
    for row in pixels:
        line = bytearray([0])
        for r, g, b in row:
            line += bytes([r, g, b]) * scale
        raw += bytes(line) * scale
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(pixels) * scale, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as handle:
        handle.write(png)


BACK, INK, CELL, BASE, LIGHT = (150, 190, 120), (20, 30, 20), (175, 210, 150), (200, 120, 120), (240, 240, 240)


def sheet(items, columns, baseline=None):
    """items: (rows) each; a grid of cells with a border."""
    cell_h = max(len(rows) for rows in items) + 2
    cell_w = max(len(rows[0]) for rows in items) + 2
    lines = (len(items) + columns - 1) // columns
    pixels = [[BACK] * (columns * cell_w) for _ in range(lines * cell_h)]
    for index, rows in enumerate(items):
        top, left = (index // columns) * cell_h + 1, (index % columns) * cell_w + 1
        for y, row in enumerate(rows):
            for x, ch in enumerate(row):
                colour = INK if ch == "#" else LIGHT if ch == "o" else CELL
                if colour == CELL and baseline is not None and y == baseline:
                    colour = BASE
                pixels[top + y][left + x] = colour
    return pixels


def write_sheets(fonts, bitmaps, folder):
    os.makedirs(folder, exist_ok=True)
    for name, glyphs in fonts.items():
        write_png(os.path.join(folder, f"font-{name}.png"),
                  sheet([rows for _, rows in glyphs], 16 if name != "digits" else 8, FONTS[name][1]), 4)
    if bitmaps:
        write_png(os.path.join(folder, "bitmaps.png"), sheet([b[4] for b in bitmaps], 6), 4)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="the folder of the font and bitmap files")
    parser.add_argument("--out", help="the folder for fonts.h and fonts.cpp")
    parser.add_argument("--sheets", help="a folder for PNG pictures of the fonts and bitmaps")
    arguments = parser.parse_args(argv)

    faults = Faults()
    coverage = read_coverage(os.path.join(arguments.data, "coverage.txt"), faults)
    fonts = {}
    for name in FONTS:
        fonts[name] = read_font(os.path.join(arguments.data, f"{name}.font"), name, coverage, faults)
    bitmaps = []
    for file_name in sorted(os.listdir(arguments.data)):
        if file_name.endswith(".bitmaps"):
            bitmaps += read_bitmaps(os.path.join(arguments.data, file_name), faults)
    seen = {}
    for name, *_, where in bitmaps:
        if name in seen:
            faults.add(where, f"bitmap {name} twice (first at {seen[name]})")
        seen.setdefault(name, where)
    if faults.lines:
        print("\n".join(faults.lines), file=sys.stderr)
        print(f"gen_fonts.py: {len(faults.lines)} faults in {arguments.data}", file=sys.stderr)
        return 1
    if arguments.out:
        generate(fonts, bitmaps, arguments.out)
    if arguments.sheets:
        write_sheets(fonts, bitmaps, arguments.sheets)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
