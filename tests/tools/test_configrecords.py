"""tools/configrecords.py: the chains it builds read back record by record with
their checksums, and the sources it refuses, each with the line and the reason."""

import os
import struct
import sys
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import configrecords  # noqa: E402


class ConfigRecordsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.values = configrecords.Values()

    def test_a_source_builds_the_records_it_names(self):
        chain = configrecords.build("\n".join([
            "preset base order -3",
            "  Language = 1  # English",
            "preset 1000",
            "  Heizung_Heizkreis1_TVorlaufMax_C = -5",
            "  104 = 7",
            "preset 12 ignored",
            "  InbetriebnahmeAbgeschlossen = 1",
            'strings "1.0 #1" "A-1"',
            "word 0x12345678",
        ]), self.values)
        records = list(configrecords.records_of(chain))
        self.assertEqual([(kind, subtype, order) for _, kind, subtype, order, _ in records],
                         [(4, 1, -3), (4, 1002, 0), (4, 14, 0), (5, 0, 0), (6, 0, 0), (2, 0, 0)])
        self.assertEqual(records[0][4], struct.pack("<IHI", 0, 70, 1))
        flow_max, schema = self.values.find("Heizung_Heizkreis1_TVorlaufMax_C").id, 104
        self.assertEqual(records[1][4], struct.pack("<IHIHI", 0, flow_max, 0xFFFFFFFB, schema, 7))
        self.assertEqual(struct.unpack_from("<I", records[2][4])[0], 1)
        self.assertEqual(records[3][4], b"1.0 #1\0A-1\0")
        self.assertEqual(records[4][4], struct.pack("<I", 0x12345678))
        # Every header closes with the CRC-32 of its first 24 bytes.
        for offset, _, _, _, payload in records:
            self.assertEqual(struct.unpack_from("<I", chain, offset + 24)[0], zlib.crc32(chain[offset:offset + 24]))
            self.assertEqual(struct.unpack_from("<I", chain, offset + 20)[0], zlib.crc32(payload))
        text = configrecords.show(chain, self.values)
        self.assertIn("value presets 1000, order 0", text)
        self.assertIn("Heizung_Heizkreis1_TVorlaufMax_C = -5", text)
        self.assertIn("value presets 12, order 0, ignored", text)

    def test_sources_it_refuses(self):
        cases = [
            ("  Language = 1", "line 1: a value before any preset line"),
            ("preset 10000", "line 1: preset needs base or a number 0 to 9999, not 10000"),
            ("preset 5 order 101", "line 1: after preset 5: order N (-100 to 100) or ignored, not order"),
            ("preset 5\n  Nirgends = 1", "line 2: no value Nirgends"),
            ("preset 5\n  Language = 256", "line 2: Language is u8: 256 is outside 0 to 255"),
            ("preset 5\n  Language = eins", "line 2: Language takes a raw number, not eins"),
            ("preset 5\n  Heizung_Heizkreis1_TVorlaufMax = 1", "line 2: Heizung_Heizkreis1_TVorlaufMax is a unit alias"),
            ("preset 5\n  Softwareartikelnummer = 1", "line 2: Softwareartikelnummer holds nothing a preset can set"),
            ("preset 5", "preset 5 sets no value"),
            ('strings "' + "x" * 32 + '"', "line 1: a version text holds at most 31 bytes"),
            ("frobnicate", "line 1: unknown line: frobnicate"),
        ]
        for source, message in cases:
            with self.subTest(source=source):
                with self.assertRaises(configrecords.Failure) as caught:
                    configrecords.build(source, self.values)
                self.assertTrue(str(caught.exception).startswith(message), str(caught.exception))

    def test_a_damaged_chain_is_refused_where_it_breaks(self):
        chain = bytearray(configrecords.build("preset 1\n  Language = 1", self.values))
        cases = [
            (lambda c: c.__setitem__(30, c[30] ^ 1), "record at byte 0: the payload's CRC-32 does not match"),
            (lambda c: c.__setitem__(8, 9), "record at byte 0: the header's CRC-32 does not match"),
            (lambda c: c.__setitem__(0, 0), "record at byte 0: no record (magic 0xCAFEFA00)"),
            (lambda c: c.__delitem__(slice(-28, None)), "record at byte 38: the chain ends without an end record"),
        ]
        for damage, message in cases:
            with self.subTest(message=message):
                damaged = bytearray(chain)
                damage(damaged)
                with self.assertRaises(configrecords.Failure) as caught:
                    list(configrecords.records_of(bytes(damaged)))
                self.assertEqual(str(caught.exception), message)

    def test_exit_statuses_are_the_hosts_for_the_same_causes(self):
        import contextlib
        import io
        import tempfile
        with tempfile.TemporaryDirectory() as work:
            wrong = os.path.join(work, "wrong.txt")
            with open(wrong, "w") as f:
                f.write("preset 5\n  Nirgends = 1\n")
            damaged = os.path.join(work, "damaged.bin")
            with open(damaged, "wb") as f:
                f.write(b"\0" * 40)
            missing = os.path.join(work, "missing.txt")
            # (arguments, status): run.sh's 2 wrong command line, 3 a file refused, 4 a file not read or written.
            cases = [
                (["frob"], 2),
                (["build", missing, os.path.join(work, "out.bin")], 4),
                (["show", missing], 4),
                (["build", wrong, os.path.join(work, "nowhere", "out.bin")], 3),
                (["show", damaged], 3),
            ]
            for args, status in cases:
                with self.subTest(args=args):
                    err = io.StringIO()
                    with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
                        got = configrecords.main(args)
                    self.assertEqual(got, status, err.getvalue())
                    self.assertTrue(err.getvalue().startswith("Error: ") and err.getvalue().count("\n") == 1)


if __name__ == "__main__":
    unittest.main()
