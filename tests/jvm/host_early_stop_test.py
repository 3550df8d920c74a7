#!/usr/bin/env python3
"""A stop at any moment of the host's start: a SIGTERM from 0 to 2 s after a
--set began, in steps of 25 ms, on a new data directory and, every 100 ms, on a
used one. Whatever the moment, the run ends in one
of two ways, with no stack trace:

  stopped   the signal's status (143, or the signal itself where it came before
            the JVM took it), at most one line beyond the start's own (the
            "Data directory" lines): "Stopped." or an Error: line that ends with
            "Nothing was changed."; and the folder as it was (the new directory
            not there, the used one's files unchanged)
  through   the change saved ("The settings are saved."), no Error: line, the
            status 0 or the signal's

One end is the JVM's own, before any of the host's code runs: a signal that
comes while the JVM sets itself up (its module system) begins the JVM's shutdown,
and the JVM's next phase then fails ("Error occurred during initialization of
VM", java.lang.InternalError: Bad level, at times with the JDK's own frames
under it, status 1; seen about once in 200 runs beside busy loops). The host
cannot take the signal before it runs; such a run made nothing, and that is
checked.

The moments are those of the PC's clock, and no outcome depends on which a run
meets: each is checked against every way. In every run each line comes once.

The sweep's rows fall into two halves (GROUPS), a test each (side by side): every other row of its
list, so that each half holds moments from 0 to 2 s of both kinds (a late moment takes longer than
an early one, a used directory longer than a new one).

  host_early_stop_test.py --host RUN_HOST --work DIR even|odd

Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import os
import re
import signal
import subprocess
import time

import prepared
from host_tool_test import arguments, check, fresh, report, tree

# The moments of the signal after the start, in milliseconds.
MOMENTS = range(0, 2001, 25)
# The used directory's moments: every fourth.
USED_EVERY = 4
# The halves of the sweep: every other row of its list, from the first or from the second.
GROUPS = {"even": 0, "odd": 1}
# The statuses of a stop by SIGTERM: the JVM's (128 + 15), or the signal's own before the JVM took it.
STOPPED = (128 + signal.SIGTERM, -signal.SIGTERM)
# The JVM's own end when the signal began its shutdown while it set itself up.
JVM_SET_UP = "Error occurred during initialization of VM\njava.lang.InternalError: Bad level: "
# The frames the JVM may print under it (and a blank line after them): the JDK's own, in java.base,
# never one of the host's.
JVM_FRAMES = r"(\n\tat (java|jdk\.internal)\.[\w.$]+\(java\.base@[^\n]*\))*"


def stopped_at(host, folder, data, moment):
    """Runs a --set on DATA and sends SIGTERM MOMENT ms after its start: (status, output)."""
    child = subprocess.Popen([host, "--data", data, "--set", "Language=English"], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, cwd=folder)
    time.sleep(moment / 1000)
    child.send_signal(signal.SIGTERM)
    output, _ = child.communicate(timeout=300)
    return child.returncode, output


def one(host, work, kind, moment):
    """One moment of one kind; the checks' results as (passed, what, output) for the report."""
    folder = fresh(work, f"{kind}-{moment:04d}")
    if kind == "new":
        data = os.path.join(folder, "data")
    else:
        data = prepared.copy(host, work, "data", "fresh", folder=folder)
    before = tree(folder)
    status, output = stopped_at(host, folder, data, moment)
    lines = output.splitlines()
    start = {f"Data directory: {data}", "Storage: a new data directory: the controller starts on its defaults."}
    said = [line for line in lines if line not in start]
    what = f"{kind} data directory, SIGTERM {moment} ms after the start"
    if re.fullmatch(re.escape(JVM_SET_UP) + r"[^\n]*" + JVM_FRAMES + r"\n*", output):
        # Only its two lines, with at most the JDK's own frames under them, are the JVM's own end;
        # anything more gets every check below.
        return [(tree(folder) == before and status in (1,) + STOPPED,
                 f"{what}: the JVM ended as it set itself up, before the host ran; nothing was made", output)]
    told = [line for line in lines if line.strip()]
    results = [("Exception" not in output and "\tat " not in output, f"{what}: no stack trace"),
               (len(set(told)) == len(told), f"{what}: each line once")]
    if tree(folder) == before:
        results.append((status in STOPPED and len(said) <= 1
                        and all(line == "Stopped." or line.startswith("Error: ")
                                and line.endswith("Nothing was changed.") for line in said),
                        f"{what}: stopped in the start, status {status}, the folder as it was, "
                        f"{len(said)} line(s) of the stop"))
    else:
        results.append((status in (0,) + STOPPED and "The settings are saved." in lines
                        and not any(line.startswith("Error") for line in lines),
                        f"{what}: the change went through and is saved, status {status}"))
    return [(passed, text, output) for passed, text in results]


def main():
    host, work, group = arguments(GROUPS)
    rows = [("new", moment) for moment in MOMENTS]
    rows += [("used", moment) for number, moment in enumerate(MOMENTS) if number % USED_EVERY == 0]
    rows = rows[GROUPS[group]::2]
    # Hosts side by side: the sweep costs about a core for as long as its longest moments.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        outcomes = list(pool.map(lambda row: one(host, work, *row), rows))
    ways = {"stopped": 0, "through": 0}
    for results in outcomes:
        for passed, text, output in results:
            check(passed, text, output)
            if "stopped in the start" in text:
                ways["stopped"] += 1
            elif "went through" in text:
                ways["through"] += 1
    print(f"stopped in the start: {ways['stopped']}, went through: {ways['through']}")
    report()


if __name__ == "__main__":
    main()
