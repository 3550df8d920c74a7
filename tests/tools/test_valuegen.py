"""The value-list generator refuses bad lists with a clear message and turns a
good one into C++ sources."""

import contextlib
import io
import os
import shutil
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import valuegen  # noqa: E402
from valuelist import Build, ValueListError, keys  # noqa: E402
from valuelist.parse import expand_braces  # noqa: E402

STORE = """
unit_byte = "Einheiten"
[block.1]
size = 64
reserved = [[0, 2, "version slot"], [60, 4, "CRC slot"]]
[block.2]
size = 32
reserved = [[0, 2, "version slot"], [30, 2, "CRC slot"]]
[block.V]
size = 32
word_default = 7
"""

GOOD = """
[[family]]
name = ""
records = { S = { block = 1 } }
members = '''
10  Einheiten     bit1   S  .  0
11  Sprache       u8     S  .  3
'''

[[family]]
name = "Geraet#"
labels = "{1..3}"
id = 100
stride = 5
object = "Geraet"
records = { E = { block = 1, size = 4 }, L = { block = "V" } }
members = '''
+0  -             group       -  -  -
+1  _Grenze       alias.temp  -  -  -
+2  _Grenze_C     i16         E  0  450,500,550
+3  _Grenze_F     i16         E  2  1130
+4  _Alter        i8          L  0  -
'''
"""


def _colliding_names():
    """Two names whose first key candidates are equal (found by a search over
    WertN once; checked here so that the test keeps meaning what it says)."""
    first, second = "Wert3985819", "Wert4420602"
    assert keys.first_candidate(first) == keys.first_candidate(second)
    return first, second


def _read(path):
    with open(path) as f:
        return f.read()


