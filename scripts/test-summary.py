#!/usr/bin/env python3
"""The summary at the end of ./test.sh: for each build tree its tests passed, skipped and failed,
the time of its tests and of its build, the failed tests by name, and the total.

  scripts/test-summary.py RESULTS SECONDS TREE...

RESULTS holds, for each TREE that test.sh began, TREE.build ("failed" until its build is over,
then the build's seconds) and TREE.log (ctest's --output-log). SECONDS is test.sh's time so far.
"""
import os
import re
import sys


def listed(text, heading):
    """The tests ctest lists under HEADING at its end (a test's own output comes before): (name, why)
    each."""
    at = text.rfind(heading)
    if at < 0:
        return []
    found = []
    for line in text[at + len(heading):].splitlines()[1:]:
        match = re.fullmatch(r"\s*\d+ - (.+) \(([^()]+)\)", line)
        if not match:
            break
        found.append(match.groups())
    return found


def cases_failed(text, test):
    """What failed within TEST, from its output that ctest printed after its line: the GoogleTest
    cases its summary lists, or the checks a test script printed as "FAILED <what>"."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if re.search(r"Test +#\d+: %s \." % re.escape(test), line)), None)
    if start is None:
        return []
    found = []
    for line in lines[start + 1:]:
        if re.match(r"\s*(Start +\d+:|\d+/\d+ Test +#)|\d+% tests passed", line):
            break
        case = re.fullmatch(r"\[  FAILED  \] (\S+)|FAILED (.+)", line.rstrip())
        if case:
            name = case.group(1) or case.group(2)
            if name not in found:
                found.append(name)
    return found


def named(cases, most=3):
    if not cases:
        return ""
    more = len(cases) - most
    return ": " + ", ".join(cases[:most]) + (" and %d more" % more if more > 0 else "")


def duration(seconds):
    seconds = float(seconds)
    if seconds < 60:
        return "%.1f s" % seconds
    return "%d min %02d s" % divmod(round(seconds), 60)


def tree_result(results, tree):
    """(passed, skipped, failed tests, what to say of the tree); counts None where it has none."""
    try:
        with open(os.path.join(results, tree + ".build")) as f:
            built = f.read().strip()
    except FileNotFoundError:
        return None, None, [], "not run (test.sh ended before it)"
    if built == "failed":
        return None, None, [], "its build failed"
    try:
        with open(os.path.join(results, tree + ".log"), errors="replace") as f:
            log = f.read()
    except FileNotFoundError:
        log = ""
    counts = (re.findall(r"\d+% tests passed, (\d+) tests? failed out of (\d+)", log) or [None])[-1]
    if not counts:
        if "No tests were found" in log:
            return 0, 0, [], "no tests, built in %s" % duration(built)
        return None, None, [], "no result of its tests (ctest did not end), built in %s" % duration(built)
    failed = [(name, why + named(cases_failed(log, name)))
              for name, why in listed(log, "The following tests FAILED:")]
    skipped = listed(log, "The following tests did not run:")
    passed = int(counts[1]) - int(counts[0]) - len(skipped)
    took = (re.findall(r"Total Test time \(real\) =\s*([\d.]+) sec", log) or [0])[-1]
    return passed, len(skipped), failed, "tests %s, built in %s" % (duration(took), duration(built))


def tally(passed, skipped, failed):
    return "%5d passed, %s%d failed" % (passed, "%d skipped, " % skipped if skipped else "", failed)


def main():
    results, seconds, trees = sys.argv[1], sys.argv[2], sys.argv[3:]
    width = max(len(tree) for tree in trees) + 2
    total = [0, 0, 0]
    print("\n==== Summary ====")
    for tree in trees:
        passed, skipped, failed, said = tree_result(results, tree)
        if passed is None:
            print("%-*s%s" % (width, tree + "/", said))
            continue
        total = [total[0] + passed, total[1] + skipped, total[2] + len(failed)]
        print("%-*s%s   %s" % (width, tree + "/", tally(passed, skipped, len(failed)), said))
        for name, why in failed:
            print("%-*s  failed: %s (%s)" % (width, "", name, why))
    print("%-*s%s   test.sh took %s" % (width, "total", tally(*total), duration(seconds)))


if __name__ == "__main__":
    main()
