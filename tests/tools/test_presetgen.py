"""The preset generator expands blocks and rows into writes, resolves them
through the value list, and refuses presets that name a missing value, a value
outside settings block 1, a number that does not fit, a value written twice or
a reference to the wrong actuator row."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import presetgen  # noqa: E402
from valuelist import Build  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
VALUES = None


def values():
    global VALUES
    if VALUES is None:
        VALUES = Build(os.path.join(ROOT, "data", "values")).values
    return VALUES


BLOCKS = open(os.path.join(ROOT, "data", "presets", "blocks.txt"), encoding="utf-8").read()
SCHEME_HEAD = "| Scheme | Blocks | Actuators | Relays at 100 % | Relay speed bit |\n"


class PresetFixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.files = {
            "blocks.txt": BLOCKS,
            "scheme_numbers.txt": "100-181\n200-264\n300-335\n400-449\n500-503\n",
            "standard.txt": "every: `Aktor1_RelaisNr` 1.\n- 1: `Aktor1_Funktion` 4.0.\n",
            "variant.txt": "every: `Solar_SystemId` 1.\n- 1: `Bedienercode` L2.3.\n",
            "volatile_writes.txt": "Solar_Urlaubsfunktion_Ueberwaermeabfuhr_Relais1_Funktion\n",
            "edition.txt": "- 1:\n  `Aktor1_Funktion` 4.0,\n  `Bedienercode` value of `EditionPresetOperatorCode`.\n"
                           "every: `Solar_SystemId` 10201.\n",
        }

    def tearDown(self):
        shutil.rmtree(self.dir)

    def build(self, **files):
        self.files.update(files)
        for name, text in self.files.items():
            with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
                f.write(text)
        return presetgen.PresetSet(self.dir, values())

    def faults(self, **files):
        with self.assertRaises(presetgen.PresetError) as caught:
            self.build(**files)
        return "\n".join(caught.exception.messages)

    @staticmethod
    def writes(preset):
        return {w.name: w.value for w in preset.writes}


class FlatLists(PresetFixture):
    def test_every_and_own_writes_with_function_ids(self):
        ps = self.build()
        self.assertEqual(self.writes(ps.standard[0]), {"Aktor1_RelaisNr": 1, "Aktor1_Funktion": 4})
        self.assertEqual(self.writes(ps.variant[0])["Bedienercode"], (2, 3))

    def test_refuses_bad_names_types_and_doubles(self):
        cases = [
            ("- 2: `Aktor1_Funktionn` 4.0.", "Aktor1_Funktionn is not in the value list"),
            ("- 2: `Aktor2_RelaisNr` 300.", "300 does not fit Aktor2_RelaisNr (i8)"),
            ("- 2: `Aktor2_RelaisNr` -1.", None),
            ("- 2: `Aktor2_RelaisNr` 2.1.", "gets a function id (f.i) but is no ..._Funktion value"),
            ("- 2: `Aktor1_RelaisNr` 2.", "writes Aktor1_RelaisNr a second time"),
            ("- 2: `Language` 300.", "300 does not fit Language (u8)"),
            ("- 2: `InbetriebnahmeAbgeschlossen` 2.", "2 does not fit InbetriebnahmeAbgeschlossen (bit6)"),
            ("- 2: `Solar_Sp1_dTein` 50.", "Solar_Sp1_dTein is not a variable of settings block 1"),
            ("- 2: `Systemzeit` 50.", "Systemzeit is not a variable of settings block 1"),
            ("- 2: `Bedienercode` L2.4.", "the operator-code setting has no code L2.4"),
            ("- 2: `Language` L2.1.", "an operator code does not fit Language"),
            ("- 2: `Bedienercode` 9614x.", "is no number, f.i, Lx.y or bytes list"),
            ("- 28: `Aktor2_RelaisNr` 2.", "28 is no standard preset number"),
            ("- 2: `Wsu1_Schaltuhr_Woche_TagMo_Daten` bytes 1 2.", "2 bytes do not fit"),
            ("2 `Aktor2_RelaisNr` 2", "expected 'every: ...' or '- N: ...'"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                text = self.files["standard.txt"].split("\n")[:2]
                if message is None:
                    self.build(**{"standard.txt": "\n".join(text + [line]) + "\n"})
                else:
                    self.assertIn(message, self.faults(**{"standard.txt": "\n".join(text + [line]) + "\n"}))

    def test_row_rule(self):
        good = ("- 2: `Aktor3_Funktion` 24.1, `Anlage_Wf1_Relais1_Funktion` 24.1, "
                "`Anlage_Wf1_Relais1_Nr` 3.\n")
        base = self.files["standard.txt"]
        self.build(**{"standard.txt": base + good})
        bad = good.replace("`Aktor3_Funktion` 24.1", "`Aktor3_Funktion` 25.1")
        self.assertIn("Anlage_Wf1_Relais1_Nr = 3 but actuator row 3 has 25.1, not 24.1",
                      self.faults(**{"standard.txt": base + bad}))
        nothing = good.replace("`Aktor3_Funktion` 24.1, ", "")
        self.assertIn("actuator row 3 has no function", self.faults(**{"standard.txt": base + nothing}))


class BlockSchemes(PresetFixture):
    def scheme(self, row):
        return self.build(**{"schemes_x.txt": SCHEME_HEAD + row + "\n"}).scheme[0]

    def test_blocks_rows_and_relays(self):
        p = self.scheme("| 405 | sys 1 mask 0; HK1 S1 1; N S4 7; D | 1: 39.1 R1; 16: 56.1 R7; "
                        "17: 57.1 O4; 18: 43.1 M2R5 | M1R2 | 1 V6 |")
        w = self.writes(p)
        self.assertEqual(w["Solar_SystemId"], 1)
        self.assertEqual(w["Heizung_Heizkreis1_Relais1_Nr"], 1)
        self.assertNotIn("Heizung_Heizkreis1_Relais2_Nr", w)  # no row 41.1
        self.assertEqual(w["Heizung_Heizkreis1_Relais2_Funktion"], 41 + 256)
        self.assertEqual(w["Heizung_Heizkreis1_Relais6_Nr"], 18)
        self.assertEqual(w["Heizung_RelaisAnforderung1_AAusgang1_Nr"], 17)
        self.assertEqual(w["Aktor18_RelaisNr"], 25)
        self.assertEqual(w["Aktor17_AusgangNr"], 4)
        self.assertNotIn("Aktor17_RelaisNr", w)
        self.assertEqual(w["Relais_Modul1_R2_MinDrehzahl"], 100)
        self.assertEqual(w["Relais_Virtuell_R6_ODrehzahl"], 1)
        self.assertEqual(w["Ausgang_Regler_A4_Signal"], 1)
        self.assertNotIn("Ausgang_Regler_A1_ODrehzahl", w)
        self.assertEqual(w["Wsu1_Schaltuhr_Woche_TagFr_Daten"], bytes([24, 88] + [0xFF] * 10))
        self.assertEqual(w["InbetriebnahmeAbgeschlossen"], 1)
        self.assertEqual(w["Solar_Sp5_Anstieg_R"], 20)

    def test_refuses_bad_rows(self):
        cases = [
            ("| 300 | sys -; HK1 S1 9 | 1: 4.0 R1 O1; 1: 39.1 R3 | - | - |", "actuator row 1 is listed twice"),
            ("| 300 | sys -; HK1 S1 9 | 1: 39.1 R1; 2: 39.1 R3 | - | - |", "function 39.1 is on rows 1 and 2"),
            ("| 300 | sys -; HK1 S1 9 | 101: 39.1 R1 | - | - |", "actuator row 101 is outside 1..100"),
            ("| 300 | sys -; HK1 S1 9 | 1: 39.1 R16 | - | - |", "'R16' is no relay"),
            ("| 300 | sys -; HK1 S1 9 | 1: 39.1 O3 | - | - |", "output O3, which has no [output 3] block"),
            ("| 300 | sys -; HK1-2 S1 9 | 1: 39.1 R1 | - | - |", "gives 1 sensors for 2 circuits"),
            ("| 300 | sys -; HK1 S1 9; Z | 1: 39.1 R1 | - | - |", "unknown entry 'Z'"),
            ("| 300 | sys -; HK1 S1 9; Tsoll | 1: 39.1 R1 | - | - |", "unknown entry 'Tsoll'"),
            ("| 190 | sys -; HK1 S1 9 | 1: 39.1 R1 | - | - |", "190 is no scheme preset number"),
            ("| 300 | sys -; HK1 S1 9 | 1: 39.1 R1 | 1 1 | - |", "writes Relais_Regler_R1_MinDrehzahl a second time"),
            ("| 300 | sys -; N S4 7 | 1: 39.1 R1 | - | - |", "backup heating without heating circuits"),
        ]
        for row, message in cases:
            with self.subTest(row=row):
                self.assertIn(message, self.faults(**{"schemes_x.txt": SCHEME_HEAD + row + "\n"}))


COLUMN_HEAD = ("| Preset | `Solar_SystemId` | Actuators | Optional functions | Relays at 100 % | "
               "Relay speed bit | Outputs at 20 % | Output speed bit | Stores | Mask | Code |\n")


class ColumnSchemes(PresetFixture):
    def scheme(self, row):
        return self.build(**{"schemes_c.txt": COLUMN_HEAD + row + "\n"}).scheme[0]

    def test_columns(self):
        p = self.scheme("| 209 | 20201 | 1: 2.1 R1 O1; 4: 12.1 R5 O3; 5: 25.1 R4 | Sol1 t9 S5 12.1>4; "
                        "A2 t6 S3,4 25.1>5 62.1 63.1 | 1 | 3 | 1 | 3 | 2 | 3 | yes; commissioning bit not written |")
        w = self.writes(p)
        self.assertNotIn("InbetriebnahmeAbgeschlossen", w)
        self.assertEqual(w["Bedienercode"], (2, 3))
        self.assertEqual(w["Solar_SystemId"], 20201)
        self.assertEqual(w["Solar_Wf1_ExtWT_Relais1_Nr"], 4)
        self.assertEqual(w["Solar_Wf1_ExtWT_SpeicherMaske"], 3)
        self.assertEqual(w["Anlage_Wf2_Relais1_Nr"], 5)
        self.assertEqual(w["Anlage_Wf2_Relais3_Funktion"], 63 + 256)
        self.assertNotIn("Anlage_Wf2_Relais2_Nr", w)
        self.assertEqual(w["Anlage_Wf2_Feststoffkessel_Mischer_dtIntervall"], 2)
        self.assertEqual(w["Ausgang_Regler_A3_ODrehzahl"], 1)
        self.assertEqual(w["Solar_Sp2_Tsoll_F"], 1400)
        self.assertNotIn("Solar_Sp1_Tsoll_C", w)

    def test_unchanged_columns_write_nothing(self):
        w = self.writes(self.scheme("| 100 | = | 1: 4.0 R1 O1 | - | 1 | - | 1 | 1 | - | = | - |"))
        self.assertNotIn("Solar_SystemId", w)
        self.assertNotIn("Solar_Funktionskontrolle_SpeicherMaximal_SpeicherMaske", w)
        self.assertNotIn("Bedienercode", w)
        self.assertEqual(w["InbetriebnahmeAbgeschlossen"], 1)

    def test_refuses_bad_rows(self):
        cases = [
            ("| 106 | 1 | 2: 25.1 R3 | A1 t6 S3,2 25.1>1 62.1 63.1 | 3 | - | - | - | - | 0 | - |",
             "Anlage_Wf1_Relais1_Nr = 1 but actuator row 1 has no function"),
            ("| 106 | 1 | 2: 25.1 R3 | A1 t7 S3,2 25.1>2 | 3 | - | - | - | - | 0 | - |", "no block [type 7]"),
            ("| 106 | 1 | 2: 25.1 R3 | A1 t6 S3 25.1>2 | 3 | - | - | - | - | 0 | - |", "two or three sensors"),
            ("| 106 | 1 | 2: 25.1 R3 | - | 3 | - | - | - | - | 0 | maybe |", "column Code must be"),
            ("| 106 | 1 | 2: 25.1 R3 | - | 3 | - |", "expected 11 columns"),
            ("| 10x | 1 | 2: 25.1 R3 | - | 3 | - | - | - | - | 0 | - |", "'10x' is no number"),
            ("| 106 | 1 | 2: 25.1 R3 | - | 3 | - | - | - | - | all | - |", "'all' is no number"),
        ]
        for row, message in cases:
            with self.subTest(row=row):
                self.assertIn(message, self.faults(**{"schemes_c.txt": COLUMN_HEAD + row + "\n"}))


class EditionPresets(PresetFixture):
    def test_one_write_a_line_and_the_common_part_last(self):
        ps = self.build()
        self.assertEqual([w.name for w in ps.edition[0].writes], ["Aktor1_Funktion", "Bedienercode", "Solar_SystemId"])
        self.assertEqual(ps.edition[0].writes[1].value, "EditionPresetOperatorCode")

    def test_a_misspelt_name_is_refused_with_its_file_and_line(self):
        text = "- 1:\n  `Aktor1_Funktion` 4.0,\n  `Aktor1_RelaisNrr` 3.\n"
        self.assertIn("edition.txt:3: Aktor1_RelaisNrr is not in the value list", self.faults(**{"edition.txt": text}))

    def test_refuses_bad_copies_and_numbers(self):
        cases = [
            ("- 1: `Bedienercode` value of `Bedienercodee`.", "the setting Bedienercodee is not in the value list"),
            ("- 1: `Language` value of `EditionPresetOperatorCode`.", "Language (u8) cannot take the value of"),
            ("- 3: `Aktor1_Funktion` 4.0.", "3 is no edition preset number"),
            ("  `Aktor1_Funktion` 4.0.", "a write before any"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                self.assertIn(message, self.faults(**{"edition.txt": text + "\n"}))


class RealData(unittest.TestCase):
    def test_the_preset_lists_pass_and_cover_their_tables(self):
        ps = presetgen.PresetSet(os.path.join(ROOT, "data", "presets"), values())
        self.assertEqual(len(ps.valid), 237)
        self.assertEqual(sorted(p.number for p in ps.standard), list(range(1, 28)))
        self.assertEqual(sorted(p.number for p in ps.variant), list(range(1, 12)) + [21, 22])
        self.assertEqual(sorted(p.number for p in ps.edition), [1, 2])
        self.assertEqual(sorted(p.number for p in ps.scheme), sorted(ps.valid))
        self.assertEqual(ps.missing_schemes(), [])

    def test_generated_source(self):
        out = tempfile.mkdtemp()
        try:
            self.assertEqual(presetgen.main(["--out", out]), 0)
            with open(os.path.join(out, "presets_gen.cpp"), encoding="utf-8") as f:
                text = f.read()
            self.assertIn("const PresetList SchemePresetLists[404]", text)
            self.assertIn("const PresetList StandardPresetLists[28]", text)
            self.assertIn("const PresetList EditionPresetLists[3]", text)
        finally:
            shutil.rmtree(out)


if __name__ == "__main__":
    unittest.main()
