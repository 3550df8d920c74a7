#!/usr/bin/env python3
"""Drafts the glyphs of the display fonts: writes first versions of
data/fonts/small.font, medium.font, large.font and digits.font.

    font_drafts.py --out data/fonts [--force]

The font files are the source of truth and are edited by hand afterwards; this
tool only helped to make them and refuses to overwrite them without --force.

How the drafts come about:
- the small font (line 14, base line 11) is drawn here: the ASCII letters,
  digits and signs, the Cyrillic letters that have no Latin twin, the signs and
  symbols, and the marks (acute, caron, ring, ...);
- accented letters are composed from a base letter and its marks (the Unicode
  decomposition names both); Cyrillic letters with a Latin or Greek twin copy it;
- the medium font (16, 13) stretches the small one: two rows are doubled
  (straight stretches where the letter has them), so capitals grow from 7 to
  9 rows and small letters from 5 to 6; the letters whose diagonal or bowl would
  bend so are drawn here at their size, and the accented letters are the
  medium letters with their marks one blank row above (or hanging below);
- the large font (21, 17) doubles the small one with Scale2x (which smooths the
  diagonals) and places the capitals' marks again, two rows high, above them;
  a small letter and its mark are doubled apart, and the few glyphs whose
  crossing strokes Scale2x swells are drawn here;
- the digits font (5, 5) is drawn here whole.

What it drafts is what data/fonts holds; a glyph corrected there should be
corrected here too, so that a new draft does not bring the fault back.
"""

import argparse
import os
import sys
import unicodedata

# ---- the small font's drawings -------------------------------------------------
# Each glyph is 9 rows: rows 0-6 stand on the base line (capitals fill 0-6,
# small letters 2-6), rows 7-8 hang below it. In the font these are rows 4-12.
# The advance is the drawing's width plus one blank column.

