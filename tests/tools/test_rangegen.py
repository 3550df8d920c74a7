"""The range generator refuses bad range tables with a clear message, expands
instance families, resolves siblings, and the value generator binds every
value to its range callback or to the default of its type."""

import contextlib
import copy
import io
import os
import re
import shutil
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import rangegen  # noqa: E402
from rangelist import RangeListError, load_kinds, load_ranges, members, table_expectations  # noqa: E402
from rangelist.emit import figures, resolve_ids  # noqa: E402
from valuelist import Build, ValueListError  # noqa: E402
from valuelist.emit import Table, bind_callback  # noqa: E402

from test_valuegen import GOOD, STORE  # noqa: E402

HEADER = ("name\tinstances\tkind\tbase\tquantity\tstep\tincrements\tmin\tmax\twrap\tcarry_free\ton_change\tbounds"
          "\tafter\tlabel\tvalues\texpect\n")


def kinds_text(overrides=None):
    rows = ["kind\tmin\tmax\tstep\tselector\tincrements\tfirst_value\tvalues"]
    for k in range(1, 300):
        rows.append(f"{k}\t0\t0\t1\t-\t-\t-\t0")
    for k, row in (overrides or {}).items():
        rows[k] = row
    return "\n".join(rows) + "\n"


class RangeFixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.ranges = os.path.join(self.dir, "ranges")
        self.values = os.path.join(self.dir, "values")
        os.makedirs(self.ranges)
        os.makedirs(self.values)
        self.write(self.values, "store.toml", STORE)
        self.write(self.values, "list.toml", GOOD)
        Build(self.values).assign_keys()
        self.write(self.ranges, "kinds.tsv", kinds_text({39: "39\t0\t1\t1\t-\t-\tJaNein\t1"}))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, where, name, text):
        with open(os.path.join(where, name), "w") as f:
            f.write(textwrap.dedent(text))

    def table(self, rows):
        self.write(self.ranges, "table.tsv", HEADER + "".join("\t".join(r) + "\n" for r in rows))
        return load_ranges(self.ranges, load_kinds(self.ranges))

    def assertFault(self, rows, *fragments):
        with self.assertRaises(RangeListError) as caught:
            self.table(rows)
            rangegen_run = rangegen.main(["--data", self.ranges, "--values", self.values,
                                          "--out", os.path.join(self.dir, "out")])
            if rangegen_run:
                raise RangeListError("command failed")
        text = "\n".join(caught.exception.messages)
        for fragment in fragments:
            self.assertIn(fragment, text)


