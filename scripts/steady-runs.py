#!/usr/bin/env python3
"""Runs the first stage of ./test.sh (ctest in build/) many times, the way other machines run it,
and prints each test's failures out of its runs: a test that fails now and then fails by timing
somewhere, and shows here before it shows on CI.

  scripts/steady-runs.py [--build DIR] [--runs N] [--cores LIST] [--hogs K] [--jvms N]
                         [--regex R] [--label L] [--repeat N] [--keep DIR]

  --runs N     runs of the stage (default 3)
  --cores L    the processors it runs on (taskset -c L, "0,1" for two); ctest's jobs follow them
  --hogs K     K busy loops per processor beside it, at the tests' own priority
  --jvms N     slots of the "jvms" resource (test.sh gives 3 a core): halved or
               doubled, the JVM tests overlap otherwise, as on a faster or slower machine
  --regex R    only the tests that match (ctest -R), e.g. '^jvm_'
  --label L    only the tests with that label (ctest -L), e.g. jvm
  --repeat N   each test run up to N times in a run until it fails (ctest --repeat until-fail:N):
               a failure then counts once for its run
  --keep DIR   each failed test's output, as DIR/<test>.<run>.log

The build tree must be built (./test.sh or cmake --build build). A test fails here as it fails in
./test.sh: its output is kept, and the table at the end names it. Exit status: 0 when no test
failed, 1 otherwise.
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def processors(cores):
    if cores is None:
        return sorted(os.sched_getaffinity(0))
    chosen = set()
    for part in cores.split(","):
        low, _, high = part.partition("-")
        chosen.update(range(int(low), int(high or low) + 1))
    return sorted(chosen)


def resources(path, cores, jvms):
    def slots(count):
        return ", ".join('{"id": "%d", "slots": 1}' % i for i in range(count))
    with open(path, "w") as f:
        f.write('{"version": {"major": 1, "minor": 0}, "local": [{"cores": [%s], "jvms": [%s]}]}\n'
                % (slots(cores), slots(jvms)))


def hogs(count, cpus):
    """Busy loops, spread over the processors."""
    started = []
    for i in range(count):
        started.append(subprocess.Popen(["taskset", "-c", str(cpus[i % len(cpus)]), "sh", "-c", "while :; do :; done"]))
    return started


def outcomes(junit):
    """{test: (passed, output)} of one run, from ctest's JUnit file."""
    results = {}
    tree = ElementTree.parse(junit)
    for case in tree.iter("testcase"):
        name = case.get("name")
        status = case.get("status", "")
        failed = case.find("failure") is not None or status == "fail"
        skipped = case.find("skipped") is not None or status in ("notrun", "disabled")
        output = case.findtext("system-out") or ""
        results[name] = None if skipped else (not failed, output)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cores")
    parser.add_argument("--hogs", type=int, default=0)
    parser.add_argument("--jvms", type=int)
    parser.add_argument("--regex")
    parser.add_argument("--label")
    parser.add_argument("--repeat", type=int)
    parser.add_argument("--keep")
    args = parser.parse_args()
    # A stop of the script ends its busy loops too (the finally below).
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    cpus = processors(args.cores)
    jobs = len(cpus)
    # As test.sh sizes them.
    jvms = args.jvms or 3 * jobs
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    runs, failures, seconds = {}, {}, []
    with tempfile.TemporaryDirectory() as work:
        spec = os.path.join(work, "resources.json")
        resources(spec, jobs, jvms)
        loops = hogs(args.hogs * len(cpus), cpus)
        try:
            for run in range(1, args.runs + 1):
                junit = os.path.join(work, "run%d.xml" % run)
                command = ["taskset", "-c", ",".join(map(str, cpus)), "ctest", "--test-dir", args.build,
                           "-j", str(jobs + jvms), "--resource-spec-file", spec, "--output-junit", junit]
                if args.regex:
                    command += ["-R", args.regex]
                if args.label:
                    command += ["-L", args.label]
                if args.repeat:
                    command += ["--repeat", "until-fail:%d" % args.repeat]
                began = time.monotonic()
                finished = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                seconds.append(time.monotonic() - began)
                if not os.path.exists(junit):
                    sys.stdout.write(finished.stdout[-3000:])
                    sys.exit("steady-runs.py: ctest wrote no results in run %d" % run)
                failed = []
                for name, outcome in outcomes(junit).items():
                    if outcome is None:
                        continue
                    runs[name] = runs.get(name, 0) + 1
                    if not outcome[0]:
                        failures[name] = failures.get(name, 0) + 1
                        failed.append(name)
                        if args.keep:
                            with open(os.path.join(args.keep, "%s.%d.log" % (name, run)), "w") as f:
                                f.write(outcome[1])
                print("run %d: %.1f s, %s" % (run, seconds[-1], ", ".join(failed) if failed else "all passed"),
                      flush=True)
        finally:
            for loop in loops:
                loop.kill()
                loop.wait()
    print()
    print("%d run(s) on %d processor(s), %d JVM slot(s), %d busy loop(s): %.1f s to %.1f s a run"
          % (args.runs, jobs, jvms, args.hogs * len(cpus), min(seconds), max(seconds)))
    if not failures:
        print("no test failed")
        return 0
    print("failures out of runs:")
    for name in sorted(failures, key=lambda n: (-failures[n], n)):
        print("  %-50s %d of %d" % (name, failures[name], runs[name]))
    return 1


if __name__ == "__main__":
    sys.exit(main())
