"""The menu generator places the pages at their ids, builds composites and
actions from the items, writes the tables, and refuses menus that name a text,
a value, a page or a condition that does not exist."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import gen_menus  # noqa: E402
import gen_texts  # noqa: E402

LANGS = gen_texts.LANGUAGES
VALUES = """id\tname\ttype\tblock\toffset\tdefault\tkey\tnotify\tdescribe\tformat
70\tLanguage\tu8\t1
100\tHk1_Name\ti16\tV
101\tHk1_Modus\ti8\t1
102\tHk1_TMax\talias.temp\t
103\tHk1_TMax_C\ti16\t1
104\tHk1_TMax_F\ti16\t1
105\tHk1_OPumpe\tbit0\t1
106\tHk1_Status\ti8\tV
"""


def text_row(name, word):
    return "\t".join([name] + [f"{word} {code}" for code in LANGS])


class MenuGeneratorTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.menus = os.path.join(self.dir, "menus")
        self.conditions = os.path.join(self.dir, "conditions")
        self.texts = os.path.join(self.dir, "texts")
        for folder in (self.menus, self.conditions, self.texts):
            os.makedirs(folder)
        self.write(self.dir, "values.tsv", VALUES)
        self.write(self.texts, "languages.tsv", "".join(f"{i}\t{c}\tL{c}\n" for i, c in enumerate(LANGS)))
        self.write(self.texts, "codes.tsv", "Strich\t-\n")
        self.write(self.texts, "lists.tsv", "")
        rows = [text_row(n, w) for n, w in (("M_Haupt", "Main"), ("M_Hk", "Circuit"), ("M_Back", "Back"),
                                            ("W_Modus", "Mode"), ("W_TMax", "Tmax"))]
        rows.append("\t".join(["M_Nr{1..3}"] + [f"No {{n}} {code}" for code in LANGS]))
        self.write(self.texts, "menus.tsv", "name\t" + "\t".join(LANGS) + "\n" + "\n".join(rows) + "\n")
        self.write(self.conditions, "simple.tsv",
                   "name\ttest\tvalue\tvalue2\tconstant\tfor\n"
                   "Hk1_Vorhanden\tpresent\tHk1_Name\t-\t-\t-\n"
                   "Hk1_Pumpe\tbit_set\tHk1_OPumpe\t-\t-\t-\n"
                   "Hk1_Modus_Eins\tequals\tHk1_Modus\t-\t1\t-\n"
                   "Chevron\tchevron\t-\t-\t-\t-\n"
                   "Stufe{n}\tuser_level\t-\t-\t{n}\tn=2..3\n")
        self.write(self.menus, "commands.tsv", "Loeschen\n")
        self.write(self.menus, "a.menu",
                   "page Haupt id=2 title=M_Haupt\n"
                   "  M_Hk if=Hk1_Vorhanden,Chevron do=jump:Hk1\n"
                   "  each n=2..3 M_Nr{n} if=Stufe{n} do=lang:de\n"
                   "page Hk{n} title=M_Hk for n=1..1\n"
                   "  auto Hk{n}\n"
                   "  M_Back if=Hk1_Pumpe,Hk1_Modus_Eins do=cmd:Loeschen\n"
                   "  M_Back do=back\n"
                   "page Zeta title=M_Back\n"
                   "page Alpha title=M_Back\n")

    def tearDown(self):
        shutil.rmtree(self.dir)

    @staticmethod
    def write(folder, name, text):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as handle:
            handle.write(text)

    def generate(self):
        out = os.path.join(self.dir, "out")
        stderr = io.StringIO()
        with contextlib.redirect_stderr(stderr), contextlib.redirect_stdout(io.StringIO()):
            code = gen_menus.main(["--menus", self.menus, "--conditions", self.conditions, "--texts", self.texts,
                                   "--values", os.path.join(self.dir, "values.tsv"), "--out-ui", out,
                                   "--out-values", out])
        return code, stderr.getvalue(), out

    def read(self, out, name):
        with open(os.path.join(out, name), encoding="utf-8") as handle:
            return handle.read()

    def assert_fault(self, *messages):
        code, stderr, out = self.generate()
        self.assertEqual(code, 1, stderr)
        for message in messages:
            self.assertIn(message, stderr)
        self.assertFalse(os.path.exists(os.path.join(out, "menus_gen.cpp")))

    def assert_each_appended_line_fails(self, folder, name, cases):
        """Each (line, message): the file with the line appended fails with the message."""
        with open(os.path.join(folder, name), encoding="utf-8") as handle:
            base = handle.read()
        for line, message in cases:
            with self.subTest(line=line):
                self.write(folder, name, base + line)
                self.assert_fault(message)

    def test_pages_take_their_fixed_ids_and_the_rest_fill_in_name_order(self):
        code, stderr, out = self.generate()
        self.assertEqual(code, 0, stderr)
        header = self.read(out, "menus_gen.h")
        for name, number in (("Alpha", 0), ("Hk1", 1), ("Haupt", 2), ("Zeta", 3)):
            self.assertIn(f"MENU_{name} = {number},", header)
        names = self.read(out, "ui_names_gen.cpp")
        # The names in id order, and their positions in byte-wise order of the names.
        self.assertIn('"Alpha\\0"\n    "Hk1\\0"\n    "Haupt\\0"\n    "Zeta\\0"', names)
        self.assertIn("MenuPositionsByName[] = {0, 2, 1, 3};", names)

    def test_auto_lines_edit_the_settings_that_have_a_label_and_skip_alias_copies(self):
        code, stderr, out = self.generate()
        self.assertEqual(code, 0, stderr)
        menus = self.read(out, "menus_gen.cpp")
        self.assertIn("{&Txt_W_Modus, 0, 0, 101, 0, Menu_ActionEditLineValue}", menus)
        self.assertIn("{&Txt_W_TMax, 0, 0, 102, 0, Menu_ActionEditLineValue}", menus)
        self.assertNotIn(", 103, 0, Menu_ActionEditLineValue", menus)
        self.assertNotIn(", 100, 0, Menu_ActionEditLineValue", menus)  # a volatile value

    def test_composites_are_named_by_their_members_and_listed_with_a_closing_zero(self):
        code, stderr, out = self.generate()
        self.assertEqual(code, 0, stderr)
        names = self.read(out, "ui_names_gen.cpp")
        # Byte-wise order: Chevron, Hk1_Modus_Eins, Hk1_Pumpe, Hk1_Pumpe,Hk1_Modus_Eins, Hk1_Vorhanden, ...
        order = ["Chevron", "Hk1_Modus_Eins", "Hk1_Pumpe", "Hk1_Pumpe,Hk1_Modus_Eins", "Hk1_Vorhanden",
                 "Hk1_Vorhanden,Chevron", "Stufe2", "Stufe3"]
        self.assertIn("\n".join(f'    "{n}\\0"' for n in order), names)
        conditions = self.read(out, "conditions_gen.cpp")
        self.assertIn("Conditions_Members[] = {0, 32770, 32769, 0, 32772, 32768, 0}", conditions)
        self.assertIn("Conditions_CompositeIndex[] = {0, 0, 0, 1, 0, 4, 0, 0}", conditions)

    def test_actions_are_sorted_by_name_and_a_jump_opens_its_named_page(self):
        code, stderr, out = self.generate()
        self.assertEqual(code, 0, stderr)
        actions = self.read(out, "menu_actions_gen.cpp")
        self.assertIn("void Menu_ActionMenuJump_Hk1(const MenuItem* Item) { (void)Item; MenuActions_Jump(1); }",
                      actions)
        self.assertIn("MenuActions_SetLanguage(0);", actions)
        self.assertIn("MenuActions_NotYet(Item);", actions)
        table = actions[actions.index("MenuActions_Names[]"):]
        listed = [line.strip().strip('",') for line in table.splitlines()[1:-1]]
        self.assertEqual(listed, sorted(listed, key=lambda n: n.encode()))

    def test_commands_call_their_function_or_the_hook_a_higher_layer_installs(self):
        self.write(self.menus, "commands.tsv", "Loeschen\tMenuCommands_Loeschen\nZaehlen\thook\nLeer\n")
        self.write(self.menus, "b.menu", "page Beta title=M_Back\n  M_Back do=cmd:Zaehlen\n  M_Back do=cmd:Leer\n")
        code, stderr, out = self.generate()
        self.assertEqual(code, 0, stderr)
        actions = self.read(out, "menu_actions_gen.cpp")
        # The bound function is declared before its caller.
        self.assertLess(actions.index("void MenuCommands_Loeschen(const MenuItem* Item);"),
                        actions.index("{ (void)Item; MenuCommands_Loeschen(Item); }"))
        self.assertIn("void Menu_ActionCommand_Zaehlen(const MenuItem* Item) { (void)Item; "
                      "MenuActions_RunCommandHook(MENU_COMMAND_Zaehlen, Item); }", actions)
        self.assertIn("void Menu_ActionCommand_Leer(const MenuItem* Item) { (void)Item; MenuActions_NotYet(Item); }",
                      actions)
        header = self.read(out, "menus_gen.h")
        self.assertIn("MENU_COMMAND_Zaehlen = 0,", header)
        self.assertIn("MENU_COMMAND_HOOK_COUNT = 1,", header)
        shutil.rmtree(out)
        self.write(self.menus, "commands.tsv", "Loeschen\tnot-a-name\n")
        self.assert_fault("commands.tsv:1: command Loeschen: 'not-a-name' is neither a function name nor hook")

    def test_references_to_missing_things_are_refused_with_their_place(self):
        cases = [
            ("  M_Nix do=back\n", "a.menu:10: page Alpha: no text record M_Nix"),
            ("  M_Back v=Nirgends do=edit\n", "a.menu:10: page Alpha: no value Nirgends"),
            ("  M_Back do=jump:Nirgends\n", "a.menu:10: jump to Nirgends: no such page"),
            ("  M_Back if=Unbekannt\n", "a.menu:10: page Alpha: no condition Unbekannt"),
            ("  M_Back if=Chevron,Chevron\n", "names a member twice"),
            ("  M_Back if=Hk1_Pumpe,Chevron,Stufe2,Stufe3,Hk1_Vorhanden,Hk1_Modus_Eins\n", "at most 5 members"),
            ("  M_Back do=cmd:Unbekannt\n", "command Unbekannt is not listed"),
            ("  M_Back do=lang:xx\n", "language xx"),
            ("  M_Back do=expr:1234:Hk1_OPumpe:-:-:Alpha\n", "32 lower-case hexadecimal digits"),
            ("  M_Back do=edit\n", "edits no value"),
        ]
        self.assert_each_appended_line_fails(self.menus, "a.menu", cases)

    def test_page_faults(self):
        cases = [
            ("page Beta id=2 title=M_Back\n", "page Beta: id 2 taken by Haupt"),
            ("page Beta id=1018 title=M_Back\n", "id 1018 outside 0..1017"),
            ("page Alpha title=M_Back\n", "page Alpha defined twice"),
            ("page Gamma{n} title=M_Back for n=3..1\n", "is no range"),
            ("page Gamma{k} title=M_Back for n=1..2\n", "{k} in 'Gamma{k}' has no range"),
            ("page Gamma title=M_Back\n  auto Nirgends\n", "auto Nirgends: no setting of the value list matches"),
            ("page Beta title=M_Back\n  each n=1..180 M_Back\n  M_Back do=jump:Beta\n",
             "only a page no line jumps to may be longer"),
        ]
        self.assert_each_appended_line_fails(self.menus, "a.menu", cases)

    def test_condition_faults(self):
        cases = [
            ("X\tbigger\tHk1_Modus\t-\t-\t-\n", "unknown test 'bigger'"),
            ("X\tbit_set\tHk1_Modus\t-\t-\t-\n", "Hk1_Modus is no bit"),
            ("X\tequals\tHk1_Modus\t-\t-\t-\n", "test equals needs a constant"),
            ("X\tpresent\t-\t-\t-\t-\n", "test present needs first value"),
            ("X\tpresent\tNirgends\t-\t-\t-\n", "condition X: no value Nirgends"),
            ("Chevron\tnop\t-\t-\t-\t-\n", "condition Chevron defined twice"),
            ("X\tone_of\tHk1_Modus\t-\t1|40\t-\n", "one_of takes members 0..31"),
            ("X\trelay_or_output\tHk1_OPumpe\tHk1_OPumpe\tHk1_Modus\t-\n", "takes RELAY_NUMBER:OUTPUT_NUMBER"),
            ("X\trelay_or_output\tHk1_OPumpe\tHk1_OPumpe\tHk1_Modus:Nirgends\t-\n", "takes RELAY_NUMBER:OUTPUT"),
            ("X\tstatus_link_group\t-\t-\t4\t-\n", "status_link_group takes a group 0..3"),
            ("X\tstore_maximum\tHk1_Name\tHk1_Modus\t8\t-\n", "store_maximum takes a bit 0..7"),
            ("X\tpump_state\tHk1_OPumpe\tHk1_Name\t2\t-\n", "pump_state takes 1 (on) or 0 (off)"),
            ("X\teither\tHk1_Name\t-\t-\t-\n", "test either needs second value"),
            ("X\trelay_choice\t-\t-\t47\t-\n", "relay_choice takes a number 1..46, not 47"),
            ("X\tsensor_choice\t-\t-\t0\t-\n", "sensor_choice takes a number 1..78, not 0"),
            ("X\tfree_slot\t-\t-\t4\t-\n", "free_slot takes a block group (2, 3, 5, 6, 7), not 4"),
            ("X\tfunction_new\t-\t-\t-\t-\n", "test function_new needs a constant"),
        ]
        self.assert_each_appended_line_fails(self.conditions, "simple.tsv", cases)

    def test_more_conditions_than_the_ids_hold_are_refused(self):
        # The fixture has six simple conditions and one composite line.
        with open(os.path.join(self.conditions, "simple.tsv"), encoding="utf-8") as handle:
            base = handle.read()
        spare = gen_menus.CONDITION_LIMIT - 8
        self.write(self.conditions, "simple.tsv", base + f"Extra{{n}}\tnop\t-\t-\t-\tn=1..{spare}\n")
        code, stderr, out = self.generate()
        self.assertEqual(code, 0, stderr)
        shutil.rmtree(out)
        self.write(self.conditions, "simple.tsv", base + f"Extra{{n}}\tnop\t-\t-\t-\tn=1..{spare + 1}\n")
        self.assert_fault("the ids hold 3,315")

    def test_one_of_becomes_a_mask_and_numbered_texts_carry_their_number(self):
        self.assertEqual(gen_menus.parse_constant("one_of", "0|2|4"), 0b10101)
        # The two number values of relay_or_output travel as their ids, high and low.
        values = gen_menus.Values(os.path.join(self.dir, "values.tsv"), gen_menus.Faults())
        packed = gen_menus.parse_constant("relay_or_output", "Hk1_Name:Hk1_Modus", values)
        self.assertEqual((packed >> 16, packed & 0xFFFF), (values.ids["Hk1_Name"], values.ids["Hk1_Modus"]))
        faults = gen_texts.Faults()
        self.assertEqual(gen_texts.expand_numbered("x", "M_Nr{2..3}", faults), [("M_Nr2", 2), ("M_Nr3", 3)])
        self.assertEqual(gen_texts.expand_numbered("x", "M_Nr{3..2}", faults), [])
        self.assertIn("a numbered record is Name{a..b}Rest", faults.lines[0])


if __name__ == "__main__":
    unittest.main()
