#!/usr/bin/env python3
"""Fast time in the Java host wakes its threads for what the controller does, not
for each of its ticks: on a commissioned plant (article 1, the solar scheme 1-1-1,
the solar pump running, the memory card in or pulled), the host's own threads
(the kernel threads and the console's) go to sleep at most a few times per
simulated second while `advance` or a long `wait until` runs the controller's time
in the held time of --speed 0. A hand-over that woke every waiting kernel thread,
an advance woken at each 20 ms tick, or a wait that looked at its condition itself
after each tick, made it 20 to 60.

Counted are the voluntary context switches of the threads the host names
"zvm-..." (/proc/PID/task/*/status): each is a sleep of that thread. They do not
depend on how fast the machine is (the JVM's own threads, which wake up by the
PC's clock, and preemptions, which come with the machine's load, are left out).

  host_fast_time_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import threading

import tree_prepared

# Seconds of the PC's time a line may take to come: only a host that hangs takes them.
DEADLINE = 300
# Sleeps of the host's threads a simulated second at most: a second of the controller
# hands over to the memory card's and the menus' threads and back (four hand-overs).
MOST_SLEEPS = 6
ADVANCE_SECONDS = 300


def fail(message, output):
    print("".join(output[-30:]))
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def sleeps(pid):
    """Voluntary switches of the host's own threads so far."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                if not comm.read().startswith("zvm-"):
                    continue
            with open(f"/proc/{pid}/task/{task}/status") as status:
                total += int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", status.read(), re.M).group(1))
        except (OSError, AttributeError):
            pass  # the thread ended meanwhile
    return total


def measure(host, data, cases):
    """Each case (what, its commands) in turn in one host, as it runs on from the case before."""
    process = subprocess.Popen([host, "--headless", "--ascii", "--no-frames", "--speed", "0", "--article", "1",
                                "--data", data], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, encoding="utf-8")
    lines = queue.Queue()
    output = []
    threading.Thread(target=lambda: [lines.put(line) for line in process.stdout] + [lines.put(None)],
                     daemon=True).start()

    def await_line(pattern, what):
        while True:
            try:
                line = lines.get(timeout=DEADLINE)
            except queue.Empty:
                process.kill()
                fail(f"{what}: no line like {pattern!r}", output)
            if line is None:
                fail(f"{what}: the host ended before a line like {pattern!r}", output)
            output.append(line)
            if re.search(pattern, line):
                return line

    def send(command):
        process.stdin.write(command + "\n")
        process.stdin.flush()

    measured = []
    for what, commands in cases:
        # A minute first: the new plant's first save and the JIT compiler's first work (or what the
        # case's commands set going) lie behind it.
        for command in ["input S1 60C", "input S2 30C"] + commands + ["advance 1m", "echo measuring " + what]:
            send(command)
        await_line(r"^measuring " + what, what)
        before = sleeps(process.pid)
        send(f"advance {ADVANCE_SECONDS}s")
        await_line(r"^Advanced ", what)
        rates = {"advance": (sleeps(process.pid) - before) / ADVANCE_SECONDS}
        # A wait that holds after five minutes: the controller looks at its condition after each tick.
        send("get Systemzeit")
        hours, minutes = map(int, re.search(r"= (\d+):(\d+)", await_line(r"^Systemzeit = ", what)).groups())
        then = (hours * 60 + minutes + ADVANCE_SECONDS // 60) % (24 * 60)
        before = sleeps(process.pid)
        send(f"wait until Systemzeit = {then // 60:02d}:{then % 60:02d} within {2 * ADVANCE_SECONDS}s")
        waited = await_line(r"^wait until Systemzeit", what)
        rates["wait until"] = (sleeps(process.pid) - before) / ADVANCE_SECONDS
        if "after" not in waited:
            fail(f"{what}: the wait did not end: {waited.strip()}", output)
        measured.append((what, rates))
    process.stdin.close()
    if process.wait(timeout=DEADLINE) != 0:
        fail(f"the host ended with status {process.returncode}", output)
    for what, rates in measured:
        for command, rate in rates.items():
            print(f"{what}, {command}: {rate:.2f} sleeps of the host's threads a simulated second", flush=True)
            if rate > MOST_SLEEPS:
                fail(f"{what}, {command}: {rate:.2f} sleeps a simulated second, more than {MOST_SLEEPS}", output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    # The plant as a run of its --set leaves it (a copy of one made so); the card pulled after the
    # card-in case, in the same host.
    data = tree_prepared.copy(args.host, args.work, "plant", tree_prepared.SOLAR)
    measure(args.host, data, (("card in", []), ("card pulled", ["card pull"])))
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