class ListFixture(unittest.TestCase):
    """A temporary data directory holding one family file."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.write("store.toml", STORE)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w") as f:
            f.write(textwrap.dedent(text))

    def build(self, families, with_keys=True):
        self.write("list.toml", families)
        build = Build(self.dir)
        if with_keys:
            build.assign_keys()
            build.apply_keys()
        return build

    def assertFault(self, families, *fragments, keys_text=None):
        self.write("list.toml", families)
        if keys_text is not None:
            self.write("keys.tsv", keys_text)
        with self.assertRaises(ValueListError) as caught:
            build = Build(self.dir)
            build.apply_keys()
        text = "\n".join(caught.exception.messages)
        for fragment in fragments:
            self.assertIn(fragment, text)
        return text


class GoodListTest(ListFixture):
    def test_instances_ids_offsets_and_defaults(self):
        build = self.build(GOOD)
        by_name = {v.name: v for v in build.values}
        self.assertEqual([by_name[f"Geraet{n}"].id for n in (1, 2, 3)], [100, 105, 110])
        c2, f3 = by_name["Geraet2_Grenze_C"], by_name["Geraet3_Grenze_F"]
        self.assertEqual(c2.block, "1")
        self.assertEqual(f3.offset - by_name["Geraet1_Grenze_F"].offset, 8)
        image = build.images["1"]
        self.assertEqual(int.from_bytes(image[c2.offset:c2.offset + 2], "little"), 500)
        self.assertEqual(int.from_bytes(image[f3.offset:f3.offset + 2], "little"), 1130)
        # two bits and a byte share nothing but the bits' byte
        self.assertEqual(image[by_name["Einheiten"].offset] & 0x02, 0)
        self.assertEqual(image[by_name["Sprache"].offset], 3)

    def test_keys_go_to_persisted_aliases_and_computed_only(self):
        build = self.build(GOOD)
        keyed = {v.name for v in build.values if v.key}
        self.assertIn("Geraet1_Grenze", keyed)
        self.assertIn("Geraet1_Grenze_C", keyed)
        self.assertNotIn("Geraet1", keyed)          # group node
        self.assertNotIn("Geraet1_Alter", keyed)    # volatile
        self.assertTrue(all(0 < v.key < 2 ** 31 for v in build.values if v.key))

    def test_keys_are_stable_and_probe_past_taken_ones(self):
        first, second = _colliding_names()
        family = GOOD + (
            "\n[[family]]\nname = \"\"\nrecords = { Z = { block = 2 } }\n"
            f"members = '''\n30  {second}  u8  Z  .  0\n'''\n")
        # a retired value already holds the key that the name would get first
        taken = keys.first_candidate(first)
        self.write("keys.tsv", f"{taken}\t{first}\n")
        build = self.build(family)
        key = {v.name: v.key for v in build.values}[second]
        self.assertEqual(key, keys.next_candidate(taken))
        again = Build(self.dir)
        again.apply_keys()
        self.assertEqual({v.name: v.key for v in again.values}[second], key)

    def test_emits_sources_with_maps_and_getters(self):
        build = self.build(GOOD)
        out = os.path.join(self.dir, "out")
        build.emit(out)
        maps = _read(os.path.join(out, "object_maps_gen.h"))
        self.assertIn("ValueId Geraet_GetValueId(int32_t Number);", maps)
        getters = _read(os.path.join(out, "unit_getters_gen.h"))
        self.assertIn("int32_t Einheit_GetGeraet2_Grenze();", getters)
        store = _read(os.path.join(out, "value_store_gen.cpp"))
        self.assertIn("ValueStoreVolatileWordDefault = 0x00000007", store)

    def test_emits_named_ids_and_numbered_families(self):
        family = GOOD + (
            "\n[[family]]\nname = \"Zaehler#_Stand\"\nlabels = \"{3..4}\"\nnumbers = \"{3..4}\"\n"
            "id = 200\nstride = 2\nmembers = '''\n+0  -  comp  -  -  -\n+1  _Alt  comp  -  -  -\n'''\n")
        build = self.build(family)
        out = os.path.join(self.dir, "out")
        build.emit(out)
        ids = _read(os.path.join(out, "value_ids_gen.h"))
        # values of no numbered family by name; numbered ones only through their family
        self.assertIn("inline constexpr ValueId Id_Einheiten = 10;", ids)
        self.assertNotIn("Id_Geraet1", ids)
        # an object family takes the object's name, its members their distances
        self.assertIn("enum class GeraetWert : ValueId {\n  Wurzel = 0,\n  Grenze = 1,\n  Grenze_C = 2,"
                      "\n  Grenze_F = 3,\n  Alter = 4,\n};", ids)
        self.assertIn("inline constexpr ValueId Geraet_Ids[3] = {\n  100, 105, 110,\n};", ids)
        self.assertIn("constexpr ValueId Value_IdOf(int32_t Number, GeraetWert Member) {", ids)
        # another family its name without '#', from its first number on
        self.assertIn("enum class Zaehler_StandWert : ValueId {\n  Wurzel = 0,\n  Alt = 1,\n};", ids)
        self.assertIn("inline constexpr int32_t Zaehler_Stand_FirstNumber = 3;", ids)
        self.assertIn("inline constexpr ValueId Zaehler_Stand_Ids[2] = {\n  200, 202,\n};", ids)

    def test_numbered_families_need_distinct_names(self):
        twin = ("\n[[family]]\nname = \"Geraet#_X\"\nlabels = \"{1..2}\"\nid = 300\nstride = 1\n"
                "members = '''\n+0  -  comp  -  -  -\n'''\n"
                "\n[[family]]\nname = \"Geraet_#X\"\nlabels = \"{1..2}\"\nid = 310\nstride = 1\n"
                "members = '''\n+0  -  comp  -  -  -\n'''\n")
        out = os.path.join(self.dir, "out")
        build = self.build(GOOD + twin)
        with self.assertRaises(ValueListError) as caught:
            build.emit(out)
        self.assertIn("both make the C++ name Geraet_X", "\n".join(caught.exception.messages))
        build = self.build(GOOD + twin.replace("name = \"Geraet_#X\"", "name = \"Geraet_#X\"\nsymbol = \"GeraetY\""))
        build.emit(out)
        self.assertIn("enum class GeraetYWert : ValueId", _read(os.path.join(out, "value_ids_gen.h")))

    def test_bound_callbacks_are_declared_and_referenced(self):
        family = GOOD.replace("+2  _Grenze_C     i16         E  0  450,500,550",
                              "+2  _Grenze_C     i16         E  0  450,500,550  -  *  Format_Grenze")
        build = self.build(family)
        self.write("callbacks.tsv", "describe\tWertebereich_Geraet2_Grenze_C\nformat\tFormat_Grenze\n")
        out = os.path.join(self.dir, "out")
        build.emit(out)
        table = _read(os.path.join(out, "value_table_gen.cpp"))
        bindings = _read(os.path.join(out, "value_bindings_gen.cpp"))
        self.assertIn("void Wertebereich_Geraet2_Grenze_C(ValueId Id, int32_t Candidate, ValueInfo* Info);",
                      bindings)
        self.assertIn("uint32_t Format_Grenze(ValueId Id, int32_t Value, uint32_t Flags);", bindings)
        # the descriptors name their callbacks by slot in the bindings' tables
        describe = bindings.split("ValueBindings_Describe[] = {")[1].split("};")[0].split()
        formats = bindings.split("ValueBindings_Format[] = {")[1].split("};")[0].split()
        self.assertEqual(describe, ["nullptr,", "Wertebereich_Geraet2_Grenze_C,"])
        self.assertEqual(formats, ["nullptr,", "Format_Grenze,"])
        rows = [line for line in table.splitlines() if line.endswith("Geraet2_Grenze_C")]
        self.assertEqual(len(rows), 1)
        self.assertIn(", 1, 1}", rows[0])
        # a callback that does not exist yet leaves the slot empty
        rows = [line for line in table.splitlines() if line.endswith("Geraet1_Grenze_C")]
        self.assertIn(", 0, 1}", rows[0])

    def test_a_hash_inside_a_cell_is_the_label_and_after_a_blank_a_comment(self):
        family = GOOD.replace("+2  _Grenze_C     i16         E  0  450,500,550",
                              "+2  _Grenze_C     i16         E  0  450,500,550  -  Wertebereich_G#  Format_T  # note")
        by_name = {v.name: v for v in self.build(family).values}
        self.assertEqual(by_name["Geraet2_Grenze_C"].describe, "Wertebereich_G2")
        self.assertEqual(by_name["Geraet2_Grenze_C"].format, "Format_T")

    def test_a_value_named_in_a_unit_prints_in_it(self):
        formats = os.path.join(self.dir, "formats")
        os.mkdir(formats)
        with open(os.path.join(formats, "numbers.tsv"), "w") as f:
            f.write('name\tsuffix\tdivisor\tdecimals\n'
                    'Format_C\t" \u00b0C"\t1\t1\nFormat_CGanz\t" \u00b0C"\t10\t0\n'
                    'Format_F\t" \u00b0F"\t1\t1\nFormat_C2\t" \u00b0C"\t1\t2\nFormat_K\t" K"\t1\t1\n')
        rows = {"+2  _Grenze_C     i16         E  0  450,500,550": "Format_C",
                "+3  _Grenze_F     i16         E  2  1130": "Format_F"}

        def emitted(c_format):
            family = GOOD
            for row, name in rows.items():
                name = c_format if row.startswith("+2") else name
                family = family.replace(row, f"{row}  -  -  {name}")
            self.write("list.toml", family)
            build = Build(self.dir, formats_dir=formats)
            build.assign_keys()
            build.apply_keys()
            build.emit(os.path.join(self.dir, "out"))

        emitted("Format_C")
        emitted("Format_CGanz")  # whole degrees of a value kept in tenths: the same step
        for wrong, fragment in (("Format_C2", "kept in steps of 0.1 °C but Format_C2 prints one step as 0.01 °C"),
                                ("Format_K", "prints one step as 0.1 K"),
                                ("-", "Geraet1_Grenze_C prints through no formatter, not a number formatter with '°C'")):
            with self.subTest(wrong), self.assertRaises(ValueListError) as caught:
                emitted(wrong)
            self.assertIn(fragment, "\n".join(caught.exception.messages))

    def test_brace_expansion(self):
        self.assertEqual(expand_braces("M{1..2}_S{1..3}"),
                         ["M1_S1", "M1_S2", "M1_S3", "M2_S1", "M2_S2", "M2_S3"])
        self.assertEqual(expand_braces("{Mo,Di}_Daten"), ["Mo_Daten", "Di_Daten"])

    def test_command_line_reports_and_fails(self):
        self.write("list.toml", GOOD)
        self.assertEqual(valuegen.main(["--data", self.dir, "--assign-keys", "--quiet"]), 0)
        self.write("list.toml", GOOD.replace("11  Sprache", "10  Sprache"))
        self.assertEqual(valuegen.main(["--data", self.dir, "--quiet"]), 1)

    def test_figures_are_printed_only_when_asked(self):
        self.write("list.toml", GOOD)
        self.assertEqual(valuegen.main(["--data", self.dir, "--assign-keys", "--quiet"]), 0)
        for verbose in (False, True):
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                self.assertEqual(valuegen.main(["--data", self.dir, "--ranges", self.dir, "--formats", self.dir]
                                               + (["--verbose"] if verbose else [])), 0)
            self.assertEqual("value list figures" in printed.getvalue(), verbose)

    def test_an_id_beyond_the_complete_list_fails_the_build(self):
        self.write("list.toml", GOOD)
        self.assertEqual(valuegen.main(["--data", self.dir, "--assign-keys", "--quiet"]), 0)
        self.write("store.toml", STORE + "[expected]\nvalues = 9\nmax_id = 114\n")
        lists = ["--data", self.dir, "--ranges", self.dir, "--formats", self.dir]
        self.assertEqual(valuegen.main(lists), 0, "fewer values than the complete list")
        self.write("store.toml", STORE + "[expected]\nmax_id = 113\n")
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            self.assertEqual(valuegen.main(lists), 1)
        self.assertIn("id 114 is beyond the highest id 113", errors.getvalue())


class BadListTest(ListFixture):
    def test_duplicate_id(self):
        self.assertFault(GOOD.replace("11  Sprache", "10  Sprache"), "duplicate id 10")

    def test_duplicate_name_across_families(self):
        extra = GOOD + """
