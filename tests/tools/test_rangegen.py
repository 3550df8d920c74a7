"""The range generator refuses bad range tables with a clear message, expands
instance families, resolves siblings, and the value generator binds every
value to its range callback or to the default of its type."""

import os
import shutil
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import rangegen  # noqa: E402
from rangelist import RangeListError, load_kinds, load_ranges  # noqa: E402
from valuelist import Build, ValueListError  # noqa: E402
from valuelist.emit import Table, bind_callback  # noqa: E402

from test_valuegen import GOOD, STORE  # noqa: E402

HEADER = "name\tinstances\tkind\tbase\tquantity\tstep\tincrements\tmin\tmax\twrap\tcarry_free\ton_change\tbounds\tafter\n"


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


if __name__ == "__main__":
    unittest.main()