BODY = {
    " ": "... ... ... ... ... ... ... ... ...",
    "!": "# # # # # . # . .",
    "#": ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. ..... .....",
    "%": "##..# ##..# ...#. ..#.. .#... #..## #..## ..... .....",
    "'": "# # . . . . . . .",
    "(": "..# .#. #.. #.. #.. .#. ..# ... ...",
    ")": "#.. .#. ..# ..# ..# .#. #.. ... ...",
    "*": "..... ..#.. #.#.# .###. #.#.# ..#.. ..... ..... .....",
    "+": "..... ..#.. ..#.. ##### ..#.. ..#.. ..... ..... .....",
    ",": ".. .. .. .. .. .# .# #. ..",
    "-": ".... .... .... #### .... .... .... .... ....",
    ".": "... ... ... ... ... ... .#. ... ...",
    "/": "....# ...#. ...#. ..#.. .#... .#... #.... ..... .....",
    "0": ".###. #...# #..## #.#.# ##..# #...# .###. ..... .....",
    "1": "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. ..... .....",
    "2": ".###. #...# ....# ...#. ..#.. .#... ##### ..... .....",
    "3": "##### ...#. ..#.. ...#. ....# #...# .###. ..... .....",
    "4": "...#. ..##. .#.#. #..#. ##### ...#. ...#. ..... .....",
    "5": "##### #.... ####. ....# ....# #...# .###. ..... .....",
    "6": "..##. .#... #.... ####. #...# #...# .###. ..... .....",
    "7": "##### ....# ...#. ..#.. .#... .#... .#... ..... .....",
    "8": ".###. #...# #...# .###. #...# #...# .###. ..... .....",
    "9": ".###. #...# #...# .#### ....# ...#. .##.. ..... .....",
    ":": "... ... .#. ... ... .#. ... ... ...",
    ";": "... ... .#. ... ... .#. .#. #.. ...",
    "<": "...# ..#. .#.. #... .#.. ..#. ...# .... ....",
    "=": "..... ..... ##### ..... ##### ..... ..... ..... .....",
    ">": "#... .#.. ..#. ...# ..#. .#.. #... .... ....",
    "?": ".###. #...# ....# ...#. ..#.. ..... ..#.. ..... .....",
    "A": ".###. #...# #...# #...# ##### #...# #...# ..... .....",
    "B": "####. #...# #...# ####. #...# #...# ####. ..... .....",
    "C": ".###. #...# #.... #.... #.... #...# .###. ..... .....",
    "D": "###.. #..#. #...# #...# #...# #..#. ###.. ..... .....",
    "E": "##### #.... #.... ####. #.... #.... ##### ..... .....",
    "F": "##### #.... #.... ####. #.... #.... #.... ..... .....",
    "G": ".###. #...# #.... #.### #...# #...# .#### ..... .....",
    "H": "#...# #...# #...# ##### #...# #...# #...# ..... .....",
    "I": "### .#. .#. .#. .#. .#. ### ... ...",
    "J": "..### ...#. ...#. ...#. ...#. #..#. .##.. ..... .....",
    "K": "#...# #..#. #.#.. ##... #.#.. #..#. #...# ..... .....",
    "L": "#.... #.... #.... #.... #.... #.... ##### ..... .....",
    "M": "#...# ##.## #.#.# #.#.# #...# #...# #...# ..... .....",
    "N": "#...# #...# ##..# #.#.# #..## #...# #...# ..... .....",
    "O": ".###. #...# #...# #...# #...# #...# .###. ..... .....",
    "P": "####. #...# #...# ####. #.... #.... #.... ..... .....",
    "Q": ".###. #...# #...# #...# #.#.# #..#. .##.# ..... .....",
    "R": "####. #...# #...# ####. #.#.. #..#. #...# ..... .....",
    "S": ".#### #.... #.... .###. ....# ....# ####. ..... .....",
    "T": "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..... .....",
    "U": "#...# #...# #...# #...# #...# #...# .###. ..... .....",
    "V": "#...# #...# #...# #...# #...# .#.#. ..#.. ..... .....",
    "W": "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. ..... .....",
    "X": "#...# #...# .#.#. ..#.. .#.#. #...# #...# ..... .....",
    "Y": "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. ..... .....",
    "Z": "##### ....# ...#. ..#.. .#... #.... ##### ..... .....",
    "[": "### #.. #.. #.. #.. #.. ### ... ...",
    "]": "### ..# ..# ..# ..# ..# ### ... ...",
    "_": "..... ..... ..... ..... ..... ..... ..... ##### .....",
    "a": "..... ..... .###. ....# .#### #...# .#### ..... .....",
    "b": "#.... #.... #.##. ##..# #...# #...# ####. ..... .....",
    "c": "..... ..... .###. #.... #.... #...# .###. ..... .....",
    "d": "....# ....# .##.# #..## #...# #...# .#### ..... .....",
    "e": "..... ..... .###. #...# ##### #.... .###. ..... .....",
    "f": "..## .#.. ###. .#.. .#.. .#.. .#.. .... ....",
    "g": "..... ..... .#### #...# #...# #...# .#### ....# .###.",
    "h": "#.... #.... #.##. ##..# #...# #...# #...# ..... .....",
    "i": ".#. ... ##. .#. .#. .#. ### ... ...",
    "j": "...# .... ..## ...# ...# ...# ...# #..# .##.",
    "k": "#... #... #..# #.#. ##.. #.#. #..# .... ....",
    "l": "##. .#. .#. .#. .#. .#. ### ... ...",
    "m": "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.# ..... .....",
    "n": "..... ..... #.##. ##..# #...# #...# #...# ..... .....",
    "o": "..... ..... .###. #...# #...# #...# .###. ..... .....",
    "p": "..... ..... ####. #...# #...# #...# ####. #.... #....",
    "q": "..... ..... .#### #...# #...# #...# .#### ....# ....#",
    "r": "..... ..... #.##. ##..# #.... #.... #.... ..... .....",
    "s": "..... ..... .#### #.... .###. ....# ####. ..... .....",
    "t": ".#.. .#.. ###. .#.. .#.. .#.# ..#. .... ....",
    "u": "..... ..... #...# #...# #...# #..## .##.# ..... .....",
    "v": "..... ..... #...# #...# #...# .#.#. ..#.. ..... .....",
    "w": "..... ..... #...# #...# #.#.# #.#.# .#.#. ..... .....",
    "x": "..... ..... #...# .#.#. ..#.. .#.#. #...# ..... .....",
    "y": "..... ..... #...# #...# #...# #...# .#### ....# .###.",
    "z": "..... ..... ##### ...#. ..#.. .#... ##### ..... .....",
    "{": "..## .#.. .#.. #... .#.. .#.. ..## .... ....",
    "}": "##.. ..#. ..#. ...# ..#. ..#. ##.. .... ....",
    # signs
    "\u00a1": ". . # . # # # # #",
    "\u00aa": ".## #.# .## ... ### ... ... ... ...",
    "\u00b0": ".#. #.# .#. ... ... ... ... ... ...",
    "\u00b2": ".#. #.# ..# .#. ### ... ... ... ...",
    "\u00b3": "##. ..# .#. ..# ##. ... ... ... ...",
    "\u00ba": ".#. #.# .#. ... ### ... ... ... ...",
    "\u00df": ".##.. #..#. #.#.. #..#. #...# #...# #.##. ..... .....",
    "\u0131": "... ... ##. .#. .#. .#. ### ... ...",
    "\u0141": "#.... #.... #.#.. ##... #.... #.... ##### ..... .....",
    "\u0142": "##. .#. .## ##. .#. .#. ### ... ...",
    "\u0111": "....# ..### .##.# #..## #...# #...# .#### ..... .....",
    "\u0394": "..#.. ..#.. .#.#. .#.#. #...# #...# ##### ..... .....",
    "\u2713": "....... ......# .....#. #...#.. .#.#... ..#.... ....... ....... .......",
    "\u276f": ".... .... ##.. .##. ..## .##. ##.. .... ....",
    # Cyrillic letters without a Latin twin
    "\u0411": "##### #.... #.... ####. #...# #...# ####. ..... .....",
    "\u0413": "##### #.... #.... #.... #.... #.... #.... ..... .....",
    "\u0414": ".###. .#.#. .#.#. .#.#. .#.#. .#.#. ##### #...# .....",
    "\u0417": ".###. #...# ....# ..##. ....# #...# .###. ..... .....",
    "\u0418": "#...# #...# #..## #.#.# ##..# #...# #...# ..... .....",
    "\u041b": "..### .#..# .#..# .#..# .#..# .#..# #...# ..... .....",
    "\u041f": "##### #...# #...# #...# #...# #...# #...# ..... .....",
    "\u0423": "#...# #...# #...# .#### ....# #...# .###. ..... .....",
    "\u0424": "..#.. .###. #.#.# #.#.# #.#.# .###. ..#.. ..... .....",
    "\u0426": "#..#. #..#. #..#. #..#. #..#. #..#. ##### ....# .....",
    "\u0427": "#...# #...# #...# .#### ....# ....# ....# ..... .....",
    "\u042d": ".###. #...# ....# .#### ....# #...# .###. ..... .....",
    "\u042f": ".#### #...# #...# .#### ..#.# .#..# #...# ..... .....",
    "\u0431": "...## .##.. #.... ####. #...# #...# .###. ..... .....",
    "\u0432": "..... ..... ####. #...# ####. #...# ####. ..... .....",
    "\u0433": ".... .... #### #... #... #... #... .... ....",
    "\u0434": "..... ..... .###. .#.#. .#.#. .#.#. ##### #...# .....",
    "\u0436": "..... ..... #.#.# #.#.# .###. #.#.# #.#.# ..... .....",
    "\u0437": "..... ..... .###. ....# ..##. ....# ####. ..... .....",
    "\u0438": "..... ..... #...# #..## #.#.# ##..# #...# ..... .....",
    "\u043a": ".... .... #..# #.#. ##.. #.#. #..# .... ....",
    "\u043b": "..... ..... ..### .#..# .#..# .#..# #...# ..... .....",
    "\u043c": "..... ..... #...# ##.## #.#.# #...# #...# ..... .....",
    "\u043d": "..... ..... #...# #...# ##### #...# #...# ..... .....",
    "\u043f": "..... ..... ##### #...# #...# #...# #...# ..... .....",
    "\u0442": "..... ..... ##### ..#.. ..#.. ..#.. ..#.. ..... .....",
    "\u0444": "..#.. ..#.. .###. #.#.# #.#.# #.#.# .###. ..#.. ..#..",
    "\u0446": "..... ..... #..#. #..#. #..#. #..#. ##### ....# .....",
    "\u0447": "..... ..... #...# #...# .#### ....# ....# ..... .....",
    "\u0448": "..... ..... #.#.# #.#.# #.#.# #.#.# ##### ..... .....",
    "\u0449": "...... ...... #.#.#. #.#.#. #.#.#. #.#.#. ###### .....# ......",
    "\u044a": "..... ..... ##... .#... .###. .#..# .###. ..... .....",
    "\u044b": "..... ..... #...# #...# ###.# #..## ###.# ..... .....",
    "\u044c": ".... .... #... #... ###. #..# ###. .... ....",
    "\u044d": "..... ..... .###. ....# ..### ....# .###. ..... .....",
    "\u044e": "..... ..... #..#. #.#.# ###.# #.#.# #..#. ..... .....",
    "\u044f": "..... ..... .#### #...# .#### .#..# #...# ..... .....",
}