[[family]]
name = ""
members = '''
20  Geraet2   group  -  -  -
'''
"""
        self.assertFault(extra, "duplicate name Geraet2")

    def test_unit_triple_with_wrong_suffix(self):
        self.assertFault(GOOD.replace("_Grenze_F ", "_Grenze_R "),
                         "needs Geraet1_Grenze_F at 103")

    def test_unit_triple_with_missing_copy(self):
        text = self.assertFault(GOOD.replace("+2  _Grenze_C", "+4  _Grenze_X").replace(
            "+4  _Alter ", "+2  _Alter "), "needs Geraet1_Grenze_C")
        self.assertIn("found Geraet1_Alter", text)

    def test_record_overflows_its_size(self):
        self.assertFault(GOOD.replace("_Grenze_F     i16         E  2", "_Grenze_F     i16         E  3"),
                         "record E overflows")

    def test_record_overflows_its_block(self):
        self.assertFault(GOOD.replace('labels = "{1..3}"', 'labels = "{1..20}"')
                         .replace("450,500,550", "450"),
                         "overflows settings block 1")

    def test_explicit_records_overlap(self):
        text = GOOD.replace("{ block = 1, size = 4 }", "{ block = 1, size = 4, at = 0 }")
        self.assertFault(text, "overlaps another record or a reserved slot")

    def test_default_does_not_fit(self):
        self.assertFault(GOOD.replace("11  Sprache       u8     S  .  3",
                                      "11  Sprache       u8     S  .  256"),
                         "default 256 does not fit u8")
        self.assertFault(GOOD.replace("10  Einheiten     bit1   S  .  0",
                                      "10  Einheiten     bit1   S  .  2"),
                         "default 2 does not fit bit1")

    def test_volatile_default(self):
        self.assertFault(GOOD.replace("_Alter        i8          L  0  -",
                                      "_Alter        i8          L  0  5"),
                         "lives in the volatile block")

    def test_key_zero_and_too_large(self):
        self.assertFault(GOOD, "key 0 of Sprache is 0 or not below 2^31", keys_text="0\tSprache\n")
        self.assertFault(GOOD, "is 0 or not below 2^31", keys_text=f"{2 ** 31}\tSprache\n")

    def test_duplicate_key(self):
        self.assertFault(GOOD, "duplicate key 77", keys_text="77\tSprache\n77\tEinheiten\n")

    def test_changed_key(self):
        self.write("list.toml", GOOD)
        Build(self.dir).assign_keys()
        path = os.path.join(self.dir, "keys.tsv")
        lines = _read(path).splitlines()
        k = next(i for i, line in enumerate(lines) if line.endswith("\tSprache"))
        key = int(lines[k].split("\t")[0])
        lines[k] = f"{keys.next_candidate(key)}\tSprache"
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.assertFault(GOOD, "of Sprache was changed")

    def test_second_key_for_a_name(self):
        key = keys.first_candidate("Sprache")
        self.assertFault(GOOD, "Sprache has a second key",
                         keys_text=f"{key}\tSprache\n{keys.next_candidate(key)}\tSprache\n")

    def test_missing_key(self):
        self.assertFault(GOOD, "have no storage key yet", "--assign-keys", keys_text="")

    def test_label_that_makes_no_name(self):
        self.assertFault(GOOD.replace('labels = "{1..3}"', 'labels = "{1..2} x-3"')
                         .replace("450,500,550", "450"), "'Geraetx-3' is not a name")

    def test_member_id_reaches_next_instance(self):
        self.assertFault(GOOD.replace("+4  _Alter", "+5  _Alter"), "reaches the next instance")

    def test_unknown_type_and_record(self):
        self.assertFault(GOOD.replace("u8     S  .  3", "u9     S  .  3"), "unknown type 'u9'")
        self.assertFault(GOOD.replace("_Alter        i8          L", "_Alter        i8          Q"),
                         "unknown record 'Q'")


if __name__ == "__main__":
    unittest.main()