class RangeTableTest(RangeFixture):
    def test_instances_expand_name_and_siblings(self):
        ranges = self.table([["Grenze#", "1..3", "136", "-", "Temperature", "5", "-", "0", "900", "-", "-",
                              "-", "min>=Geraet#_Grenze_C+10;Einheiten?max<=Sprache-1"]])
        self.assertEqual([r.name for r in ranges], ["Grenze1", "Grenze2", "Grenze3"])
        self.assertEqual(ranges[1].bounds[0].sibling, "Geraet2_Grenze_C")
        self.assertEqual(ranges[1].bounds[0].offset, 10)
        self.assertEqual(ranges[1].bounds[1].condition, "Einheiten")
        self.assertEqual(ranges[1].bounds[1].action, "max")

    def test_generated_source(self):
        self.table([["Grenze#", "1..2", "39", "-", "-", "-", "60,15", "-", "1439,1425", "1", "1", "Routine",
                     "block=Sprache", "Nachher"]])
        out = os.path.join(self.dir, "out")
        self.assertEqual(rangegen.main(["--data", self.ranges, "--values", self.values, "--out", out]), 0)
        with open(os.path.join(out, "ranges_gen.cpp")) as f:
            text = f.read()
        self.assertIn("void Grenze2(ValueId Id, int32_t Candidate, ValueInfo* Info)", text)
        self.assertIn("RANGE_BOUND_BLOCK_EQUAL, 11, 0, 0", text)  # Sprache is id 11
        self.assertIn("const int32_t Increments0[] = {60, 15};", text)
        self.assertIn("1439, 1425", text)
        self.assertIn("void Routine(ValueId Id, const ValueDescriptor* Descriptor", text)
        self.assertIn("void Nachher(ValueId Id, int32_t Candidate, ValueInfo* Info);", text)
        self.assertIn("Bounds1, 1, Nachher},  // Grenze2", text)
        self.assertIn("{0, 1, 1, 0, nullptr, 0, 1},  // 39 JaNein", text)

    def test_faults(self):
        cases = [
            ([["A", "-", "400"]], "unknown kind 400"),
            ([["A", "-", "39", "-", "Warmth"]], "unknown quantity 'Warmth'"),
            ([["A", "-", "39", "Base"]], "either a kind block or a base"),
            ([["A#", "-", "39"]], "needs instances"),
            ([["A", "-", "39"], ["A", "-", "39"]], "A is also defined"),
            ([["A", "-", "39", "-", "-", "-", "-", "-", "1,2,3"]], "at most two maxima"),
            ([["A", "-", "39", "-", "-", "-", "-", "-", "-", "-", "-", "-", "min>Sprache"]], "bad bound"),
            ([["A", "-", "39", "-", "-", "-", "-", "4294967296"]], "does not fit 32 bits"),
            ([["A", "-", "-"]], "sets at least a step or limits"),
        ]
        for rows, fragment in cases:
            with self.subTest(fragment=fragment):
                self.assertFault(rows, fragment)

    def test_unknown_sibling_fails_the_generator(self):
        self.table([["A", "-", "39", "-", "-", "-", "-", "-", "-", "-", "-", "-", "max<=Nirgends"]])
        out = os.path.join(self.dir, "out")
        self.assertEqual(rangegen.main(["--data", self.ranges, "--values", self.values, "--out", out]), 1)

    def test_kind_table_must_be_complete(self):
        self.write(self.ranges, "kinds.tsv", kinds_text().replace("\n17\t0\t0\t1\t-\t-\t-\t0", ""))
        with self.assertRaises(RangeListError) as caught:
            load_kinds(self.ranges)
        self.assertIn("kinds missing: [17]", "\n".join(caught.exception.messages))


class BindingTest(RangeFixture):
    CALLBACKS = ("describe\tHandGeschrieben\n"
                 "format\tFormat_Leer\n"
                 "default-describe\tbit\tJaNein\n"
                 "default-describe\ti16,u8\tZahlStandard\n"
                 "default-format\t*\tFormat_Leer\n")

    def bindings(self, callbacks):
        self.table([["JaNein", "-", "39"], ["ZahlStandard", "-", "136"], ["Wertebereich_Eigen", "-", "39"]])
        self.write(self.values, "callbacks.tsv", callbacks)
        build = Build(self.values, self.ranges)
        bound = build.bound_callbacks()
        return {v.name: (bind_callback(v, bound, "describe"), bind_callback(v, bound, "format"))
                for v in Table(build.values).values}

    def test_own_callback_then_type_default(self):
        self.write(self.values, "list.toml", GOOD.replace(
            "11  Sprache       u8     S  .  3", "11  Sprache       u8     S  .  3  -  Wertebereich_Eigen"))
        bound = self.bindings(self.CALLBACKS)
        self.assertEqual(bound["Sprache"], ("Wertebereich_Eigen", "Format_Leer"))  # a range of that name
        self.assertEqual(bound["Einheiten"], ("JaNein", "Format_Leer"))            # bit default
        self.assertEqual(bound["Geraet1_Grenze_C"], ("ZahlStandard", "Format_Leer"))
        self.assertEqual(bound["Geraet1_Grenze"][0], "nullptr")                    # no default for aliases here

    def test_default_must_exist(self):
        with self.assertRaises(ValueListError) as caught:
            self.bindings(self.CALLBACKS + "default-describe\tgroup\tFehlt\n")
        self.assertIn("Fehlt does not exist", "\n".join(caught.exception.messages))


def served(values="-", expect="-", label="-"):
    """The trailing columns of a row: label, values, expect."""
    return ["-"] * 11 + [label, values, expect]


