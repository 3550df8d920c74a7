#!/usr/bin/env python3
"""What the host prints is true, as a table of command lines, each with its exit status, a line it
must print and what it must not; and the README's example of a configuration (tools/configrecords.py
and run.sh --config) prints what the README shows ("..." standing for any lines). The runs go side
by side and are judged by their output and exit, never by the clock.

  host_lines_test.py --host RUN_HOST --readme README.md --work DIR

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "jvm"))

import prestart  # noqa: E402
from readme_examples_test import matches  # noqa: E402  ("..." standing for any lines)

# A safety net only: each run ends by itself long before.
LIMIT = 300

# (arguments, status, a line that holds this, what no line may hold)
CASES = [
    # An option where an option's argument belongs: the argument is missing, not the option unknown.
    (["--data", "--get", "Language"], 2, "Error: --data needs a directory", ("unknown option",)),
    (["--config", "--get", "Language"], 2, "Error: --config needs a configuration file", ("cannot read",)),
    # A step of hours and minutes reads as one.
    (["--list", "Anlage_WTUmwaelzpumpe_Status_Ruhemodus_Countdown"], 0, "0:00 .. 24:00 in steps of 1:00", ("1 :00",)),
    # --uart-port's serial port 4 (with --rpc) checked before anything listens.
    (["--headless", "--uart-port", "65534", "--rpc"], 2,
     "Error: --uart-port 65534: serial port 4 would listen on TCP port 65538", ("Serial port 0:",)),
    # A group holds no value: --get does not make one up.
    (["--get", "Wmz1_Wert"], 2, "Error: --get Wmz1_Wert: Wmz1_Wert is a group of values", ("[raw",)),
]


def run(command, cwd):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=LIMIT, cwd=cwd)
    return result.returncode, result.stdout


def judge_case(host, refusals, work, number, case):
    args, status, says, never = case
    data = os.path.join(work, "case%d" % number)
    if status:
        # Its lines are judged each by itself: their order between the two streams does not count.
        got, out, err, _ = refusals.run(["--data", data] + args)
        text = out + err
    else:
        got, text = run([host, "--data", data] + args, work)
    lines = text.splitlines()
    errors = [line for line in lines if line.startswith("Error:")]
    ok = got == status and any(says in line for line in lines)
    ok = ok and not any(word in text for word in never + ("Exception", "Traceback"))
    ok = ok and (len(errors) == 1 if status else not errors)
    return ok, "run.sh %s: status %d, says %r" % (" ".join(args), status, says), text


def configuration_example(readme):
    """The README's example block of --config: (command words, expected lines) each."""
    for block in re.findall(r"```text\n(.*?)```", readme, re.S):
        if "--config" not in block:
            continue
        commands = []
        for line in block.splitlines():
            if line.startswith("$ "):
                commands.append((shlex.split(line[2:]), []))
            elif commands:
                commands[-1][1].append(line)
        return commands
    return []


# The data directory the README's example names (in the checkout, or of old in /tmp): this test's own in its place.
README_DATA = ("data/partner", "/tmp/partner")


def judge_example(host, root, work, readme):
    """The configuration example, run from the checkout as the README runs it, on a data directory
    of its own in place of the README's."""
    commands = configuration_example(readme)
    results = []
    data = os.path.join(work, "partner")
    for words, expected in commands:
        written = " ".join(words)
        if words[0] == "./run.sh":
            words = [host] + [data if word in README_DATA else word for word in words[1:]]
            # The lines that name the data directory name this one.
            expected = [line.replace("/home/me/solar/data/partner", data).replace("/tmp/partner", data)
                        for line in expected]
        elif words[0].startswith("tools/"):
            words = [sys.executable, os.path.join(root, words[0])] + words[1:]
        else:
            results.append((False, "README example: a command this test does not run: " + written, ""))
            continue
        _, text = run(words, root)
        results.append((matches(expected, text.splitlines()), "README example: " + written,
                        "the README prints:\n" + "\n".join(expected) + "\nit printed:\n" + text))
    if len(commands) < 3:
        results.append((False, "README example of --config found", ""))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    host, work = os.path.abspath(args.host), os.path.abspath(args.work)
    root = os.path.dirname(os.path.abspath(args.readme))
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        refusals = prestart.Refusals(host, work)
        futures = [pool.submit(judge_case, host, refusals, work, n, case) for n, case in enumerate(CASES)]
        example = pool.submit(judge_example, host, root, work, readme)
        results = [f.result() for f in futures] + example.result()
    failures = 0
    for ok, what, text in results:
        print(("ok     " if ok else "FAILED ") + what)
        if not ok:
            failures += 1
            print("\n".join("    | " + line for line in text.splitlines()))
    print("%d passed, %d failed" % (len(results) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
