#!/usr/bin/env python3
"""Where a stop, a refused thread or a person's key meets the one step in which a host that runs
on goes through (what the start held is kept, the console starts, the controller's time begins,
"The controller runs"). Each moment is made to happen with a hold: a file call of the step held
by the disk (the held-calls library) until the test lets it go, and threads refused from a moment
the test chooses (the refused-threads library). Each section is a test of its own:

  step     a Ctrl-C while the step itself waits on the disk (the flush of a new directory's
           article): the stop says that it waits, finds the run through once the step returned,
           and saves: "The controller runs", then "Stopped.", status 130, the directory kept with
           its article; never the line of a stop at the start. A Ctrl-C while the start still
           writes a new directory's areas before the step (a write of area 0 held): the line of
           a stop at the start, status 130, nothing left; never "Stopped."
  refused  the console's threads refused as it starts in the step, on a data directory in use
           whose start held writes of area 0: "The host saves what changed and ends." is true:
           what the start held reaches the disk (area 0 is written), and the next start reads
           the storage clean, with the input that --input set
  install  the console, a line waiting on its input, and a SIGINT to the JVM while the host sets
           its stop up (a look the host makes there, with the property zorvovm.probe, held by the
           disk), its handler waiting at the start's gate: the stop finds the one set up, and runs
           once: the controller never starts after the take-back (no "controller" phase), status
           130, the line not run told once, the one line of a stop at the start, every file of the
           directory in use as it was
  controller  the same SIGINT while the controller starts (the look held inside that step of the
           start's): the stop waits for the controller's start, then takes it down: status 130, the
           one line of a stop at the start, the line not run told once, every file as it was
  window   the window up while the step waits on the disk (a new directory's article), the
           controller's time ten times the PC's: the display stands still (the controller's time
           begins in the step, not as the window opens), so that Down and Enter do not act before
           the run went through: the stop that follows saves the language the page begins with,
           not the one the keys would have chosen

  host_start_races_test.py --host RUN_HOST --work DIR --held-calls LIBRARY --refused-threads LIBRARY
      [--window-keys WINDOW_KEYS --xvfb XVFB] SECTION

Exit status 0 passes, 1 fails, 77 skips (the window's section without Xvfb).
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import prepared
from host_requests_test import launched
from host_start_stop_test import AT_START, RUNS, WAITS, Timed, empty, held, held_out
from host_stop_test import HANG, errors
from host_tool_test import check, fresh, report, run, tree
from rpc_peer_test import eventually

SKIPPED = 77
# How long the window's display is looked at for a change while the start's step waits: several
# times what the start-up screen stays at ten times the speed.
STILL_SECONDS = 3


def hold_file(path):
    """A hold file, made now (the call it holds waits while it is there)."""
    if os.path.exists(path):
        os.remove(path)
    open(path, "w").close()
    return path


def removed(*paths):
    for path in paths:
        if os.path.exists(path):
            os.remove(path)


def held_stop(host, work, library, name, calls, path):
    """A new data directory whose start meets a disk that holds CALLS of PATH (while a hold file is
    there), a Ctrl-C once one is held, and the hold let go once the stop says that it waits (or
    ended without): (folder, data, whether a call was held, whether the stop said that it waits,
    the status, all said, the shown output)."""
    folder = fresh(work, name)
    data = os.path.join(folder, "data")
    log, hold = folder + ".log", hold_file(folder + ".hold")
    removed(log)
    process = launched(host, data, env=held(library, log, hold, calls=calls, path=path))
    lines = Timed(process)
    out_now = bool(eventually(lambda: held_out(log), HANG))
    os.killpg(process.pid, signal.SIGINT)
    waits = lines.until(WAITS) is not None
    os.remove(hold)
    status, said = lines.finish()
    shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
    return folder, data, out_now, waits, status, said, shown


def section_step(host, work, library):
    # A Ctrl-C while the step waits on the flush of the new directory's article.
    folder, data, in_step, waits, status, said, shown = held_stop(host, work, library, "in-step", "syncs", "article")
    what = "a Ctrl-C while the step flushes the article"
    check(in_step and waits and "article" in said.split(WAITS, 1)[-1].splitlines()[0],
          what + ": the stop says that it waits for the step's flush", shown)
    check(status == 130 and RUNS in said and said.rstrip().endswith("Stopped.") and not errors(said)
          and AT_START not in said, what + ": the run went through, and the stop saved it (status 130)", shown)
    check(os.path.isfile(os.path.join(data, "article")) and os.path.isfile(os.path.join(data, "storage",
                                                                                        "area-1.bin")),
          what + ": the directory is kept, with its article", shown)

    # A Ctrl-C while the start writes the new directory's areas, before the step.
    folder, data, writing, _, status, said, shown = held_stop(host, work, library, "before-step", "writes",
                                                                "area-0")
    what = "a Ctrl-C while the start writes the new areas"
    told = [line for line in said.splitlines() if line.startswith(AT_START)]
    check(writing and status == 130 and len(told) == 1 and told[0].endswith("Nothing was changed.")
          and len(errors(said)) == 1 and RUNS not in said and "Stopped." not in said,
          what + ": the one line of a stop at the start, status 130", shown)
    check(empty(folder), what + ": nothing of the directory is left", shown)


def signal_thread_waits(java, name):
    """Whether the JVM's thread that runs a signal's handler (NAME: "SIGINT handler") is there and
    asleep: waiting, here at the start's gate."""
    for task in glob.glob("/proc/%d/task/*" % java):
        try:
            with open(os.path.join(task, "comm")) as f:
                if f.read().strip() != name:
                    continue
            with open(os.path.join(task, "stat")) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "S"
        except (OSError, IndexError):
            pass
    return False


