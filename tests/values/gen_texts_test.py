#!/usr/bin/env python3
"""The text generator fails on faulty tables with a message that names the
fault, and generates from sound ones.

    gen_texts_test.py <tools/gen_texts.py> <data/texts>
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

LANGUAGES = "de en fr es it fi nl cz sv bg hr pl ro ru pt tr hu".split()
NAMES = ["Deutsch", "English", "Français", "Español", "Italiano", "Suomi", "Nederlands", "Česky", "Svenska",
         "Български", "Hrvatski", "Polski", "Română", "Русский", "Português", "Türkçe", "Magyar"]
HEADER = "\t".join(["name"] + LANGUAGES)
NO = ["Nein", "No", "Non", "No", "No", "Ei", "Nee", "Ne", "Nej", "Не", "Ne", "Nie", "Nu", "Нет", "Não", "Hayır", "Nem"]
YES = ["Ja", "Yes", "Oui", "Sí", "Sì", "Kyllä", "Ja", "Ano", "Ja", "Да", "Da", "Tak", "Da", "Да", "Sim", "Evet", "Igen"]


def row(name, texts):
    return "\t".join([name] + texts)


class Generator(GeneratorCase):
    output = "texts.cpp"

    def tables(self, texts=None, lists=None, languages=None, codes=None):
        """A data folder: the given files, sound defaults for the others."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder, True)
        files = {
            "languages.tsv": languages if languages is not None else
            "\n".join(f"{i}\t{code}\t{NAMES[i]}" for i, code in enumerate(LANGUAGES)),
            "codes.tsv": codes if codes is not None else "Strich\t-",
            "lists.tsv": lists if lists is not None else "JaNein\t0\tNein\nJaNein\t1\tJa",
            "answers.tsv": texts if texts is not None else "\n".join([HEADER, row("Nein", NO), row("Ja", YES)]),
        }
        for name, content in files.items():
            data = content if isinstance(content, bytes) else (content + "\n").encode("utf-8")
            with open(os.path.join(folder, name), "wb") as handle:
                handle.write(data)
        return folder

    def test_sound_tables_generate_records_and_lists(self):
        result, out = self.run_generator(self.tables())
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(out, "texts.cpp"), encoding="utf-8") as handle:
            source = handle.read()
        self.assertIn('const SprachText Txt_Nein = {{"Nein", "No", "Non"', source)
        # Non-ASCII bytes as octal escapes: "Não".
        self.assertIn('"N\\303\\243o"', source)
        self.assertIn("const TextList TxtListe_JaNein = {Liste_JaNein, 2};", source)
        self.assertIn("const TextList TxtListe_Sprache = {Liste_Sprache, 17};", source)
        # A language reads the same in every menu language; a code too.
        self.assertIn('Txt_Sprache_Hu = {{"Magyar", "Magyar"', source)
        self.assertIn('Txt_Strich = {{"-", "-"', source)

    def test_the_project_tables_are_sound(self):
        # As the build runs it: a process of its own.
        result, _ = self.run_generator(DATA, process=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_missing_language_fails(self):
        # An empty field, and a row cut short.
        empty = NO.copy()
        empty[LANGUAGES.index("ro")] = ""
        self.assert_fails(self.tables(texts="\n".join([HEADER, row("Nein", empty), row("Ja", YES)])),
                          "answers.tsv:2: record Nein: language ro missing")
        self.assert_fails(self.tables(texts="\n".join([HEADER, row("Nein", NO), row("Ja", YES[:15])])),
                          "record Ja: language tr missing", "record Ja: language hu missing")

    def test_a_duplicate_name_fails(self):
        self.assert_fails(self.tables(texts="\n".join([HEADER, row("Nein", NO), row("Ja", YES), row("Nein", NO)])),
                          "answers.tsv:4: record Nein defined twice (first at answers.tsv:2)")
        self.assert_fails(self.tables(codes="Nein\t-"), "record Nein defined twice")

    def test_bytes_that_are_not_utf8_fail(self):
        texts = ("\n".join([HEADER, row("Nein", NO), row("Ja", YES)]) + "\n").encode("utf-8")
        texts = texts.replace("Não".encode("utf-8"), b"N\xe3o")  # Latin-1, not UTF-8
        self.assert_fails(self.tables(texts=texts), "answers.tsv:2: not UTF-8")

    def test_characters_the_fonts_lack_fail(self):
        cases = [("&", "U+0026"), ("ș", "U+0219"), ("ё", "U+0451"), ("Ш", "U+0428"), ("€", "U+20AC")]
        for character, code in cases:
            changed = NO.copy()
            changed[0] = "Nein" + character
            self.assert_fails(self.tables(texts="\n".join([HEADER, row("Nein", changed), row("Ja", YES)])),
                              f"record Nein, de: the fonts have no {character!r} ({code})")

    def test_texts_longer_than_the_line_fail(self):
        changed = NO.copy()
        changed[1] = "x" * 32
        self.assert_fails(self.tables(texts="\n".join([HEADER, row("Nein", changed), row("Ja", YES)])),
                          "record Nein, en: 32 characters, the text line holds 31")

    def test_letters_outside_the_fonts_coverage_fail(self):
        # The fonts hold the accented letters of data/fonts/coverage.txt and no others.
        for character, code in [("ď", "U+010F"), ("Ř", "U+0158"), ("ё", "U+0451")]:
            changed = YES.copy()
            changed[7] = "Ano" + character
            self.assert_fails(self.tables(texts="\n".join([HEADER, row("Nein", NO), row("Ja", changed)])),
                              f"record Ja, cz: the fonts have no {character!r} ({code})")
        result, _ = self.run_generator(self.tables(texts="\n".join(
            [HEADER, row("Nein", NO), row("Ja", YES), row("Buchstaben", ["ÁÄÇÎÖÚÜßÉÍÓŠŽŞİôòšžč"] * 17)])))
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_faulty_lists_fail(self):
        self.assert_fails(self.tables(lists="JaNein\t0\tNein\nJaNein\t1\tJaa"), "list JaNein: member 1 names no record (Jaa)")
        self.assert_fails(self.tables(lists="JaNein\t0\tNein\nJaNein\t0\tJa"), "list JaNein: member 0 listed twice")
        self.assert_fails(self.tables(lists="JaNein\t-1\tNein"), "member '-1' is not a number from 0")

    def test_a_faulty_header_or_language_order_fails(self):
        self.assert_fails(self.tables(texts="\n".join([row("Nein", NO), row("Ja", YES)])),
                          "the first row names the columns")
        swapped = "\n".join(f"{i}\t{code}\t{NAMES[i]}" for i, code in enumerate(LANGUAGES)).replace("0\tde", "0\ten", 1)
        self.assert_fails(self.tables(languages=swapped), "language 0 en: expected 0 de")


if __name__ == "__main__":
    GENERATOR, DATA = sys.argv[1], sys.argv[2]
    GeneratorCase.generator = GENERATOR
    unittest.main(argv=sys.argv[:1], verbosity=1)
