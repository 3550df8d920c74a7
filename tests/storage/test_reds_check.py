"""The independent checker on what the C++ storage writes (storage_dump) and
on chunks built here byte by byte."""

import io
import os
import shutil
import struct
import sys
import tempfile
import unittest

TOOLS = os.environ.get("REDS_TOOLS_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
sys.path.insert(0, TOOLS)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs
import reds_check  # noqa: E402
import tool_runs  # noqa: E402

DUMP = os.environ.get("REDS_DUMP_DIR")


def run(*argv):
    out = io.StringIO()
    status = reds_check.main(list(argv), out)
    return status, out.getvalue()


def pairs_of(text, prefix):
    found = {}
    for line in text.splitlines():
        if line.startswith(prefix) and " key " in line:
            key, value = line.split(" key ", 1)[1].split(" = ")
            found[int(key.split()[0])] = value
    return found


def expected_pairs(block):
    found = {}
    with open(os.path.join(DUMP, "expected.tsv")) as handle:
        for line in handle:
            if line.startswith("#"):
                continue
            number, key, value = line.rstrip("\n").split("\t")
            if int(number) == block:
                found[int(key)] = value
    return found


@unittest.skipUnless(DUMP, "needs REDS_DUMP_DIR from the storage_dump test")
class WhatTheControllerStored(unittest.TestCase):
    def test_area1_holds_both_blocks_whole(self):
        status, text = run("area", os.path.join(DUMP, "area1.bin"), "--area", "1", "--pairs")
        self.assertEqual(status, 0, text)
        self.assertIn("0 problems", text)
        self.assertIn("block1 primary raw: 64 blocks at 0, 64 good", text)
        self.assertIn("block2 mirror raw: 11 blocks at %d, 11 good" % (3 << 18), text)
        self.assertIn("version 32254", text)
        for block in (1, 2):
            for copy in ("primary", "mirror"):
                self.assertEqual(pairs_of(text, "block%d %s keyed" % (block, copy)), expected_pairs(block))

    def test_area0_holds_the_statistics(self):
        status, text = run("area", os.path.join(DUMP, "area0.bin"), "--area", "0")
        self.assertEqual(status, 0, text)
        self.assertIn("statistics primary: marker=0 starts=1", text)

    def test_the_area_is_taken_from_the_host_s_file_name(self):
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "area-0.bin")
            shutil.copyfile(os.path.join(DUMP, "area0.bin"), path)
            status, text = run("area", path)
        self.assertEqual(status, 0, text)
        self.assertIn("statistics primary: marker=0 starts=1", text)

    def test_buffer_holds_block1(self):
        status, text = run("buffer", os.path.join(DUMP, "buffer.bin"), "--pairs")
        self.assertEqual(status, 0, text)
        self.assertEqual(pairs_of(text, "chunk "), expected_pairs(1))

    def test_a_damaged_copy_is_reported(self):
        with open(os.path.join(DUMP, "area1.bin"), "rb") as handle:
            data = bytearray(handle.read())
        data[5 * 256 + 3] ^= 1
        with tempfile.TemporaryDirectory() as directory:
            path = os.path.join(directory, "area1.bin")
            with open(path, "wb") as handle:
                handle.write(data)
            status, text = run("area", path, "--area", "1")
        self.assertEqual(status, 1)
        self.assertIn("block1 primary raw block at 1280: magic ok, data CRC bad", text)
        self.assertIn("1 problems", text)


def header(fmt, version=1):
    six = struct.pack("<HHH", 0, version, fmt)
    return six + struct.pack("<H", reds_check.crc16(six))


class Chunks(unittest.TestCase):
    def test_header_bytes(self):
        self.assertEqual(header(3), bytes([0, 0, 1, 0, 3, 0, 0x5C, 0xC1]))
        self.assertEqual(reds_check.crc16(b"123456789"), 0x906E)

    def test_integer_forms(self):
        table = [(23, "17"), (24, "1818"), (255, "18ff"), (256, "190100"), (65535, "19ffff"),
                 (65536, "1a00010000"), (-1, "20"), (-24, "37"), (-25, "3818")]
        for value, encoded in table:
            chunk = reds_check.Chunk(header(2) + b"\xbf\x05" + bytes.fromhex(encoded) + b"\xff" * 20)
            self.assertEqual(chunk.pairs, [(5, value)], encoded)
            self.assertEqual(chunk.problems, [])

    def test_blob_and_problems(self):
        blob = bytes(range(12))
        chunk = reds_check.Chunk(header(3) + b"\xbf\x18\x51\x4c" + blob + b"\xff" * 10)
        self.assertEqual(chunk.pairs, [(0x51, blob)])
        chunk = reds_check.Chunk(header(3) + b"\xbf\x18\x51\x5a\xff\xff\xff\xff" + b"\xff" * 10)
        self.assertEqual(chunk.pairs, [])
        self.assertTrue(chunk.problems)

    def test_terminator_and_old_records(self):
        empty = header(0)
        self.assertEqual(reds_check.Chunk(empty * 30).kind(), "terminator")
        record = struct.pack("<Hi", 7, -300)
        chunk = reds_check.Chunk(empty + record + struct.pack("<H", reds_check.crc16(record)))
        self.assertEqual(chunk.records, [(7, -300)])


class Unreadable(unittest.TestCase):
    """A file the tool cannot read is one Error: line and status 4, a wrong command line one line and
    status 2; never a traceback."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(lambda: shutil.rmtree(self.work))

    def tool(self, *argv):
        # The script as `python reds_check.py ...` runs it, in this interpreter (a Python start
        # cost more than the run).
        return tool_runs.script(os.path.join(TOOLS, "reds_check.py"), argv, cwd=self.work)

    def test_what_cannot_be_read(self):
        with open(os.path.join(self.work, "area.bin"), "wb") as handle:
            handle.write(bytes(BLOCK_OF_FF))
        with open(os.path.join(self.work, "keys.tsv"), "wb") as handle:
            handle.write(b"1\t\xfcber\n")
        cases = [
            (("area", "missing.bin"), 4, "cannot read missing.bin: no such file or directory"),
            (("buffer", "missing.bin"), 4, "cannot read missing.bin: no such file or directory"),
            (("area", "."), 4, "cannot read .: is a directory"),
            (("area", "area.bin", "--keys", "missing.tsv"), 4, "cannot read missing.tsv: no such file"),
            (("area", "area.bin", "--keys", "keys.tsv"), 4, "keys.tsv is not UTF-8 text"),
            (("disk", "area.bin"), 2, "invalid choice: 'disk'"),
            # Neither the host's name of an area file nor an area's size: which area it is, is asked.
            (("area", "area.bin"), 2, "area.bin: which storage area is it? Neither its name (area-0.bin, area-1.bin)"
                                      " nor its size (256 bytes; area 0 has 3145728, area 1 1048576) tells; give"
                                      " --area 0 or --area 1"),
        ]
        for argv, expected, says in cases:
            status, out, err = self.tool(*argv)
            self.assertEqual((status, out, err.count("\n")), (expected, "", 1), "%s: %s" % (argv, err))
            self.assertTrue(err.startswith("Error: ") and says in err, "%s: %s" % (argv, err))


BLOCK_OF_FF = b"\xff" * 256


if __name__ == "__main__":
    unittest.main()
