"""The independent reader of daily logs on what the C++ card task wrote
(card_dump) and on files built here that break the form."""

import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.environ.get("CARD_TOOLS_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
sys.path.insert(0, TOOLS)
import daily_log_check  # noqa: E402
import reds_check  # noqa: E402

DUMP = os.environ.get("CARD_DUMP_DIR")


def check(root):
    out = io.StringIO()
    problems = daily_log_check.check_root(root, out)
    return problems, out.getvalue()


class WrittenByTheController(unittest.TestCase):
    @unittest.skipUnless(DUMP, "CARD_DUMP_DIR names card_dump's output")
    def test_the_logs_are_well_formed(self):
        problems, text = check(os.path.join(DUMP, "TK4"))
        self.assertEqual(problems, [], text)
        lines = text.splitlines()
        self.assertIn("2024/01/20240131.TXT: 2 headers, 3 records", lines[0])
        self.assertIn("2024/02/20240201.TXT: 1 headers, 1 records", lines[1])
        self.assertEqual(lines[2], "2 files")
        with open(os.path.join(DUMP, "TK4", "2024", "01", "20240131.TXT"), encoding="utf-8", newline="") as handle:
            header = handle.read().split("\r\n")[3].split("\t")
        self.assertEqual(header[:2], ["Date et heure", "Sonde S1"])

    @unittest.skipUnless(DUMP, "CARD_DUMP_DIR names card_dump's output")
    def test_the_settings_file_is_whole_settings_buffers(self):
        out = io.StringIO()
        status = reds_check.main(["buffer", os.path.join(DUMP, "TK4", "TK400000.SET")], out)
        self.assertEqual(status, 0, out.getvalue())


class Refused(unittest.TestCase):
    HEADER = b"Datum und Uhrzeit\tSensor S1\r\n"
    RECORD = b"31.01.2024 23:57\t45.0\r\n"

    def day(self, content, path=("2024", "01", "20240131.TXT")):
        root = tempfile.mkdtemp()
        self.addCleanup(lambda: __import__("shutil").rmtree(root))
        os.makedirs(os.path.join(root, *path[:-1]))
        with open(os.path.join(root, *path), "wb") as handle:
            handle.write(content)
        problems, _ = check(root)
        return problems

    def test_a_well_formed_day(self):
        self.assertEqual(self.day(self.HEADER + self.RECORD + self.RECORD), [])

    def test_faults_of_form(self):
        cases = {
            "a TAB at the end": self.HEADER + b"31.01.2024 23:57\t45.0\t\r\n",
            "line end other than CR LF": self.HEADER + b"31.01.2024 23:57\t45.0\n",
            "no CR LF": self.HEADER + b"31.01.2024 23:57\t45.0",
            "record before the first header": self.RECORD + self.HEADER,
            "columns under a header": self.HEADER + b"31.01.2024 23:57\t45.0\t46.0\r\n",
            "not on the file's day": self.HEADER + b"01.02.2024 0:00\t45.0\r\n",
            "an empty line": self.HEADER + b"\r\n" + self.RECORD,
            "not UTF-8": self.HEADER + b"31.01.2024 23:57\t\xff\r\n",
        }
        for fault, content in cases.items():
            problems = self.day(content)
            self.assertTrue(any(fault in problem for problem in problems), "%s: %s" % (fault, problems))

    def test_a_file_in_the_wrong_place(self):
        problems = self.day(self.HEADER, ("2024", "02", "20240131.TXT"))
        self.assertTrue(any("not that of its directory" in problem for problem in problems), problems)


def unreadable_file(folder):
    """A path this user cannot read: a file of our own without permissions, or for root (who reads
    those) a kernel setting that only takes writes, through a link; None when there is none."""
    own = os.path.join(folder, "unreadable")
    with open(own, "wb") as handle:
        handle.write(b"x")
    os.chmod(own, 0)
    for path in (own, "/proc/sys/vm/drop_caches"):
        if os.path.isfile(path) and not os.access(path, os.R_OK):
            return path
    return None


class Unreadable(unittest.TestCase):
    """What cannot be read is told in words: ROOT in one Error: line (status 4), an entry below it
    as a problem of its own beside the others; never a traceback."""

    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(lambda: shutil.rmtree(self.work))

    def tool(self, root):
        result = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "daily_log_check.py"), root],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
        return result.returncode, result.stdout, result.stderr

    def test_a_root_that_cannot_be_read(self):
        a_file = os.path.join(self.work, "TK4.TXT")
        with open(a_file, "w") as handle:
            handle.write("x")
        os.symlink("loop", os.path.join(self.work, "loop"))
        os.mkfifo(os.path.join(self.work, "pipe"))
        cases = [
            ("missing", "missing does not exist"),
            ("TK4.TXT", "TK4.TXT is a file, not a folder"),
            ("pipe", "pipe is a pipe, not a folder"),
            ("loop", "cannot read %s: too many levels of symbolic links" % os.path.join(self.work, "loop")),
        ]
        if os.geteuid() != 0:
            closed = os.path.join(self.work, "closed")
            os.mkdir(closed, 0)
            cases.append(("closed", "cannot read %s: permission denied" % closed))
        for name, says in cases:
            status, out, err = self.tool(os.path.join(self.work, name))
            self.assertEqual((status, out, err.count("\n")), (4, "", 1), "%s: %s" % (name, err))
            self.assertTrue(err.startswith("Error: ") and says in err, "%s: %s" % (name, err))

    def test_entries_that_cannot_be_read_are_problems(self):
        month = os.path.join(self.work, "2024", "01")
        os.makedirs(month)
        with open(os.path.join(month, "20240131.TXT"), "wb") as handle:
            handle.write(Refused.HEADER + Refused.RECORD)
        os.mkdir(os.path.join(month, "20240130.TXT"))
        os.mkfifo(os.path.join(month, "20240129.TXT"))
        cases = {"20240130.TXT: a folder, not a daily log file", "20240129.TXT: a pipe, not a daily log file"}
        unreadable = unreadable_file(self.work)
        if unreadable:
            os.symlink(unreadable, os.path.join(month, "20240128.TXT"))
            cases.add("20240128.TXT: cannot be read: permission denied")
        status, out, err = self.tool(self.work)
        problems = [line for line in out.splitlines() if line.startswith("problem: ")]
        self.assertEqual((status, err), (1, ""), out + err)
        self.assertEqual(len(problems), len(cases), out)
        for says in cases:
            self.assertTrue(any(says in line for line in problems), "%s: %s" % (says, out))
        self.assertIn("2024/01/20240131.TXT: 1 headers, 1 records, 2 columns", out)


if __name__ == "__main__":
    unittest.main()
