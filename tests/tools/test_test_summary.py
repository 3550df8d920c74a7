"""scripts/test-summary.py: its total says what it does not count, a tree whose build failed, that
test.sh did not reach or whose tests gave no result, so that a run that ended early never reads as
a full pass. Each case is a results folder as test.sh leaves it (TREE.build, TREE.log).

  test_test_summary.py [SUMMARY_SCRIPT]   (scripts/test-summary.py of this checkout without one)
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import tool_runs  # noqa: E402

SUMMARY = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "test-summary.py"))
TREES = ["build", "build-asan", "build-tsan", "build-clang", "build-fuzz"]


def ctest_log(passed, failed=(), skipped=(), disabled=()):
    """The end of a ctest log with these tests passed, failed, skipped and disabled (names), as ctest
    writes it: a disabled test is listed among those that did not run, but not counted."""
    names = ["t%d" % n for n in range(passed)] + list(failed) + list(skipped)
    lines = []
    for number, name in enumerate(names, 1):
        verdict = "Failed" if name in failed else "***Skipped" if name in skipped else "Passed"
        lines += ["    Start %d: %s" % (number, name),
                  "%d/%d Test #%d: %s ....   %s    0.10 sec" % (number, len(names), number, name, verdict)]
    lines += ["", "%d%% tests passed, %d tests failed out of %d" % (
        100 * (len(names) - len(failed)) // len(names), len(failed), len(names)),
        "", "Total Test time (real) =   2.00 sec"]
    if skipped or disabled:
        lines += ["", "The following tests did not run:"]
        lines += ["\t%3d - %s (Skipped)" % (names.index(name) + 1, name) for name in skipped]
        lines += ["\t%3d - %s (Disabled)" % (len(names) + n + 1, name) for n, name in enumerate(disabled)]
    if failed:
        lines += ["", "The following tests FAILED:"]
        lines += ["\t%3d - %s (Failed)" % (names.index(name) + 1, name) for name in failed]
    return "\n".join(lines) + "\n"


PASS = ("12.5", ctest_log(3))  # built in 12.5 s, 3 tests passed
NO_LOG = ("8.0", None)  # built, but no log of its tests
BUILD_FAILED = ("failed", None)

# (what the case is, {tree: (TREE.build's content, TREE.log's)} for the trees test.sh began, the total
# up to the time test.sh took)
CASES = [
    ("every tree passed", {tree: PASS for tree in TREES}, "15 passed, 0 skipped, 0 failed"),
    ("a skipped test is no gap", dict({tree: PASS for tree in TREES}, build=("12.5", ctest_log(2, skipped=["s"]))),
     "14 passed, 1 skipped, 0 failed"),
    ("a disabled test is neither skipped nor passed",
     dict({tree: PASS for tree in TREES}, build=("12.5", ctest_log(2, skipped=["s"], disabled=["d"]))),
     "14 passed, 1 skipped, 0 failed"),
    ("a build failed and three trees not run", {"build": PASS, "build-asan": BUILD_FAILED},
     "3 passed, 0 skipped, 0 failed; build-asan's build failed, 3 trees not run"),
    ("the first build failed", {"build": BUILD_FAILED},
     "0 passed, 0 skipped, 0 failed; build's build failed, 4 trees not run"),
    ("a failed test ends test.sh", {"build": ("12.5", ctest_log(2, failed=["f"]))},
     "2 passed, 0 skipped, 1 failed; 4 trees not run"),
    ("one tree not run", dict({tree: PASS for tree in TREES[:4]}),
     "12 passed, 0 skipped, 0 failed; build-fuzz not run"),
    # The trees built before a later build failed: test.sh ended before their tests.
    ("built trees whose tests left no log", {"build": PASS, "build-asan": NO_LOG, "build-tsan": NO_LOG,
                                             "build-clang": BUILD_FAILED},
     "3 passed, 0 skipped, 0 failed; build-clang's build failed, build-fuzz not run, "
     "no result of the tests of build-asan and build-tsan"),
    ("a log without ctest's result",
     dict({tree: PASS for tree in TREES}, **{"build-clang": ("8.0", "    Start 1: t0\n")}),
     "12 passed, 0 skipped, 0 failed; no result of build-clang's tests"),
]


class SummaryTest(unittest.TestCase):
    def summary(self, trees):
        results = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, results, True)
        for tree, (built, log) in trees.items():
            with open(os.path.join(results, tree + ".build"), "w") as f:
                f.write(built + "\n")
            if log is not None:
                with open(os.path.join(results, tree + ".log"), "w") as f:
                    f.write(log)
        status, out, err = tool_runs.script(SUMMARY, [results, "100.5"] + TREES)
        self.assertEqual((status, err), (0, ""))
        return out.splitlines()

    def test_the_total_says_what_it_does_not_count(self):
        for case, trees, total in CASES:
            with self.subTest(case):
                lines = self.summary(trees)
                self.assertEqual(lines[-1].split(None, 1), ["total", total + "   test.sh took 1 min 40 s"])

    def test_a_tree_without_a_result_says_why(self):
        lines = self.summary({"build": PASS, "build-asan": NO_LOG, "build-tsan": BUILD_FAILED})
        said = {line.split(None, 1)[0]: line.split(None, 1)[1] for line in lines if line.startswith("build")}
        self.assertEqual(said, {
            "build/": "3 passed, 0 skipped, 0 failed   tests 2.0 s, built in 12.5 s",
            "build-asan/": "no result of its tests (they did not run to their end), built in 8.0 s",
            "build-tsan/": "its build failed",
            "build-clang/": "not run (test.sh ended before it)",
            "build-fuzz/": "not run (test.sh ended before it)"})


if __name__ == "__main__":
    unittest.main()