# What a stop at the start says of the console's line that waits on its input.
UNRUN = "1 line of the input was not run (set Language=English): the host stops."


def section_held_moment(host, work, library, moment):
    """A SIGINT to the JVM while the start is held at MOMENT ("install": as it sets its stop up;
    "controller": as the controller starts), its handler waiting at the start's gate."""
    data = prepared.copy(host, work, moment)
    before = tree(data)
    probe = os.path.join(work, moment + "-probe")
    log, hold = probe + ".log", hold_file(probe + ".hold")
    removed(log)
    # The host looks at the probe's file at that moment (under the start's gate), and the disk holds
    # that look: the SIGINT comes then, and its handler waits at the gate.
    env = dict(held(library, log, hold, calls="stats,accesses", path=probe + "." + moment),
               JAVA_TOOL_OPTIONS="-Dzorvovm.probe=%s -Dzorvovm.phases=%d" % (probe, time.time_ns()))
    # The console, a line waiting on its input that it never runs.
    process = subprocess.Popen([host, "--headless", "--no-frames", "--data", data], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                               start_new_session=True)
    process.stdin.write("set Language=English\n")
    process.stdin.flush()
    lines = Timed(process)
    held_there = bool(eventually(lambda: held_out(log), HANG))
    os.kill(process.pid, signal.SIGINT)
    waits = bool(eventually(lambda: signal_thread_waits(process.pid, "SIGINT handler"), HANG))
    os.remove(hold)
    status, said = lines.finish()
    process.stdin.close()
    phases = [line.split()[1] for line in said.splitlines() if line.startswith("phase ")]
    shown = said + "\nstatus %s" % status
    what = "a SIGINT while the host " + ("sets its stop up" if moment == "install" else "starts the controller")
    check(held_there and waits, what + ": the start held there, and the signal's handler waits at the start's gate",
          shown)
    check(status == 130 and len(errors(said)) == 1 and errors(said)[0].startswith(AT_START)
          and errors(said)[0].endswith("Nothing was changed.") and RUNS not in said and "Language = " not in said,
          what + ": status 130, the one line of a stop at the start", shown)
    check(said.count(UNRUN) == 1, what + ": the line waiting on the console's input told once as not run", shown)
    if moment == "install":
        check("library" in phases and "controller" not in phases and "started" not in phases,
              what + ": the controller never started after the stop took the run back", shown)
    else:
        # The stop waited for the controller's start, then took it down: nothing closed under it.
        check("controller" in phases and "fatal" not in said.lower(),
              what + ": the controller's start went on, and the stop took it down after it", shown)
    check(tree(data) == before, what + ": every file of the directory as it was", shown)