class MembersTest(RangeFixture):
    """The values column: which values a callback serves, and the figures."""

    def assign(self, rows):
        build = Build(self.values)
        return members.assign(self.table(rows), build.values)

    def test_families_expand_in_the_tables_notation(self):
        cases = [
            ("Geraet#_Grenze_C (1..3)", ["Geraet1_Grenze_C", "Geraet2_Grenze_C", "Geraet3_Grenze_C"]),
            ("Geraet#_Grenze_C (1,3)", ["Geraet1_Grenze_C", "Geraet3_Grenze_C"]),
            ("`Sprache`", ["Sprache"]),
            ("Modul#_S# (1..2; 5,7)", ["Modul1_S5", "Modul1_S7", "Modul2_S5", "Modul2_S7"]),
        ]
        for entry, names in cases:
            with self.subTest(entry=entry):
                self.assertEqual(members.expand_family(entry), names)
        self.assertEqual(members.split_entries("A (1..15,21..24), B (1..5; 1..6), `C`"),
                         ["A (1..15,21..24)", "B (1..5; 1..6)", "`C`"])
        with self.assertRaises(ValueError):
            members.expand_family("Modul#_S# (1..2)")  # two '#', one list

    def test_families_win_over_rules_and_rules_keep_their_order(self):
        owner = self.assign([
            ["Zahl", "-", "136"] + served("Geraet#_Alter (2), describe:Wertebereich_Nichts"),
            ["Alter", "-", "136"] + served("type:i8"),
            ["Temperatur", "-", "39"] + served("alias:temp, type:bit"),
            ["Kopie", "-", "136"] + served("Geraet#_Grenze_C (1..3)"),
        ])
        self.assertEqual(owner["Geraet2_Alter"], "Zahl")      # its family
        self.assertEqual(owner["Geraet1_Alter"], "Alter")     # the rule takes the others
        self.assertEqual(owner["Geraet1_Grenze"], "Temperatur")  # a rule
        self.assertEqual(owner["Einheiten"], "Temperatur")
        self.assertEqual(owner["Geraet3_Grenze_C"], "Kopie")
        self.assertNotIn("Sprache", owner)  # nothing names it: it keeps the list's callback

    def test_per_instance_rows_serve_their_own_instance(self):
        owner = self.assign([["Grenze#", "1..3", "136"] + served("Geraet#_Grenze_C")])
        self.assertEqual(owner["Geraet2_Grenze_C"], "Grenze2")

    def test_faults(self):
        cases = [
            ([["A", "-", "39"] + served("Geraet#_Fehlt (1..3)")], "no value of the list is named by"),
            ([["A", "-", "39"] + served("Sprache"), ["B", "-", "39"] + served("Sprache")],
             "Sprache also belongs to A"),
            ([["A", "-", "39"] + served("type:i8"), ["B", "-", "39"] + served("type:i8")],
             "which A claims too"),
        ]
        for rows, fragment in cases:
            with self.subTest(fragment=fragment):
                with self.assertRaises(RangeListError) as caught:
                    self.assign(rows)
                self.assertIn(fragment, "\n".join(caught.exception.messages))
        with self.assertRaises(RangeListError) as caught:
            self.table([["A", "-", "39"] + served("Geraet# (1..2; 1..3)")])
        self.assertIn("2 instance lists", "\n".join(caught.exception.messages))

    def test_a_family_the_list_lacks_is_marked_and_reported(self):
        rows = [["A", "-", "39"] + served("?Geraet#_Fehlt (1..3), Sprache", "2")]
        owner = self.assign(rows)
        self.assertEqual(owner, {"Sprache": "A"})
        lines, faults = figures(self.table(rows), owner, {})
        self.assertEqual(faults, [])
        self.assertTrue(any("Geraet#_Fehlt (1..3) is to come in the value list" in line for line in lines))
        self.assertTrue(any("1 values (complete: 2)" in line for line in lines))

    def test_a_family_marked_missing_that_the_list_has_is_a_fault(self):
        with self.assertRaises(RangeListError) as caught:
            self.assign([["A", "-", "39"] + served("?Sprache")])
        self.assertIn("marked as missing from the value list, which has Sprache",
                      "\n".join(caught.exception.messages))

    def test_the_figures_are_written_and_printed_only_when_asked(self):
        self.table([["Wertebereich_Sprache", "-", "39"] + served("Sprache", "1")])
        out = os.path.join(self.dir, "out")
        for verbose in (False, True):
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                self.assertEqual(rangegen.main(["--data", self.ranges, "--values", self.values, "--out",
                                                out] + (["--verbose"] if verbose else [])), 0)
            self.assertEqual(bool(printed.getvalue()), verbose)
            with open(os.path.join(out, "range_figures.txt")) as f:
                self.assertIn("1 values", f.read())

    def test_figures_hold_the_tables_count_of_callbacks(self):
        self.write(self.ranges, "table.tsv", "#! callbacks=2 values=3\n" + HEADER +
                   "A#\t1..3\t39\n")
        ranges = load_ranges(self.ranges, load_kinds(self.ranges))
        lines, faults = figures(ranges, {}, table_expectations(self.ranges))
        self.assertEqual(faults, ["data/ranges/table.tsv: 3 callbacks, the table states 2"])
        self.assertEqual(lines[0], "table.tsv: 3 callbacks (the table states 2), 0 values (complete: 3)")
        out = os.path.join(self.dir, "out")
        self.assertEqual(rangegen.main(["--data", self.ranges, "--values", self.values, "--out", out,
                                        "--quiet"]), 1)
        self.write(self.ranges, "table.tsv", "#! callbacks=two\n" + HEADER)
        with self.assertRaises(RangeListError):
            table_expectations(self.ranges)

    def test_the_table_binds_the_values_it_serves(self):
        self.table([["Wertebereich_Sprache", "-", "39"] + served("Sprache", "1", "Urlaubstage")])
        build = Build(self.values, self.ranges)
        bound = build.bound_callbacks()
        by_name = {v.name: v for v in build.values}
        self.assertEqual(bind_callback(by_name["Sprache"], bound, "describe"), "Wertebereich_Sprache")
        out = os.path.join(self.dir, "out")
        self.assertEqual(rangegen.main(["--data", self.ranges, "--values", self.values, "--out", out,
                                        "--quiet"]), 0)
        with open(os.path.join(out, "ranges_gen.cpp")) as f:
            text = f.read()
        self.assertIn('#include "values/texts.h"', text)
        self.assertIn("&Txt_Urlaubstage", text)
        self.assertIn("RANGE_SET_LABEL", text)


ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