# The medium font's own drawings where doubling two rows of the small one
# would bend a diagonal or squeeze a bowl: 11 rows, font rows 4 to 14 (capitals
# fill 0-8, small letters 3-8, 9-10 hang below the base line).
MEDIUM_BODY = {
    "2": ".###. #...# ....# ....# ...#. ..#.. .#... #.... ##### ..... .....",
    "N": "#...# ##..# ##..# #.#.# #.#.# #.#.# #..## #..## #...# ..... .....",
    "i": "... .#. ... ##. .#. .#. .#. .#. ### ... ...",
    "j": ".... ...# .... ..## ...# ...# ...# ...# ...# #..# .##.",
    "x": "..... ..... ..... #...# .#.#. ..#.. ..#.. .#.#. #...# ..... .....",
    "z": "..... ..... ..... ##### ...#. ..#.. ..#.. .#... ##### ..... .....",
    "\u00b2": ".#. #.# ..# .#. #.. ### ... ... ... ... ...",
    "\u0111": "....# ..### ....# .##.# #..## #...# #...# #...# .#### ..... .....",
    "\u0394": "..#.. ..#.. .#.#. .#.#. .#.#. #...# #...# #...# ##### ..... .....",
    "\u276f": ".... .... .... ##.. .##. ..## ..## .##. ##.. .... ....",
    "\u0418": "#...# #..## #..## #.#.# #.#.# #.#.# ##..# ##..# #...# ..... .....",
    "\u0431": "...## .##.. #.... ####. #...# #...# #...# #...# .###. ..... .....",
    "\u0438": "..... ..... ..... #...# #..## #.#.# #.#.# ##..# #...# ..... .....",
    "\u044b": "..... ..... ..... #...# #...# ###.# #..## #..## ###.# ..... .....",
    "\u044c": ".... .... .... #... #... ###. #..# #..# ###. .... ....",
}

