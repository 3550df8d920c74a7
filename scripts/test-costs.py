#!/usr/bin/env python3
"""What each test of a build tree costs: its wall time, its processor time (the test and every
process it starts, counted by a cpuacct cgroup of its own, so that a server it leaves behind is
counted too), and the hosts (JVMs) and Xvfb servers it starts. The tests run as ctest runs them
(their commands, folders, environments, fixtures first), JOBS side by side; the table goes to
standard output, longest first, and each row also to --json FILE.

  scripts/test-costs.py BUILD_DIR [--jobs N] [--regex R] [--json FILE]

Needs root and the cgroup v1 cpuacct hierarchy (/sys/fs/cgroup/cpuacct); the tests' own checks
decide nothing here, but a failed test is marked.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import threading
import time

CPUACCT = "/sys/fs/cgroup/cpuacct"
POLL = 0.025


def tests_of(build, regex):
    listing = json.loads(subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                                        stdout=subprocess.PIPE, text=True).stdout)
    tests = []
    for test in listing["tests"]:
        if regex and not re.search(regex, test["name"]):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests.append({"name": test["name"], "command": test["command"],
                      "directory": properties.get("WORKING_DIRECTORY", build),
                      "environment": properties.get("ENVIRONMENT", []),
                      "setup": properties.get("FIXTURES_SETUP", []),
                      "cleanup": properties.get("FIXTURES_CLEANUP", []),
                      "required": properties.get("FIXTURES_REQUIRED", [])})
    return tests


def kind(pid):
    """A new process's kind: "host" for a JVM of the host or its tests, "xvfb", or None."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            words = f.read().split(b"\0")
    except OSError:
        return None
    if not words or not words[0]:
        return None
    program = os.path.basename(words[0])
    if program == b"Xvfb":
        return "xvfb"
    if program == b"java" and any(w.startswith(b"de.zorvo.zorvovm.") for w in words):
        return "host"
    return None


def run_one(test, number):
    group = os.path.join(CPUACCT, "zvm-test-costs-%d-%d" % (os.getpid(), number))
    os.makedirs(group, exist_ok=True)
    environment = dict(os.environ)
    for entry in test["environment"]:
        name, _, value = entry.partition("=")
        environment[name] = value
    seen = {}
    counts = {"host": 0, "xvfb": 0}
    began = time.monotonic()

    def enter():
        with open(os.path.join(group, "cgroup.procs"), "w") as f:
            f.write(str(os.getpid()))

    process = subprocess.Popen(test["command"], cwd=test["directory"], env=environment, preexec_fn=enter,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    while process.poll() is None:
        try:
            with open(os.path.join(group, "cgroup.procs")) as f:
                pids = [int(line) for line in f if line.strip()]
        except OSError:
            pids = []
        for pid in pids:
            if pid not in seen:
                seen[pid] = kind(pid)
                if seen[pid]:
                    counts[seen[pid]] += 1
            elif seen[pid] is None:
                # Seen before its exec: looked at again.
                seen[pid] = kind(pid)
                if seen[pid]:
                    counts[seen[pid]] += 1
        time.sleep(POLL)
    wall = time.monotonic() - began
    # What it left behind is still counted until it ends; then the group goes.
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        with open(os.path.join(group, "cgroup.procs")) as f:
            if not f.read().strip():
                break
        time.sleep(POLL)
    with open(os.path.join(group, "cpuacct.usage")) as f:
        cpu = int(f.read()) / 1e9
    try:
        os.rmdir(group)
    except OSError:
        pass
    return {"name": test["name"], "wall": wall, "cpu": cpu, "hosts": counts["host"], "xvfb": counts["xvfb"],
            "passed": process.returncode == 0}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--regex")
    parser.add_argument("--json")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    tests = tests_of(build, args.regex)
    # Fixtures first (the setups), the cleanups last, the rest side by side.
    setups = [t for t in tests if t["setup"]]
    cleanups = [t for t in tests if t["cleanup"] and not t["setup"]]
    rest = [t for t in tests if t not in setups and t not in cleanups]
    results = []
    began = time.monotonic()
    for number, test in enumerate(setups):
        results.append(run_one(test, number))
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(run_one, test, len(setups) + number) for number, test in enumerate(rest)]
        for future in concurrent.futures.as_completed(futures):
            results.append(future.result())
    for number, test in enumerate(cleanups):
        results.append(run_one(test, len(setups) + len(rest) + number))
    total = time.monotonic() - began
    results.sort(key=lambda r: -max(r["wall"], r["cpu"]))
    print("| test | wall s | processor s | hosts | Xvfb |")
    print("|---|---:|---:|---:|---:|")
    for r in results:
        print("| %s%s | %.1f | %.1f | %d | %d |" % (r["name"], "" if r["passed"] else " (failed)", r["wall"], r["cpu"],
                                                 r["hosts"], r["xvfb"]))
    print("| all %d tests, %d side by side | %.1f | %.1f | %d | %d |" % (
        len(results), args.jobs, total, sum(r["cpu"] for r in results), sum(r["hosts"] for r in results),
        sum(r["xvfb"] for r in results)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"total_wall": total, "tests": results}, f, indent=1)
    return 0 if all(r["passed"] for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