def section_refused(host, work, library, refusing):
    data = prepared.copy(host, work, "refused")
    log, hold, refuse = data + ".log", hold_file(data + ".hold"), data + ".refuse"
    removed(log, refuse)
    area0 = os.path.join(data, "storage", "area-0.bin")
    with open(area0, "rb") as f:
        before = f.read()
    # The inputs' file is kept in the step, before the console starts: its flush holds the step.
    env = dict(held(library, log, hold, calls="syncs", path="inputs"), LD_PRELOAD=library + " " + refusing,
               REFUSED_THREADS=refuse)
    process = launched(host, data, ["--input", "S1=45C"], env=env)
    lines = Timed(process)
    in_step = eventually(lambda: held_out(log), HANG)
    open(refuse, "w").close()
    os.remove(hold)
    status, said = lines.finish()
    os.remove(refuse)
    with open(area0, "rb") as f:
        after = f.read()
    shown = said + "\nstatus %s" % status
    what = "the console's threads refused in the step"
    told = errors(said)
    check(in_step and status == 1 and len(told) == 1 and "refused the host a thread" in told[0]
          and told[0].endswith("The host saves what changed and ends.") and RUNS not in said,
          what + ": one line says that the host saves what changed, status 1", shown)
    check(after != before, what + ": what the start held for the directory in use reached area 0", shown)
    code, out, err, _ = run(host, ["--data", data, "--get", "Sensor_Regler_S1_Wert"])
    check(code == 0 and "45.0" in out and "damaged" not in out + err,
          what + ": the next start reads the storage clean, and the input kept", out + err)


def section_window(host, work, library, window_keys, xvfb):
    import host_start_test as window
    xvfb = window.xvfb_or_skip(xvfb)
    if xvfb is None:
        sys.exit(SKIPPED)
    folder = fresh(work, "window")
    data = os.path.join(folder, "data")
    log, hold = folder + ".log", hold_file(folder + ".hold")
    removed(log)
    server, number, screen = window.start_window_server(xvfb, work)
    try:
        check(bool(number), "Xvfb starts")
        if not number:
            return
        environment = dict(held(library, log, hold, calls="syncs", path="article"), DISPLAY=":" + number)
        # The controller's time ten times the PC's: where it ran, the start-up screen would give way
        # to the language page within a second of the PC's.
        process = subprocess.Popen([host, "--data", data, "--speed", "10"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=environment,
                                   start_new_session=True)
        lines = Timed(process)
        in_step = eventually(lambda: held_out(log), HANG)
        shown = eventually(lambda: window.window_display(screen), HANG)
        check(in_step and bool(shown), "the window is up while the step waits on the article's flush",
              lines.said())
        if shown:
            first, left, top = shown
            # The display stands still while the step waits: no time of the controller's has passed.
            # (Looked at for a bounded while: it only ever passes by standing still.)
            end = time.monotonic() + STILL_SECONDS
            moved = None
            while moved is None and time.monotonic() < end:
                now = window.window_display(screen)
                moved = now if now and now[0] != first else None
                time.sleep(0.1)
            check(moved is None, "the display stands still while the step waits: the controller's time has not begun",
                  lines.said())
            # A person's keystrokes on the display: Down to English, Enter takes it.
            for step in (["click", str(left + 20), str(top + 20)], ["key", "Down"], ["key", "Return"]):
                result = subprocess.run([window_keys, *step], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, timeout=HANG)
                check(result.returncode == 0, "window_keys %s" % " ".join(step), result.stdout)
        os.killpg(process.pid, signal.SIGINT)
        lines.until(WAITS)
        os.remove(hold)
        status, said = lines.finish()
        check(status == 130 and RUNS in said and said.rstrip().endswith("Stopped."),
              "the run went through and the stop saved it (status 130)", said + "\nstatus %s" % status)
        code, out, err, _ = run(host, ["--data", data, "--get", "Language"])
        check(code == 0 and re.search(r"^Language = Deutsch ", out, re.M) is not None,
              "the keys pressed before the run went through did not act: the language is the page's first",
              out + err)
    finally:
        server.terminate()
        server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-calls", required=True)
    parser.add_argument("--refused-threads", required=True)
    parser.add_argument("--window-keys", default="")
    parser.add_argument("--xvfb", default="")
    parser.add_argument("section", choices=["step", "refused", "window", "install", "controller"])
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    library = os.path.abspath(args.held_calls)
    refusing = os.path.abspath(args.refused_threads)
    keys = os.path.abspath(args.window_keys) if args.window_keys else ""
    os.makedirs(args.work, exist_ok=True)
    work = os.path.abspath(args.work)
    os.chdir(work)
    if args.section == "step":
        section_step(host, work, library)
    elif args.section in ("install", "controller"):
        section_held_moment(host, work, library, args.section)
    elif args.section == "refused":
        section_refused(host, work, library, refusing)
    else:
        section_window(host, work, library, keys, args.xvfb)
    report()


if __name__ == "__main__":
    main()