# Cyrillic letters drawn like a Latin letter.
TWINS = {
    0x0410: "A", 0x0412: "B", 0x0415: "E", 0x041A: "K", 0x041C: "M", 0x041D: "H", 0x041E: "O",
    0x0420: "P", 0x0421: "C", 0x0422: "T", 0x0425: "X",
    0x0430: "a", 0x0435: "e", 0x043E: "o", 0x0440: "p", 0x0441: "c", 0x0443: "y", 0x0445: "x",
}

# Marks by combining character: rows, and where they go ("above" or "below";
# "right" hangs the mark at the letter's right edge).
MARKS = {
    "\u0301": ("above", ["..#", ".#."]),          # acute
    "\u0300": ("above", ["#..", ".#."]),          # grave
    "\u0302": ("above", [".#.", "#.#"]),          # circumflex
    "\u0303": ("above", [".##.#", "#..#."]),      # tilde
    "\u0308": ("above", ["#.#"]),                 # diaeresis
    "\u030a": ("above", [".#.", "#.#", ".#."]),   # ring
    "\u030c": ("above", ["#.#", ".#."]),          # caron
    "\u0306": ("above", ["#...#", ".###."]),      # breve
    "\u030b": ("above", [".#.#", "#.#."]),        # double acute
    "\u0307": ("above", ["#"]),                   # dot above
    "\u0327": ("below", [".#", "##"]),            # cedilla
    "\u0328": ("right", ["#.", "##"]),            # ogonek
}

