#!/usr/bin/env python3
"""Kills the window's X server again and again while the window redraws as fast
as it can (a key held through xdotool, the LED's blinking), each time just after
a peer changed the language; tells every run's status, its Error: lines and
whether the next start reads the change back. Not part of the test run: it
takes some seconds a run.

  scripts/display-loss-runs.py [--host build/host/run-host] [--runs 50] [--data DIR]

Needs Xvfb and xdotool. Exit status 0 when every run ended with the status of a
lost display, one Error: line and the change kept.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
LANGUAGE = 70
DEADLINE = 60


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        return server, ":" + f.readline().strip()


def peer(port, *words):
    return subprocess.run([sys.executable, "-B", os.path.join(ROOT, "tools", "rpcpeer.py"), "--port", str(port),
                           "code", "9843", "--"] + list(words), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, timeout=DEADLINE)


def hold_keys(display):
    """Presses and releases a menu key without pause in the window: each press redraws it."""
    environment = dict(os.environ, DISPLAY=display)
    found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Controller$"], stdout=subprocess.PIPE,
                           text=True, env=environment, timeout=DEADLINE).stdout.split()
    if found:
        subprocess.run(["xdotool", "mousemove", "--window", found[0], "20", "20", "windowfocus", found[0]],
                       env=environment, timeout=DEADLINE, stderr=subprocess.DEVNULL)
    return subprocess.Popen(["xdotool", "key", "--delay", "0", "--repeat", "1000000", "Down", "Up", "Right", "Left"],
                            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(host, data, value):
    server, display = start_xvfb()
    process = subprocess.Popen([host, "--data", data, "--rpc", "--uart", "4=0", "--rpc-allow", "values"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               env=dict(os.environ, DISPLAY=display))
    keys = None
    lines, port = [], None
    try:
        for line in process.stdout:
            lines.append(line)
            found = re.match(r"Serial port 4: 127\.0\.0\.1:(\d+)", line)
            if found:
                port = int(found.group(1))
            if line.startswith("The controller runs") or line.startswith("No window"):
                break
        if port is None or not lines[-1].startswith("The controller runs"):
            return "no window", "".join(lines), None
        keys = hold_keys(display)
        time.sleep(0.3)
        changed = peer(port, "set", str(LANGUAGE), str(value))
        server.kill()
        server.wait()
        try:
            rest, _ = process.communicate(timeout=DEADLINE)
            status = process.returncode
        except subprocess.TimeoutExpired:
            process.kill()
            rest, _ = process.communicate()
            status = "hung"
        output = "".join(lines) + rest
        kept = subprocess.run([host, "--data", data, "--get", str(LANGUAGE)], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=DEADLINE).stdout
        if changed.returncode != 0:
            output += "(the peer's set failed: %s)" % changed.stdout
        return status, output, kept
    finally:
        for child in (keys, process, server):
            if child is not None and child.poll() is None:
                child.kill()
                child.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default=os.path.join(ROOT, "build", "host", "run-host"))
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--data", default="")
    args = parser.parse_args()
    data = args.data or tempfile.mkdtemp(prefix="display-loss-")
    tally = collections.Counter()
    odd = 0
    for number in range(1, args.runs + 1):
        value = number % 2  # German, English
        status, output, kept = run(args.host, data, value)
        errors = [line for line in output.splitlines() if line.startswith("Error:")]
        word = "English" if value else "Deutsch"
        good = status == 6 and len(errors) == 1 and kept is not None and ("Language = " + word) in kept
        tally[status] += 1
        print("run %2d: status %s, %d Error: line(s), %s %s" % (
            number, status, len(errors), word, "kept" if kept and word in kept else "NOT kept"), flush=True)
        if not good:
            odd += 1
            print("  " + output.replace("\n", "\n  ") + (kept or ""), flush=True)
    print("statuses: " + ", ".join("%s x%d" % (status, count) for status, count in sorted(tally.items(), key=str)))
    print("odd runs: %d" % odd)
    sys.exit(1 if odd else 0)


if __name__ == "__main__":
    main()