class RealTablesTest(unittest.TestCase):
    """The range tables of the controller against its value list."""

    # The one pair kept with two offsets: the function block's target
    # difference is raised to the switch-off difference + 1 K (2 degR), the
    # switch-off difference lowered only to the target - 0.5 K (1 degR).
    UNEQUAL_PAIRS = re.compile(r"Anlage_Wf\d+_Funktionsblock_dT(Soll|Aus)_[KR]")

    @classmethod
    def setUpClass(cls):
        cls.data = os.path.join(ROOT, "data", "ranges")
        cls.values = Build(os.path.join(ROOT, "data", "values")).values
        cls.ranges = load_ranges(cls.data, load_kinds(cls.data))
        cls.owner = members.assign(cls.ranges, cls.values)

    def test_every_sibling_resolves_with_the_type_the_table_names(self):
        resolve_ids(self.ranges, {v.name: v.id for v in self.values},
                    {v.name: v.vtype.spelling for v in self.values})
        stated = [b for r in self.ranges for b in r.bounds if b.read_as]
        self.assertGreater(len(stated), 200)

    def test_a_wrong_sibling_type_fails(self):
        r = next(r for r in self.ranges if r.name == "Wertebereich_Solar_Sp1_dTein_K")
        wrong = copy.deepcopy(r)
        wrong.bounds[0].read_as = "i16"  # the K copy of a store's switch-off difference is u8
        with self.assertRaises(RangeListError) as caught:
            resolve_ids([wrong], {v.name: v.id for v in self.values},
                        {v.name: v.vtype.spelling for v in self.values})
        self.assertIn("Solar_Sp1_dTaus_K is u8 in the value list, the table reads it as i16",
                      "\n".join(caught.exception.messages))

    def test_each_bound_pair_binds_back_by_the_same_offset(self):
        by_name = {r.name: r for r in self.ranges}
        served = {}
        for value, callback in self.owner.items():
            served.setdefault(callback, []).append(value)
        pairs, unequal = 0, 0
        for r in self.ranges:
            for b in r.bounds:
                if b.action == "block":
                    continue
                for value in served.get(r.name, []):
                    partner = by_name.get(self.owner.get(b.sibling, ""))
                    with self.subTest(value=value, sibling=b.sibling):
                        self.assertIsNotNone(partner, f"{b.sibling} has no range of its family")
                        self.assertNotEqual(partner.table, "defaults.tsv")
                        back = "min" if b.action == "max" else "max"
                        mates = [p for p in partner.bounds if p.action == back and p.sibling == value]
                        self.assertEqual(len(mates), 1, f"{b.sibling} does not bind {value} back")
                        if mates[0].offset != -b.offset:
                            self.assertRegex(value, self.UNEQUAL_PAIRS)
                            unequal += 1
                    pairs += 1
        self.assertGreater(pairs, 1000)
        self.assertEqual(unequal, 64)  # 16 slots, K and R, both sides

    # The value-list describe names whose values may take their type's
    # default: callbacks that narrow by the configured objects (relay and
    # output numbers, masks, priority ranks, dates) are served in code; the
    # 112 values left there are those no range is given for (countdowns,
    # durations, counter readings, fittings).
    AWAITING_HAND_WRITTEN = re.compile(
        r"Wertebereich_(Sensor\w*Nr|Systemdatum|Dauer|Zaehler|Solar_Wf_Bezugsrelais1_Nr|"
        r"Solar(Sp)?Vorrang|RcBestueckung|Prozent|(Bereitschaft|Kollektorkuehlung)TKolMax_|\w*Maske|"
        r"Heizung_Heizkreis\d_Kuehlung_(Kuehlsystem_TVorlauf|TVorlaufMin)_[CF]|EinstrahlungOffset|"
        r"Solar_SystemId|Funktionskontrolle_Fehlercode|Solar_Wf\d+_Volumenstromueberwachung_Status_Gesperrt|"
        r"Wmz\d_Impulszaehler_Sensor1_Nr|Block)")

    def test_no_value_is_left_on_a_default_its_family_does_not_name(self):
        build = Build(os.path.join(ROOT, "data", "values"), self.data, os.path.join(ROOT, "data", "formats"))
        bound = build.bound_callbacks()
        defaults = {name for name, _ in bound["defaults"]["describe"].values()}
        left = [v for v in build.values if bind_callback(v, bound, "describe") in defaults]
        for v in left:
            with self.subTest(value=v.name):
                self.assertNotIn(v.name, self.owner)
                self.assertRegex(v.describe, self.AWAITING_HAND_WRITTEN)
        self.assertEqual(len(left), 112)

    def test_figures_of_the_tables_hold(self):
        lines, faults = figures(self.ranges, self.owner, table_expectations(self.data))
        self.assertEqual(faults, [])
        served = {}
        for callback in self.owner.values():
            served[callback] = served.get(callback, 0) + 1
        per_table = {}
        for r in self.ranges:
            callbacks, values = per_table.get(r.table, (0, 0))
            per_table[r.table] = (callbacks + 1, values + served.get(r.name, 0))
        self.assertEqual(per_table["change_routines.tsv"][0], 59)
        self.assertEqual(per_table["kind_blocks.tsv"][0], 258)
        self.assertEqual(per_table["times.tsv"], (18, 205))
        self.assertEqual(per_table["collector_emergency.tsv"], (6, 6))
        # The list lacks Wsu0_Ttl; Schema has a callback of its own that starts from the row.
        self.assertEqual(per_table["plain_numbers.tsv"][1], 1290)
        self.assertEqual(per_table["shared_temperatures.tsv"][1], 1031)
        self.assertEqual(per_table["shared_differences.tsv"][1], 646)
        self.assertEqual(per_table["shared_numbers.tsv"], (21, 218))
        self.assertEqual(per_table["sibling_bounds.tsv"], (210, 222))
        self.assertEqual(per_table["speeds_and_disinfection.tsv"], (126, 126))
        self.assertEqual(per_table["pressure_thresholds.tsv"], (128, 128))
        self.assertEqual(per_table["carry_editors.tsv"], (14, 14))
        self.assertEqual(per_table["function_thresholds.tsv"], (520, 520))
        self.assertEqual(per_table["function_blocks.tsv"], (400, 400))
        self.assertEqual(per_table["store_collector_times.tsv"], (19, 19))


if __name__ == "__main__":
    unittest.main()