# The accented letters the fonts hold: those of the language texts and a few
# more that the seventeen languages commonly need.
ACCENTED = ("ÁÄÇÎÖÚÜàáâãäåçèéêìíîñóõöùúüýăąćČčđęěğıŁłńőřŚśşšţůűźżž"
            "ßÉÍÓŠŽŞİôò")

SMALL, MEDIUM, LARGE = "small", "medium", "large"
LAYOUT = {SMALL: (14, 11), MEDIUM: (16, 13), LARGE: (21, 17)}
BODY_TOP = 4          # font row of body row 0 in the small font
LARGE_SHIFT = 5       # large row r is row r + 5 of the doubled small glyph


def coverage():
    codes = [c for c in range(32, 126) if chr(c) not in '"$&@\\^`|']
    codes += [161, 170, 176, 178, 179, 186, 916, 10003, 10095]
    codes += [c for c in range(1040, 1104) if c not in (1046, 1049, 1064, 1065, 1066, 1067, 1068, 1070)]
    codes += [ord(c) for c in ACCENTED]
    return sorted(codes)


def rows_of(text):
    rows = text.split()
    width = len(rows[0])
    assert len(rows) == 9 and all(len(r) == width for r in rows), text
    return [[ch == "#" for ch in r] for r in rows]


def small_base(ch):
    """A glyph of the small font (14 rows, advance = drawing + 1) or None."""
    code = ord(ch)
    if code in TWINS:
        ch = TWINS[code]
    if ch not in BODY:
        return None
    body = rows_of(BODY[ch])
    width = len(body[0]) + 1
    glyph = [[False] * width for _ in range(14)]
    for r, row in enumerate(body):
        for c, on in enumerate(row):
            glyph[BODY_TOP + r][c] = on
    return glyph


def is_capital(ch):
    return ch.isupper() or ch in "İ"


def place(glyph, pattern, top, left):
    for r, row in enumerate(pattern):
        for c, ch in enumerate(row):
            y, x = top + r, left + c
            if ch == "#" and 0 <= y < len(glyph) and 0 <= x < len(glyph[0]):
                glyph[y][x] = True


def ink_columns(glyph):
    columns = [c for c in range(len(glyph[0])) if any(row[c] for row in glyph)]
    return (columns[0], columns[-1]) if columns else (0, len(glyph[0]) - 1)


def compose(ch, base_of, mark_rows, capital_top, small_top, below_top):
    """Letter ch from its decomposition: base glyph plus marks."""
    parts = unicodedata.normalize("NFD", ch)
    base = parts[0]
    if base == "i" and len(parts) > 1 and parts[1] != "\u0328":
        base = "\u0131"
    glyph = base_of(base)
    if glyph is None:
        return None
    glyph = [row[:] for row in glyph]
    left, right = ink_columns(glyph)
    for mark in parts[1:]:
        where, pattern = MARKS[mark]
        pattern = mark_rows(pattern)
        width = len(pattern[0])
        x = left + (right - left + 1 - width + 1) // 2
        if where == "above":
            top = (capital_top if is_capital(base) else small_top) - len(pattern) + 1
        elif where == "below":
            top = below_top
        else:
            # the ogonek hangs from the letter's last column, inside its advance
            top = below_top
            x = right - width + 1
        place(glyph, pattern, top, x)
    return glyph


def small_glyph(ch):
    glyph = small_base(ch)
    if glyph is not None:
        return glyph
    # Capitals' marks end in row 2, small letters' in row 4; marks below start in row 11.
    return compose(ch, small_base, lambda p: p, 2, 4, 11)


def doubled_row(glyph, candidates):
    """The row to double: the first candidate that repeats a neighbour (a
    straight stretch), else the first candidate."""
    for row in candidates:
        if glyph[row] == glyph[row - 1] or glyph[row] == glyph[row + 1]:
            return row
    return candidates[0]


def stretched(glyph):
    # Capitals grow from 7 to 9 rows, small letters from 5 to 6: one row in
    # the upper and one in the lower half is doubled.
    upper, lower = doubled_row(glyph, [5, 6, 4]), doubled_row(glyph, [9, 8, 7])
    rows = []
    for r in range(14):
        rows.append(glyph[r][:])
        if r in (upper, lower):
            rows.append(glyph[r][:])
    return rows


