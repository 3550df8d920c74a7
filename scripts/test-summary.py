#!/usr/bin/env python3
"""The summary at the end of ./test.sh: for each build tree its tests passed, skipped and failed,
the time of its tests and of its build, the failed tests by name, and the total, which says which
trees gave no result (a build failed, a tree not run, tests without a result).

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


# What kept a tree from a result, for the total: its build failed, test.sh ended before it, or its
# tests gave no result.
BUILD_FAILED, NOT_RUN, NO_RESULT = "build failed", "not run", "no result"


def tree_result(results, tree):
    """(passed, skipped, failed tests, what to say of the tree, what kept it from a result or None);
    counts None where it has none."""
    try:
        with open(os.path.join(results, tree + ".build")) as f:
            built = f.read().strip()
    except FileNotFoundError:
        return None, None, [], "not run (test.sh ended before it)", NOT_RUN
    if built == "failed":
        return None, None, [], "its build failed", BUILD_FAILED
    try:
        with open(os.path.join(results, tree + ".log"), errors="replace") as f:
            log = f.read()
    except FileNotFoundError:
        # ctest writes the first tree's log only at its end, and test.sh ends before the other
        # trees' tests where a later build fails.
        return None, None, [], "no result of its tests (they did not run to their end), built in %s" % duration(
            built), NO_RESULT
    counts = (re.findall(r"\d+% tests passed, (\d+) tests? failed out of (\d+)", log) or [None])[-1]
    if not counts:
        if "No tests were found" in log:
            return 0, 0, [], "no tests, built in %s" % duration(built), None
        return None, None, [], "no result of its tests (ctest did not end), built in %s" % duration(built), NO_RESULT
    failed = [(name, why + named(cases_failed(log, name)))
              for name, why in listed(log, "The following tests FAILED:")]
    # ctest lists the disabled tests there too, which its count leaves out.
    skipped = [name for name, why in listed(log, "The following tests did not run:") if why == "Skipped"]
    passed = int(counts[1]) - int(counts[0]) - len(skipped)
    took = (re.findall(r"Total Test time \(real\) =\s*([\d.]+) sec", log) or [0])[-1]
    return passed, len(skipped), failed, "tests %s, built in %s" % (duration(took), duration(built)), None


def tally(passed, skipped, failed):
    # Skipped ones (a window's tests without a display) counted also where there are none, so that
    # a tree that skips reads differently from one that ran them.
    return "%5d passed, %d skipped, %d failed" % (passed, skipped, failed)


def listing(names):
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


def lacking(kept):
    """What the total must say beside its counts, from {what kept trees from a result: the trees}:
    without it a run that ended early would read as a full pass."""
    said = []
    trees = kept.get(BUILD_FAILED)
    if trees:
        said.append("%s's build failed" % trees[0] if len(trees) == 1 else "the builds of %s failed" % listing(trees))
    trees = kept.get(NOT_RUN)
    if trees:
        said.append("%s not run" % (trees[0] if len(trees) == 1 else "%d trees" % len(trees)))
    trees = kept.get(NO_RESULT)
    if trees:
        said.append("no result of %s" % ("%s's tests" % trees[0] if len(trees) == 1
                                          else "the tests of " + listing(trees)))
    return "; " + ", ".join(said) if said else ""


def main():
    results, seconds, trees = sys.argv[1], sys.argv[2], sys.argv[3:]
    width = max(len(tree) for tree in trees) + 2
    total = [0, 0, 0]
    kept = {}
    print("\n==== Summary ====")
    for tree in trees:
        passed, skipped, failed, said, why = tree_result(results, tree)
        if why:
            kept.setdefault(why, []).append(tree)
        if passed is None:
            print("%-*s%s" % (width, tree + "/", said))
            continue
        total = [total[0] + passed, total[1] + skipped, total[2] + len(failed)]
        print("%-*s%s   %s" % (width, tree + "/", tally(passed, skipped, len(failed)), said))
        for name, why in failed:
            print("%-*s  failed: %s (%s)" % (width, "", name, why))
    print("%-*s%s%s   test.sh took %s" % (width, "total", tally(*total), lacking(kept), duration(seconds)))


if __name__ == "__main__":
    main()
