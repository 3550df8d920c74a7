#!/usr/bin/env python3
"""The README's command-line examples are what the host prints: every example
block of README.md whose commands are plain runs of ./run.sh (no pipe, no
background, no window, no serial port, no file exported or imported) is run
again, command by command, on a data directory of its own, and each command's
output is compared with the lines the README prints under it ("..." stands for
any lines).

  readme_examples_test.py --host RUN_HOST --readme README.md --work DIR

Exit status 0 passes, 1 fails.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys

# Commands whose output depends on more than the command line: left out, with what follows them
# in their block.
LEFT_OUT = ("--headless", "--export", "--import", "--uart", "--rpc", "--png", "|", "&")


def examples(readme):
    """The blocks of examples: a list of (command words, expected lines) each."""
    blocks = []
    for block in re.findall(r"```text\n(.*?)```", readme, re.S):
        commands = []
        for line in block.splitlines():
            if line.startswith("$ "):
                commands.append([line[2:], []])
            elif commands:
                commands[-1][1].append(line)
        runnable = []
        for command, expected in commands:
            if not command.startswith("./run.sh") or any(word in command for word in LEFT_OUT) or "\\" in command:
                break
            runnable.append((shlex.split(command)[1:], expected))
        if runnable:
            blocks.append(runnable)
    return blocks


def matches(expected, actual):
    """Whether the lines match, "..." standing for any number of lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and matches(expected[1:], actual[1:])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    with open(args.readme, encoding="utf-8") as f:
        blocks = examples(f.read())
    failures = 0
    ran = 0
    for number, block in enumerate(blocks):
        data = os.path.join(args.work, "block%d" % number)
        os.makedirs(data)
        # A data directory the host has seen before, as the README's runs follow one another.
        subprocess.run([args.host, "--data", data, "--get", "Language"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        for words, expected in block:
            result = subprocess.run([args.host, "--data", data] + words, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, timeout=300, cwd=data)
            actual = result.stdout.splitlines()
            ran += 1
            if matches(expected, actual):
                print("ok     ./run.sh " + " ".join(words))
            else:
                failures += 1
                print("FAILED ./run.sh " + " ".join(words))
                print("  the README prints:\n" + "\n".join("    | " + line for line in expected))
                print("  the host printed:\n" + "\n".join("    | " + line for line in actual))
    if ran < 5:
        print("FAILED only %d examples found in the README" % ran)
        return 1
    print("%d passed, %d failed" % (ran - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