def medium_base(ch):
    """A glyph of the medium font drawn here or stretched from the small one."""
    code = ord(ch)
    if code in TWINS:
        ch = TWINS[code]
    if ch in MEDIUM_BODY:
        body = [[c == "#" for c in row] for row in MEDIUM_BODY[ch].split()]
        assert len(body) == 11 and all(len(r) == len(body[0]) for r in body), ch
        glyph = [[False] * (len(body[0]) + 1) for _ in range(16)]
        for r, row in enumerate(body):
            glyph[BODY_TOP + r][:len(row)] = row
        return glyph
    glyph = small_base(ch)
    return None if glyph is None else stretched(glyph)


def medium_glyph(ch):
    glyph = medium_base(ch)
    if glyph is not None:
        return glyph
    # Capitals' marks end in row 2, small letters' in row 5 (a blank row above
    # the x-height); marks below start in row 13.
    return compose(ch, medium_base, lambda p: p, 2, 5, 13)


def scale2x(glyph):
    height, width = len(glyph), len(glyph[0])

    def at(y, x):
        return glyph[y][x] if 0 <= y < height and 0 <= x < width else False

    out = [[False] * (2 * width) for _ in range(2 * height)]
    for y in range(height):
        for x in range(width):
            p, a, b, c, d = at(y, x), at(y - 1, x), at(y, x + 1), at(y, x - 1), at(y + 1, x)
            e0 = e1 = e2 = e3 = p
            if b != c and a != d:
                e0 = a if c == a else p
                e1 = b if a == b else p
                e2 = c if d == c else p
                e3 = d if b == d else p
            out[2 * y][2 * x], out[2 * y][2 * x + 1] = e0, e1
            out[2 * y + 1][2 * x], out[2 * y + 1][2 * x + 1] = e2, e3
    return out


def large_from_small(glyph):
    doubled = scale2x(glyph)
    return [doubled[r + LARGE_SHIFT][:] for r in range(21)]


def large_base(ch):
    if ch in LARGE_OVERRIDES:
        return [[c == "#" for c in row] for row in LARGE_OVERRIDES[ch]]
    glyph = small_base(ch)
    return None if glyph is None else large_from_small(glyph)


def large_mark(pattern):
    """A small letter's mark for the large font: doubled with Scale2x, or
    drawn here (the ring, doubled, would not fit above the letter; the hooks
    below would lose their turn)."""
    if tuple(pattern) in LARGE_MARKS:
        return LARGE_MARKS[tuple(pattern)]
    grid = [[ch == "#" for ch in row] for row in pattern]
    return text_rows(scale2x(grid))


def large_capital_mark(pattern):
    """A capital's mark for the large font: two rows high above it, so only
    widened; the hooks below as on the small letters."""
    if tuple(pattern) in LARGE_MARKS:
        return LARGE_MARKS[tuple(pattern)]
    return ["".join(c * 2 for c in row) for row in pattern]


def large_glyph(ch):
    if small_base(ch) is not None or ch in LARGE_OVERRIDES:
        return large_base(ch)
    parts = unicodedata.normalize("NFD", ch)
    if not is_capital(parts[0]):
        # The letter and its marks doubled apart, so that a mark keeps its
        # shape: above, it ends two rows over the x-height; below, it hangs
        # from the base line.
        return compose(ch, large_base, large_mark, 1, 4, 17)
    return compose(ch, large_base, large_capital_mark, 1, 4, 17)


# The large font's own marks, by the small mark they stand for.
LARGE_MARKS = {
    tuple(MARKS["\u030a"][1]): (".####.", "##..##", "##..##", ".####."),   # ring
    tuple(MARKS["\u0327"][1]): (".##.", "..##", "###."),                  # cedilla
    tuple(MARKS["\u0328"][1]): (".##.", "##..", ".###"),                  # ogonek
}


def large_drawing(width, top, rows):
    """21 rows of a large glyph: the drawing's rows from font row top on."""
    rows = rows.split()
    assert all(len(r) == width for r in rows) and top + len(rows) <= 21, rows
    return ["." * width] * top + rows + ["." * width] * (21 - top - len(rows))


