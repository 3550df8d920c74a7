#!/usr/bin/env python3
"""The font generator fails on faulty fonts and bitmaps with a message that
names the fault, and generates from sound ones.

    gen_fonts_test.py <tools/gen_fonts.py> <data/fonts>
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
from generator_case import GeneratorCase  # noqa: E402

GENERATOR = None
DATA = None


class Generator(GeneratorCase):
    output = "fonts.cpp"

    def copy(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        for name in os.listdir(DATA):
            shutil.copy(os.path.join(DATA, name), folder)
        return folder

    def edit(self, folder, name, old, new):
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text.replace(old, new, 1))

    def glyph(self, folder, font, code):
        """The rows of a glyph and the text of its block in a font file."""
        with open(os.path.join(folder, f"{font}.font"), encoding="utf-8") as handle:
            text = handle.read()
        start = text.index(f"glyph U+{code:04X} ")
        block = text[start:text.index("\n\n", start)]
        return block.split("\n")[1:], block

    def redraw(self, folder, font, code, change):
        """Replaces a glyph's rows by change(rows)."""
        rows, block = self.glyph(folder, font, code)
        self.edit(folder, f"{font}.font", block, "\n".join([block.split("\n")[0]] + change(rows)))

    def test_the_project_fonts_generate(self):
        # As the build runs it: a process of its own.
        result, out = self.run_generator(DATA, process=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "fonts.cpp"), encoding="utf-8") as handle:
            source = handle.read()
        self.assertIn("const Font Font_Medium = {214, 16, 13,", source)
        self.assertIn("const Font Font_Digits = {16, 5, 5,", source)

    def test_a_glyph_of_the_wrong_height_fails(self):
        folder = self.copy()
        self.edit(folder, "small.font", "glyph U+0041 A\n", "glyph U+0041 A\n......\n")
        self.assert_fails(folder, "small.font:", "15 rows, the height is 14")

    def test_uneven_rows_and_foreign_characters_fail(self):
        folder = self.copy()
        self.edit(folder, "medium.font", "glyph U+0042 B\n......\n", "glyph U+0042 B\n.......\n")
        self.edit(folder, "large.font", "glyph U+0043 C\n............\n", "glyph U+0043 C\n.....x......\n")
        self.assert_fails(folder, "rows of different widths", "a row may hold only")

    def test_missing_duplicate_and_foreign_codes_fail(self):
        folder = self.copy()
        self.edit(folder, "small.font", "glyph U+0041 A", "glyph U+0040 A")
        self.assert_fails(folder, "no glyph for U+0041", "U+0040 '@' is not in the coverage")
        folder = self.copy()
        self.edit(folder, "small.font", "glyph U+0042 B", "glyph U+0041 B")
        self.assert_fails(folder, "U+0041 twice or out of order")

    def test_a_dot_of_another_width_fails(self):
        folder = self.copy()
        self.edit(folder, "large.font", "glyph U+002E .\n" + "......\n" * 13,
                  "glyph U+002E .\n" + ".......\n" * 13)
        self.assert_fails(folder, "U+002E")  # rows of different widths first
        folder = self.copy()
        with open(os.path.join(folder, "digits.font"), encoding="utf-8") as handle:
            text = handle.read()
        start = text.index("glyph U+002E")
        block = text[start:text.index("\n\n", start)]
        wider = "\n".join([block.split("\n")[0]] + [row + "." for row in block.split("\n")[1:]])
        self.edit(folder, "digits.font", block, wider)
        self.assert_fails(folder, "'.' is 7 wide, the font's '.' width is 6")

    def test_a_capital_off_the_base_line_fails(self):
        folder = self.copy()
        with open(os.path.join(folder, "small.font"), encoding="utf-8") as handle:
            text = handle.read()
        start = text.index("glyph U+0045 E")
        rows = text[start:].split("\n")[1:15]
        moved = rows[1:] + [rows[0]]
        self.edit(folder, "small.font", "\n".join(["glyph U+0045 E"] + rows), "\n".join(["glyph U+0045 E"] + moved))
        self.assert_fails(folder, "'E' does not stand on the base line")

    def test_an_m_whose_middle_stroke_stops_short_fails(self):
        # The m that read "n": its middle stroke two rows high, in each font.
        for font, rows, message in (
                ("small", {9: "#...#.", 10: "#...#."}, "'m' shows 2 strokes in row 9"),
                ("medium", {10: "#...#.", 11: "#...#.", 12: "#...#."}, "'m' shows 2 strokes in row 10"),
                ("large", {r: "##......##.." for r in range(13, 17)}, "'m' shows 2 strokes in row 13")):
            with self.subTest(font):
                folder = self.copy()
                self.redraw(folder, font, ord("m"), lambda old: [rows.get(r, row) for r, row in enumerate(old)])
                self.assert_fails(folder, f"{font}.font: {message}: its 3 strokes run down to the base line")

    def test_a_u_open_at_the_top_and_a_short_stem_fail(self):
        folder = self.copy()
        # ш whose middle stroke starts a row low; т whose stem stops short.
        self.redraw(folder, "medium", 0x0448, lambda old: old[:7] + ["#...#."] + old[8:])
        self.redraw(folder, "small", 0x0442, lambda old: old[:10] + ["......"] + old[11:])
        self.assert_fails(folder, "medium.font: '\u0448' shows 2 strokes in row 7: its 3 strokes run up to the x-height",
                          "small.font: '\u0442' shows 0 strokes in row 10")

    def test_two_characters_drawn_alike_fail_unless_look_alikes(self):
        folder = self.copy()
        # и drawn as u, and a zero without its slash; а and a stay alike.
        u_rows, _ = self.glyph(folder, "small", ord("u"))
        o_rows, _ = self.glyph(folder, "large", ord("O"))
        self.redraw(folder, "small", 0x0438, lambda old: u_rows)
        self.redraw(folder, "large", ord("0"), lambda old: o_rows)
        self.assert_fails(folder, "small.font: U+0438 '\u0438' is drawn like U+0075 'u'",
                          "large.font: U+004F 'O' is drawn like U+0030 '0'")

    def test_a_mark_on_its_letter_or_a_letter_without_its_mark_fails(self):
        folder = self.copy()
        # ú whose u is a row taller than u (the acute then touches it), ç
        # whose cedilla eats into the c, é without its acute.
        self.redraw(folder, "medium", ord("ú"), lambda old: old[:6] + ["#...#."] + old[7:])
        self.redraw(folder, "large", ord("ç"), lambda old: old[:16] + ["..##..##...."] + old[17:])
        e_rows, _ = self.glyph(folder, "small", ord("e"))
        self.redraw(folder, "small", ord("é"), lambda old: e_rows)
        self.assert_fails(folder, "medium.font: 'ú': its mark must end by row 5, clear of its letter",
                          "large.font: 'ç' does not hold its letter 'c' whole",
                          "small.font: 'é' has no mark beside its letter 'e'")

    def test_a_bitmap_of_another_size_fails(self):
        folder = self.copy()
        self.edit(folder, "marks.bitmaps", "bitmap Bmp_BarFill 1x8 0", "bitmap Bmp_BarFill 2x8 0")
        self.assert_fails(folder, "Bmp_BarFill: rows are 1 wide, declared 2")
        folder = self.copy()
        self.edit(folder, "marks.bitmaps", "bitmap Bmp_ScrollDown 7x4 1", "bitmap Bmp_ScrollUp 7x4 1")
        self.assert_fails(folder, "bitmap Bmp_ScrollUp twice")


if __name__ == "__main__":
    GENERATOR, DATA = sys.argv[1], sys.argv[2]
    GeneratorCase.generator = GENERATOR
    unittest.main(argv=sys.argv[:1])
