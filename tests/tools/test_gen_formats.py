"""The format generator refuses bad format tables with the place and the
reason, and writes one callback per row that the value generator can bind."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import gen_formats  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TEXTS = os.path.join(ROOT, "data", "texts")

NUMBERS = 'name\tsuffix\tdivisor\tdecimals\nFormat_C\t" °C"\t1\t1\nFormat_F\t" °F"\t1\t1\n'
UNITS = "name\tselector\tmetric\timperial\tfloor\nFormat_T\ttemperature\tFormat_C\tFormat_F\t-8000\n"
ENUMS = "text\tlist\tformat\nText_JaNein\tJaNein\tFormat_JaNein\nText_Sprache\tSprache\t-\n"


class FormatTablesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.data = os.path.join(self.dir, "formats")
        self.out = os.path.join(self.dir, "out")
        os.makedirs(self.data)
        self.tables(NUMBERS, UNITS, ENUMS)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def tables(self, numbers, units, enums):
        for name, text in (("numbers.tsv", numbers), ("units.tsv", units), ("enums.tsv", enums)):
            with open(os.path.join(self.data, name), "w", encoding="utf-8") as f:
                f.write(text)

    def run_generator(self):
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            status = gen_formats.main(["--data", self.data, "--texts", TEXTS, "--out", self.out])
        return status, errors.getvalue()

    def assertFault(self, numbers, units, enums, *fragments):
        self.tables(numbers, units, enums)
        status, errors = self.run_generator()
        self.assertEqual(status, 1, errors)
        for fragment in fragments:
            self.assertIn(fragment, errors)

    def test_good_tables_give_one_callback_per_row(self):
        status, errors = self.run_generator()
        self.assertEqual(status, 0, errors)
        with open(os.path.join(self.out, "formats_gen.cpp"), encoding="utf-8") as f:
            source = f.read()
        self.assertIn('Format_AppendNumber(Value, 1, 1, " \\302\\260C", Flags)', source)
        self.assertIn("Format_AppendByUnit(Id, Value, Flags, UNIT_BIT_TEMPERATURE, -8000, Format_C, Format_F)",
                      source)
        self.assertIn("Format_AppendMemberText(&TxtListe_Sprache, Value)", source)
        self.assertIn("uint32_t Format_JaNein(ValueId Id, int32_t Value, uint32_t Flags) { return Text_JaNein(Value); }",
                      source)
        self.assertEqual(gen_formats.format_names(self.data), {"Format_C", "Format_F", "Format_T", "Format_JaNein"})

    def test_a_text_function_named_again_over_its_list_serves_one_more_format(self):
        self.tables(NUMBERS, UNITS, ENUMS + "Text_JaNein\tJaNein\tFormat_Schalter\n")
        status, errors = self.run_generator()
        self.assertEqual(status, 0, errors)
        with open(os.path.join(self.out, "formats_gen.cpp"), encoding="utf-8") as f:
            source = f.read()
        self.assertEqual(source.count("uint32_t Text_JaNein(int32_t Value) {"), 1)
        self.assertIn("uint32_t Format_Schalter(ValueId Id, int32_t Value, uint32_t Flags) { return Text_JaNein(Value); }",
                      source)
        with open(os.path.join(self.out, "formats_gen.h"), encoding="utf-8") as f:
            self.assertEqual(f.read().count("uint32_t Text_JaNein(int32_t Value);"), 1)
        # Over another list, or with a format callback taken, the name clashes.
        self.assertFault(NUMBERS, UNITS, ENUMS + "Text_JaNein\tAktivierung\tFormat_Y\n",
                         "Text_JaNein is also defined at enums.tsv:2")
        self.assertFault(NUMBERS, UNITS, ENUMS + "Text_JaNein\tJaNein\tFormat_JaNein\n",
                         "Format_JaNein is also defined at enums.tsv:2")

    def test_faults_name_their_place(self):
        self.assertFault(NUMBERS + 'Format_X\t" €"\t1\t0\n', UNITS, ENUMS, "numbers.tsv:4", "the fonts have no '€'")
        self.assertFault(NUMBERS + 'Format_X\t" K"\t0\t0\n', UNITS, ENUMS, "divisor '0'")
        self.assertFault(NUMBERS + 'Format_X\t K\t1\t0\n', UNITS, ENUMS, "not in double quotes")
        self.assertFault(NUMBERS + 'Format_C\t" K"\t1\t0\n', UNITS, ENUMS, "Format_C is also defined at numbers.tsv:2")
        self.assertFault(NUMBERS, UNITS + "Format_P\tpressure\tFormat_Bar\tFormat_F\t-\n", ENUMS,
                         "no number formatter Format_Bar")
        self.assertFault(NUMBERS, UNITS + "Format_P\tenergy\tFormat_C\tFormat_F\t-\n", ENUMS, "unknown selector")
        self.assertFault(NUMBERS, UNITS, ENUMS + "Text_X\tKeineListe\tFormat_X\n", "no member list KeineListe")
        self.assertFault(NUMBERS, UNITS, "text\tformat\n", "the first row names the columns")


if __name__ == "__main__":
    unittest.main()