# Large glyphs drawn here: Scale2x swells the crossing of two strokes into a
# lump (t, f, +, the bars of đ and ł) and leaves the delta's flanks ragged.
LARGE_OVERRIDES = {
    ".": large_drawing(6, 13, ".##... .##..."),
    " ": large_drawing(6, 0, ""),
    "+": large_drawing(12, 5, "....##...... " * 4 + "##########.. " * 2 + "....##...... " * 4),
    "f": large_drawing(10, 3, "....####.. ...#####.. ..###..... ..##...... ######.... ######...."
                       + " ..##......" * 8),
    "t": large_drawing(10, 3, "..##...... " * 4 + "######.... ######.... " + "..##...... " * 6
                       + "..##..##.. ...####..."),
    "\u0111": large_drawing(12, 3, "........##.. .....#####.. .....#####.. ........##.. ..####..##.. "
                            ".#####..##.. ###..#####.. ##....####.. ##.....###.. ##......##.. "
                            "##......##.. ###....###.. .#########.. ..#######..."),
    "\u0142": large_drawing(8, 3, "###..... ####.... .###.... ..##.... ..##.... ..##.##. ..####.. "
                            ".####... ##.##... ..##.... ..##.... .####... ######.. ######.."),
    "\u0394": large_drawing(12, 3, "....##...... " * 2 + "...####..... " * 2 + "..##..##.... " * 3
                            + ".##....##... " * 2 + "##......##.. " * 3 + "##########.. " * 2),
}

DIGITS = {
    " ": "..... ..... ..... ..... .....",
    "%": "##..# ##.#. ..#.. .#.## #..##",
    "-": "..... ..... .###. ..... .....",
    ".": "..... ..... ..... ..... ..#..",
    "0": ".###. #...# #...# #...# .###.",
    "1": "..#.. .##.. ..#.. ..#.. .###.",
    "2": ".###. #...# ..##. .#... #####",
    "3": "####. ....# .###. ....# ####.",
    "4": "#..#. #..#. ##### ...#. ...#.",
    "5": "##### #.... ####. ....# ####.",
    "6": ".###. #.... ####. #...# .###.",
    "7": "##### ....# ...#. ..#.. ..#..",
    "8": ".###. #...# .###. #...# .###.",
    "9": ".###. #...# .#### ....# .###.",
    ":": "..... ..#.. ..... ..#.. .....",
    "?": ".###. #...# ..##. ..... ..#..",
}


def text_rows(glyph):
    return ["".join("#" if on else "." for on in row) for row in glyph]


def write_font(path, name, height, baseline, glyphs):
    with open(path, "w", encoding="utf-8") as out:
        out.write(f"# The {name} display font: one glyph per block, a header line\n"
                  f"# 'glyph U+XXXX c' and {height} rows of '#' (dark) and '.' (blank);\n"
                  f"# the width of the rows is the advance to the next character.\n")
        out.write(f"font {name}\nheight {height}\nbaseline {baseline}\n")
        for code, rows in glyphs:
            shown = chr(code) if chr(code) != " " else "space"
            out.write(f"\nglyph U+{code:04X} {shown}\n")
            out.write("\n".join(rows) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--force", action="store_true")
    parser.add_argument("--fonts", default="small,medium,large,digits", help="the fonts to write")
    arguments = parser.parse_args(argv)
    wanted = arguments.fonts.split(",")
    makers = {SMALL: small_glyph, MEDIUM: medium_glyph, LARGE: large_glyph}
    for name, make in makers.items():
        if name not in wanted:
            continue
        path = os.path.join(arguments.out, f"{name}.font")
        if os.path.exists(path) and not arguments.force:
            print(f"{path} exists; the font files are edited by hand (use --force)", file=sys.stderr)
            return 1
        glyphs = []
        for code in coverage():
            glyph = make(chr(code))
            if glyph is None:
                print(f"{name}: no draft for U+{code:04X} {chr(code)}", file=sys.stderr)
                return 1
            glyphs.append((code, text_rows(glyph)))
        write_font(path, name, *LAYOUT[name], glyphs)
    if "digits" not in wanted:
        return 0
    digits = [(ord(c), [row + "." for row in DIGITS[c].split()]) for c in sorted(DIGITS)]
    path = os.path.join(arguments.out, "digits.font")
    if os.path.exists(path) and not arguments.force:
        print(f"{path} exists (use --force)", file=sys.stderr)
        return 1
    write_font(path, "digits", 5, 5, digits)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
