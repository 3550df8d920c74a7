#!/usr/bin/env python3
"""Where a stop comes and what it keeps: before the host says "The controller runs" a stop keeps
and saves nothing; after it, two requests close together are one. run.sh is started as a
terminal's job (a process group of its own) and a Ctrl-C is a SIGINT to that group, which reaches
the JVM and run.sh alike. Each section is a test of its own:

  taps  a console change, then the controller's own save with a write of storage area 1 held
        (the hold file of held_calls.cpp) for over a second before the stop: two Ctrl-C 0.3 s
        apart are one request, told once, and the line that the stop waits comes after both;
        the save goes on once the disk answers, the change is kept, status 130 (made again where
        the test's own thread sent the second Ctrl-C too late to come before that line). A Ctrl-C
        made 1.5 s after that line ends the host at once ("stopped again"), status 1
  early_slow  a new data directory whose flushes take 2.5 s each: a Ctrl-C 1 s after "Article
        number", while the start still makes the storage areas, and (a flush held until the host
        ended) a Ctrl-C and a second one after the line that the stop waits: no save, no "The
        controller runs", the line of a stop at the start (status 130; the second request:
        "stopped again at the start", status 1), and nothing of the directory left
  early_quick  a new data directory on a quick disk, a Ctrl-C 0 to 90 ms after "Storage: a new
        data directory" is read, ten runs, besides one while a write of the new areas is held
        (surely before the line) and one after "The controller runs": where it did not come the
        directory is gone and the one line of a stop at the start said, and nothing saved; where it
        came the directory holds its article, "Stopped." (and "The settings are saved." where the
        stop said that it saves: a loaded machine's save may outlast a second); each way taken in
        every run
  early_existing  a data directory in use, byte for byte as before a stop that comes before "The
        controller runs": with a read of storage area 1 held by the disk (the stop says that it
        waits for it; and a second Ctrl-C after that line ends the host at once), and on a quick
        disk with a Ctrl-C as soon as "Article number" is read (the one line of a stop at the
        start where the controller did not run, "Stopped." where it did)
  save_lines  a save that takes over a second says "Saving the settings..." before the line that
        the stop waits inside it, also after a further request (run.sh's copy of the Ctrl-C, and a
        second Ctrl-C): five runs side by side, the controller's own flush of area 1 held for over
        a second before the Ctrl-C
  hangup  the same held save, a Ctrl-C, and 0.3 s after the line that the stop waits a SIGHUP to
        the group, or the console's input closed (a closed terminal): told once after that line
        ("The host saves the settings, then ends."; the Ctrl-C's copy that run.sh passes on at
        most once before it), nothing cut short, the change kept, status 130; and (the host alone)
        the console's input that ended first, then the SIGHUP after that line: the same, status 0
  window_hangup  the host's window on Xvfb, the storage's writes held from the start (what the start held
        is written once the controller runs): the window closed (as by its close button), then a
        SIGHUP to the group 0.3 s after the line that the stop waits: told once, nothing cut
        short, saved, status 0 (the first request's); skipped without Xvfb
  slow_new  a new data directory on a disk whose every storage write and flush takes 1 s, a
        Ctrl-C 1 s after "Article number", while the start makes the areas: no area is begun once
        the stop began, so the host ends within 3 s of the Ctrl-C, status 130, with the one line
        of a stop at the start and nothing left
  slow_existing  a data directory in use on the same disk (its first twelve storage calls slow, the
        rest quick), a Ctrl-C 0.5 s after "Article number":
        the first line after it (or the end) within 1.5 s, and the run ends well: where it went
        through (or said that it saves), saved and "Stopped.", else the line of a stop at the start
        with every file as before
  line_stops  a line of commands stops as the console does: a --set on a new data directory on a
        disk whose every storage call takes 1 s, a Ctrl-C 1.2 s (run-host) and 2.5 s (run.sh) after
        "Storage: a new data directory": ended within 3 s, no value line, the one line of a stop at
        the start, nothing left; a --set on a directory in use on that disk (its first twelve calls),
        a Ctrl-C 1.0 and 2.5 s after the launch: a line within 1.5 s, and the next start agrees with
        the value line (told: the commands went through and the stop saved them; none: every file
        as it was); --input and --import on a directory in use, a Ctrl-C while the disk holds the
        import's file: ended within 3 s, the one line, every file as it was. Beside them: a --set
        with an --export stopped so on a new directory (the user's file where it exports to byte for
        byte, or no file there); --input with --get so (no value line before the line of a stop at
        the start); a console with --png stopped so (the user's file where the picture goes as it
        was); a time set stopped while the clock's offset is written (every file as it was); a
        --get and an --export on a directory in use on that disk, a Ctrl-C 1 s after the launch (a
        line within 1.5 s, every file as it was); and --get, --list and --export on a directory in
        use and a --get on a new one, on a quick disk, each a line that only reads: "Stopped.", no
        storage area made or written even for a moment, every file as it was (nothing left); one
        that finds a damaged copy leaves its repair to the next run that keeps what it does
  link  --data names a symbolic link to an empty folder: a Ctrl-C 0 to 90 ms after "Storage: a new
        data directory" is read, ten runs, and one while a write of the new areas is held: where
        "The controller runs" did not come the folder is empty again, the link as it was and the
        one line of a stop at the start said; where it came the folder holds the directory
  java_moments  run-host alone (--set on a new data directory) on one core beside a busy loop (until
        its signal): a SIGINT 0 to 0.6 s after the process became java (to twice the time the host
        took to tell its data directory where the machine is slower), twenty runs, and first one on
        each core as soon as the host told it. An end that reached the host's code (its phase lines)
        has its line: the one of a stop at the start, last, with nothing made, or "Stopped." once
        its commands ran; an end before it (no phase lines) says nothing. A run that ended before
        the test saw it become java (a loaded machine's test looks late) got its signal after its
        end: its whole --set, status 0
  no_build_moments  run.sh with nothing to build, on one core beside a busy loop (until its signal):
        a Ctrl-C to its group 0 to 0.6 s after the launch (further on a slower machine, as above),
        twenty runs: no line names the build, and the line of a stop at the start names a call only
        after the line that the stop waits for it

  host_start_stop_test.py --host RUN_HOST --work DIR --held-calls LIBRARY [--xvfb XVFB --window-kill
      WINDOW_KILL] SECTION

Exit status 0 passes, 1 fails, 77 skips (the window's section without Xvfb).
"""

import argparse
import concurrent.futures
import os
import signal
import subprocess
import sys
import threading
import time

import prepared
from host_requests_test import hosts_on, launched, running
from host_status_test import launcher_checkout
from host_stop_test import HANG, VALUE, errors, stored
from host_tool_test import check, fresh, report, run, tree
from rpc_peer_test import eventually

SAVING = "Saving the settings..."
WAITS = "The stop waits for "
TOLD = "The host saves the settings, then ends."
AT_START = "Error: stopped at the start"
RUNS = "The controller runs"
# A disk whose flushes take this long each: longer than the second after which the stop says what
# it waits on, well inside the storage limit.
SLOW_MS = 2500
# A disk whose every storage write and flush takes this long: a new directory's areas take seconds.
SECOND_MS = 1000
PHASE = "phase "
# A file of the user's where a line exports to.
MINE = b"the user's own notes\n"


def held(library, log, hold=None, calls="writes,syncs", path="area-1", delay_ms=None):
    """The environment of a host whose file calls CALLS on PATH wait while HOLD exists, or DELAY_MS
    each (held_calls.cpp); LOG gets a line as each begins and ends."""
    env = dict(os.environ, LD_PRELOAD=library, HELD_CALLS=calls, HELD_PATH=path, HELD_LOG=log, HELD_EXE="/java")
    if hold:
        env["HELD_HOLD"] = hold
    if delay_ms:
        env["HELD_DELAY_MS"] = str(delay_ms)
    return env


def held_out(log, after=0):
    """The numbers of the calls of the log that began and have not ended, of those counted after
    AFTER lines of it."""
    try:
        with open(log) as f:
            lines = f.read().splitlines()[after:]
    except OSError:
        return []
    begun = [line.split()[3] for line in lines if line.startswith("begin ")]
    ended = {line.split()[3] for line in lines if line.startswith("end ")}
    return [number for number in begun if number not in ended]


def log_length(log):
    try:
        with open(log) as f:
            return len(f.read().splitlines())
    except OSError:
        return 0


class Timed:
    """The lines of a process, each with the time it came, read by a thread of its own as they
    come (so that a line's time is when it was written, not when the test looked)."""

    def __init__(self, process):
        self.process = process
        self.lines = []
        self.changed = threading.Condition()
        self.ended = False
        # The time the output ended (every process that holds it ended).
        self.end = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append((time.monotonic(), line))
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.end = time.monotonic()
            self.changed.notify_all()

    def until(self, text, beyond=None):
        """Waits until a line holds TEXT (one after the first line that holds BEYOND, where given):
        the time it came, or None once the output ended without it (or after the hang bound)."""
        end = time.monotonic() + HANG
        with self.changed:
            while True:
                passed = beyond is None
                for at, line in self.lines:
                    if passed and text in line:
                        return at
                    passed = passed or beyond in line
                left = end - time.monotonic()
                if self.ended or left <= 0:
                    return None
                self.changed.wait(left)

    def finish(self):
        """The status of the process, once its output ended (killed after the hang bound), and all
        it said."""
        self.reader.join(HANG)
        if self.reader.is_alive():
            # The whole group: a host left behind by its launcher would hold the output open.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                self.process.kill()
            self.reader.join()
        status = self.process.wait()
        return status, self.said()

    def said(self):
        with self.changed:
            return "".join(line for _, line in self.lines)

    def next_after(self, moment):
        """The time of the first line that came after MOMENT, else of the output's end (None if
        neither came yet)."""
        with self.changed:
            return next((at for at, _ in self.lines if at > moment), self.end)


def held_save(host, work, run_sh, library, name, calls, data=None):
    """A console change on a copy of the prepared plant (DATA, where it was made beforehand), then
    the controller's own save of it meets a disk that does not answer (CALLS of area 1 wait while
    the hold file is there), for over a second before the test goes on: (data, its hold file, the
    lines, whether the change was echoed and whether a call was held)."""
    data = data or prepared.copy(host, work, name)
    log, hold = data + ".log", data + ".hold"
    for path in (log, hold):
        if os.path.exists(path):
            os.remove(path)
    # The controller's time ten times the PC's: its own save follows the change within a second of
    # the PC's, not six.
    process = launched(run_sh, data, ["--speed", "10"], env=held(library, log, hold, calls=calls))
    lines = Timed(process)
    process.stdin.write("set %s=23\n" % VALUE)
    process.stdin.flush()
    echoed = lines.until(VALUE + " = 23") is not None
    begun = log_length(log)
    with open(hold, "w"):
        pass
    out_now = eventually(lambda: held_out(log, begun), HANG)
    time.sleep(1.2)
    return data, hold, lines, echoed, out_now


def ended(lines, hold, again, pause=0):
    """The end of a host whose stop waits on a held call: where AGAIN, a further Ctrl-C PAUSE s
    after the line that the stop waits, while the call is still held (the hold let go once the
    host ended); else the hold let go, so that the stop goes on. (status, all it said)."""
    if again:
        time.sleep(pause)
        os.killpg(lines.process.pid, signal.SIGINT)
        status, said = lines.finish()
        os.remove(hold)
    else:
        os.remove(hold)
        status, said = lines.finish()
    return status, said


def section_taps(host, work, library):
    run_sh = launcher_checkout(host, work)

    def tapped(name, guard, attempt=1):
        data, hold, lines, echoed, out_now = held_save(host, work, run_sh, library,
                                                       name if attempt == 1 else "%s-%d" % (name, attempt),
                                                       "writes,syncs")
        process = lines.process
        first = time.monotonic()
        os.killpg(process.pid, signal.SIGINT)
        if not guard:
            time.sleep(0.3)
            os.killpg(process.pid, signal.SIGINT)
        second = time.monotonic()
        # The line that the stop waits comes a second after the stop began at the earliest: a second
        # Ctrl-C sent within 0.9 s of the first surely came before it. A loaded machine that kept
        # the test's thread from sending it in time leaves the row nothing to show: the host is let
        # go, and the row made again (a few times, then it fails as before).
        if not guard and second - first >= 0.9 and attempt < 3:
            os.remove(hold)
            lines.finish()
            print("%s: the second Ctrl-C left %.2f s after the first (the test's thread late): made again"
                  % (name, second - first))
            return tapped(name, guard, attempt + 1)
        waits = lines.until(WAITS)
        status, said = ended(lines, hold, guard and waits is not None, 1.5)
        shown = said + "\nstatus %s" % status
        check(echoed and out_now and waits is not None,
              name + ": the change echoed, a write of area 1 held, and the stop says that it waits", shown)
        if guard:
            check(status == 1 and any(line.startswith("Error: stopped again while the settings were being saved")
                                      for line in said.splitlines()),
                  name + ": a Ctrl-C 1.5 s after the line ends the host at once, status 1", shown)
            return
        check(second - first < 0.9, name + ": the second Ctrl-C followed the first within 0.9 s (%.2f s; try %d)"
              % (second - first, attempt))
        check(waits is not None and waits >= second, name + ": the line that the stop waits came after both Ctrl-C",
              shown)
        check(status == 130 and "stopped again" not in said and not errors(said) and "The settings are saved." in said
              and said.count(TOLD) == 1,
              name + ": one request, told once; saved, nothing cut short, status 130", shown)
        raw, start = stored(host, data)
        check(raw == "230" and "damaged" not in start, name + ": the next start reads the change", start)

    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for done in [pool.submit(tapped, "double-tap", False), pool.submit(tapped, "guard", True)]:
            done.result()


def empty(folder):
    """Whether nothing is left in FOLDER (where the data directory was to be made)."""
    return os.listdir(folder) == []


def stopped_held(lines, log, hold):
    """A Ctrl-C while the start of a new data directory waits on a held write of its areas (surely
    before "The controller runs"), the hold let go once the stop says that it waits: whether a call
    was held and the stop said so."""
    out_now = eventually(lambda: held_out(log), HANG)
    os.killpg(lines.process.pid, signal.SIGINT)
    waits = lines.until(WAITS) is not None
    os.remove(hold)
    return bool(out_now) and waits


def one_line_at_start(said):
    """Whether the host told the one line of a stop at the start, and no other Error: line."""
    told = [line for line in said.splitlines() if line.startswith(AT_START)]
    return len(told) == 1 and told[0].endswith("Nothing was changed.") and errors(said) == told


# The JVM's own words where a signal comes in its own set-up: its next phase fails, status 1 (or
# 130: the shutdown that the signal began may end the JVM first, its exit's status the signal's).
JVM_SET_UP = "Error occurred during initialization of VM"


def java_own_end(status, spoken):
    """Whether an end came in Java's own start, before the host's code: the signal's status and no
    line, or the JVM's own set-up failing (its line, its exception's; status 1, or the signal's
    where the JVM's shutdown won the race with that failure: a race within the JVM, before any of
    the host's code)."""
    if not spoken:
        return status in (130, -signal.SIGINT)
    return status in (1, 130) and spoken[:1] == [JVM_SET_UP] and all(
        line.startswith(("java.lang.", "\tat ")) or not line.strip() for line in spoken[1:])


def became_java(process):
    """The moment the process was seen to run java (looked at as fast as the test can), or None where
    it had ended before the test saw that: a loaded machine may keep the test's look away from the
    processor for the whole run. A look that fails while the process runs is made again."""
    exe = "/proc/%d/exe" % process.pid
    while True:
        try:
            if os.readlink(exe).endswith("/java"):
                return time.monotonic()
        except OSError:
            # Its end, not yet reaped (its link is gone then): asked without reaping it.
            if os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None:
                return None


def spread(took):
    """Twenty moments of a start's signal, 0 to 0.6 s into the start: beside a busy loop the JVM
    reaches the host's first instruction at about 0.25 s and tells the data directory at 0.3 s, so
    the early ones come before the host's code, the late ones in its start or after it. On a
    machine loaded so that the first runs took TOOK (seconds) to tell it, to twice that."""
    span = max(0.6, 2 * max(took))
    return [number * span / 19 for number in range(20)]


class LoadedCore:
    """A processor with a busy loop pinned to it; str() is its number. The loop spins while a row's
    start runs there (busy), and is stopped once its signal went (idle): after that the row only
    waits for the end, and a loop left spinning would take a core from the tests beside it."""

    def __init__(self, number):
        self.number = number
        self.loop = subprocess.Popen(["taskset", "-c", str(number), "sh", "-c", "while :; do :; done"])

    def __str__(self):
        return str(self.number)

    def busy(self):
        os.kill(self.loop.pid, signal.SIGCONT)

    def idle(self):
        os.kill(self.loop.pid, signal.SIGSTOP)


def on_loaded_cores(rows, run):
    """Calls run(core, *row) for each row on a core (a LoadedCore, busy as the row begins) beside a
    busy loop pinned to it, so that the process under test gets about half a core and the moments
    land in each step of its start: the rows in two lines side by side, each line on a core of its
    own. run makes its core idle once it sent its signal."""
    cores = [LoadedCore(number) for number in sorted(os.sched_getaffinity(0))[-2:]]

    def line(core, share):
        for row in share:
            core.busy()
            run(core, *row)

    try:
        with concurrent.futures.ThreadPoolExecutor(len(cores)) as pool:
            futures = [pool.submit(line, core, rows[at::len(cores)]) for at, core in enumerate(cores)]
            for done in futures:
                done.result()
    finally:
        for core in cores:
            core.loop.kill()
            core.loop.wait()


def section_early_slow(host, work, library):
    run_sh = launcher_checkout(host, work)

    def early(name, again):
        folder = fresh(work, name)
        data = os.path.join(folder, "data")
        log = folder + ".log"
        if os.path.exists(log):
            os.remove(log)
        # The second Ctrl-C must come while the flush is still out: there the disk holds it until
        # the host ended (or the hang bound), however slowly a busy machine tells the line.
        hold = folder + ".hold" if again else None
        if hold:
            open(hold, "w").close()
        process = launched(run_sh, data, env=held(library, log, hold, calls="syncs", path="storage",
                                                  delay_ms=None if again else SLOW_MS))
        lines = Timed(process)
        article = lines.until("Article number") is not None
        if hold:
            eventually(lambda: held_out(log), HANG)
        else:
            time.sleep(1)
        os.killpg(process.pid, signal.SIGINT)
        waits = None
        if again:
            waits = lines.until(WAITS)
            if waits is not None:
                time.sleep(0.2)
                os.killpg(process.pid, signal.SIGINT)
                eventually(lambda: process.poll() is not None, HANG)
            os.remove(hold)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
        what = name + (": a second Ctrl-C after the line that the stop waits" if again else ": one Ctrl-C")
        check(article and (not again or waits is not None),
              what + ": the start told its article" + (", the stop that it waits" if again else ""), shown)
        check(SAVING not in said and RUNS not in said and "The settings are saved." not in said,
              what + ": nothing saved, the controller never said to run", shown)
        if again:
            check(status == 1 and any(line.startswith("Error: stopped again at the start") and
                                      line.endswith("Nothing was changed.") for line in said.splitlines()),
                  what + ": the host ends at once, status 1, with the line of a stop at the start", shown)
        else:
            told = [line for line in said.splitlines() if line.startswith(AT_START)]
            check(status == 130 and len(told) == 1 and told[0].endswith("Nothing was changed.")
                  and len(errors(said)) == 1, what + ": status 130, the one line of a stop at the start", shown)
        check(empty(folder), what + ": nothing of the data directory is left", shown)

    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for done in [pool.submit(early, "slow-once", False), pool.submit(early, "slow-again", True)]:
            done.result()


def section_early_quick(host, work, library):
    run_sh = launcher_checkout(host, work)
    ways = {"stopped": 0, "through": 0}
    lock = threading.Lock()
    # Besides the ten moments, each way once for sure: a Ctrl-C while a write of the new areas is
    # held, and one after "The controller runs".
    rows = list(range(10)) + ["held", "runs"]
    folders = {row: fresh(work, "quick%s" % row) for row in rows}
    log, hold = folders["held"] + ".log", folders["held"] + ".hold"
    if os.path.exists(log):
        os.remove(log)
    with open(hold, "w"):
        pass

    def early(row):
        folder = folders[row]
        data = os.path.join(folder, "data")
        process = launched(run_sh, data, env=held(library, log, hold, path="storage") if row == "held" else None)
        lines = Timed(process)
        if row == "held":
            read = stopped_held(lines, log, hold)
            what = "a write of the new areas held, Ctrl-C"
        elif row == "runs":
            read = lines.until(RUNS) is not None
            what = "quick disk, Ctrl-C after \"The controller runs\""
        else:
            read = lines.until("Storage: a new data directory") is not None
            # From at once to 90 ms after: the last steps of the start, before and after the line.
            time.sleep(row * 0.01)
            what = "quick disk, Ctrl-C %d ms after the new directory was told" % (row * 10)
        if row != "held":
            os.killpg(process.pid, signal.SIGINT)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
        check(read and status == 130, what + ": status 130", shown)
        with lock:
            ways["through" if RUNS in said else "stopped"] += 1
        if RUNS in said:
            # The stop saves what the run made: a machine loaded so that the save outlasts a second
            # says so ("Saving the settings...", then that they are saved), as it should.
            check(os.path.isfile(os.path.join(data, "article")) and "Stopped." in said and not errors(said)
                  and (SAVING not in said or "The settings are saved." in said.split(SAVING, 1)[1]),
                  what + ": the controller ran: the directory holds its article, \"Stopped.\" (a save told as"
                  " slow told as saved)", shown)
        else:
            check(empty(folder) and "The settings are saved." not in said and SAVING not in said
                  and one_line_at_start(said),
                  what + ": stopped before the controller ran: the directory gone, no save, the one line of a stop"
                  " at the start", shown)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(early, row) for row in rows]:
            done.result()
    print("stopped before the controller ran: %d, after: %d" % (ways["stopped"], ways["through"]))
    check(ways["stopped"] >= 1 and ways["through"] >= 1 and ways["stopped"] + ways["through"] == len(rows),
          "every run judged: the stop while a write was held came before the controller ran, the one after"
          " \"The controller runs\" after it", str(ways))


def section_early_existing(host, work, library):
    run_sh = launcher_checkout(host, work)

    def held_read(name, again):
        """A read of area 1 held as the controller starts on the directory, and a Ctrl-C then."""
        data = prepared.copy(host, work, name)
        log, hold = data + ".log", data + ".hold"
        if os.path.exists(log):
            os.remove(log)
        with open(hold, "w"):
            pass
        before = tree(data)
        process = launched(run_sh, data, env=held(library, log, hold, calls="reads", path="area-1"))
        lines = Timed(process)
        article = lines.until("Article number") is not None
        out_now = eventually(lambda: held_out(log), HANG)
        os.killpg(process.pid, signal.SIGINT)
        waits = lines.until(WAITS)
        status, said = ended(lines, hold, again and waits is not None)
        # The JVM's last threads (holding the directory's files) are gone before it is looked at.
        eventually(lambda: not hosts_on(data) or not any(running(pid) for pid in hosts_on(data)), HANG)
        shown = said + "\nstatus %s" % status
        what = name + (": a second Ctrl-C after the line that the stop waits" if again else ": one Ctrl-C")
        check(article and out_now and waits is not None and "a read of storage area 1" in said.split(WAITS, 1)[-1],
              what + ": a read of area 1 held, and the stop says that it waits for it", shown)
        told = [line for line in said.splitlines() if line.startswith("Error:")]
        if again:
            check(status == 1 and len(told) == 1 and told[0].startswith("Error: stopped again at the start")
                  and told[0].endswith("Nothing was changed."),
                  what + ": the host ends at once, status 1, nothing changed", shown)
        else:
            check(status == 130 and len(told) == 1 and told[0].startswith(AT_START) and RUNS not in said
                  and SAVING not in said, what + ": status 130, the one line of a stop at the start", shown)
        check(tree(data) == before, what + ": every file of the directory as it was", shown)

    def quick(number):
        data = prepared.copy(host, work, "quick%d" % number)
        before = tree(data)
        process = launched(run_sh, data)
        lines = Timed(process)
        read = lines.until("Article number") is not None
        os.killpg(process.pid, signal.SIGINT)
        status, said = lines.finish()
        what = "quick disk, Ctrl-C as soon as the article was told (%d)" % number
        check(read and status == 130, what + ": status 130", said + "\nstatus %s" % status)
        if RUNS not in said:
            check(tree(data) == before and SAVING not in said, what + ": stopped before the controller ran: every"
                  " file as it was", said)
            check(one_line_at_start(said), what + ": stopped before the controller ran: the one line of a stop at"
                  " the start", said)
        else:
            check("Stopped." in said.splitlines() and AT_START not in said,
                  what + ": the controller ran: \"Stopped.\", no line of a stop at the start", said)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        futures = [pool.submit(held_read, "read-once", False), pool.submit(held_read, "read-again", True)]
        futures += [pool.submit(quick, number) for number in range(3)]
        for done in futures:
            done.result()


def section_save_lines(host, work, library):
    run_sh = launcher_checkout(host, work)

    def ordered(number, again):
        # The stop's save waits on the controller's own flush from its first moment.
        data, hold, lines, echoed, out_now = held_save(host, work, run_sh, library, "lines%d" % number, "syncs")
        process = lines.process
        os.killpg(process.pid, signal.SIGINT)
        if again:
            time.sleep(0.2)
            os.killpg(process.pid, signal.SIGINT)
        waits = lines.until(WAITS)
        saving = lines.until(SAVING)
        os.remove(hold)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status
        what = "a flush held before the Ctrl-C%s (%d)" % (", and a second Ctrl-C" if again else "", number)
        check(echoed and out_now and waits is not None, what + ": the stop says that it waits", shown)
        told = said.splitlines()
        check(told.count(SAVING) == 1 and saving is not None and waits is not None and saving <= waits
              and told.index(SAVING) < min(i for i, line in enumerate(told) if line.startswith(WAITS)),
              what + ": \"Saving the settings...\" once, before the line that the stop waits inside it", shown)
        check(status == 130 and "The settings are saved." in said and not errors(said) and said.count(TOLD) <= 1,
              what + ": saved, status 130", shown)

    with concurrent.futures.ThreadPoolExecutor(5) as pool:
        for done in [pool.submit(ordered, number, number % 2 == 1) for number in range(5)]:
            done.result()


def section_hangup(host, work, library):
    run_sh = launcher_checkout(host, work)
    rows = {"hangup": "a SIGHUP to the group", "input-closed": "the console's input closed",
            "input-first": "a SIGHUP to the group"}
    copies = {name: prepared.copy(host, work, name) for name in rows}

    def hung_up(name):
        # The host's own status for input-first: run.sh tells a 0 after a signal it passed on as that
        # signal's.
        launcher = host if name == "input-first" else run_sh
        data, hold, lines, echoed, out_now = held_save(host, work, launcher, library, name, "writes,syncs",
                                                       copies[name])
        process = lines.process
        # The first request: a Ctrl-C, or (input-first) the console's input that ended, whose
        # status (0) the host ends with.
        first, expected = (process.stdin.close, 0) if name == "input-first" else \
            (lambda: os.killpg(process.pid, signal.SIGINT), 130)
        first()
        waits = lines.until(WAITS)
        told = None
        if waits is not None:
            time.sleep(0.3)
            if name != "input-closed":
                os.killpg(process.pid, signal.SIGHUP)
            else:
                process.stdin.close()
            # The save is let go once the host answered the request (or ended): a request that
            # cut the save short would have ended it by then.
            told = lines.until(TOLD, beyond=WAITS)
        os.remove(hold)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status
        what = name + ": " + rows[name] + " after the line that the stop waits"
        check(echoed and out_now and waits is not None,
              what + ": the change echoed, a write of area 1 held, and the stop says that it waits", shown)
        # A Ctrl-C to the group (no terminal here) reaches the JVM twice, itself and as run.sh's
        # copy: the copy is one request with it, told at most once before that line where the save
        # was under way.
        before, _, after = said.partition(WAITS)
        check(told is not None and told > waits and after.count(TOLD) == 1 and before.count(TOLD) <= 1,
              what + ": told once after that line (\"" + TOLD + "\"), the Ctrl-C's copy at most once before it",
              shown)
        check(status == expected and "stopped again" not in said and not errors(said)
              and "The settings are saved." in said,
              what + ": nothing cut short: saved, status %d (the first request's)" % expected, shown)
        raw, start = stored(host, data)
        check(raw == "230" and "damaged" not in start, what + ": the next start reads the change", start)

    with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
        for done in [pool.submit(hung_up, name) for name in rows]:
            done.result()


def section_window_hangup(host, work, library):
    import host_start_test as window
    xvfb = window.xvfb_or_skip(WINDOW["xvfb"])
    if xvfb is None:
        sys.exit(SKIPPED)
    data = prepared.copy(host, work, "window-hangup")
    log, hold = data + ".log", data + ".hold"
    for path in (log, hold):
        if os.path.exists(path):
            os.remove(path)
    server, number, _ = window.start_window_server(xvfb, work)
    what = "the window closed, then a SIGHUP to the group after the line that the stop waits"
    try:
        check(bool(number), "Xvfb starts")
        if not number:
            return
        # The storage's writes wait from the start: what the start held for the directory in use is
        # written once the controller runs, and the stop's save waits for it.
        env = dict(held(library, log, hold, calls="writes,syncs", path="storage"), DISPLAY=":" + number)
        open(hold, "w").close()
        # The host's own status: run.sh tells a 0 after a signal it passed on as that signal's.
        process = subprocess.Popen([host, "--data", data, "--storage-limit", "60"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                                   start_new_session=True)
        lines = Timed(process)
        runs = lines.until(RUNS) is not None
        closed = subprocess.run([WINDOW["window_kill"], "close", "Controller"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=HANG)
        waits = lines.until(WAITS)
        told = None
        if waits is not None:
            time.sleep(0.3)
            os.killpg(process.pid, signal.SIGHUP)
            told = lines.until(TOLD)
        os.remove(hold)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status
        check(runs and closed.returncode == 0 and waits is not None,
              what + ": the window closed, and the stop says that it waits on a held write", shown + closed.stdout)
        check(told is not None and told > waits and said.count(TOLD) == 1,
              what + ": told once, after that line (\"" + TOLD + "\")", shown)
        check(status == 0 and "stopped again" not in said and not errors(said) and "The settings are saved." in said,
              what + ": nothing cut short: saved, status 0 (the first request's)", shown)
    finally:
        server.terminate()
        server.wait()


def slow_disk(library, log, count=None):
    """A disk whose every storage write and flush takes a second (the first COUNT of them only,
    where given: the rest are quick)."""
    if os.path.exists(log):
        os.remove(log)
    env = held(library, log, calls="writes,syncs", path="storage", delay_ms=SECOND_MS)
    if count:
        env["HELD_COUNT"] = str(count)
    return env


class Sent:
    """A signal sent to a process's group now: the moments just before and just after it went. A
    line read after BEFORE may answer it; a time the host took is counted from AFTER, so that a
    test's thread held between its look at the clock and its signal adds nothing to it."""

    def __init__(self, process, number=signal.SIGINT):
        self.before = time.monotonic()
        os.killpg(process.pid, number)
        self.after = time.monotonic()

    def since(self, moment):
        """The time from the signal to MOMENT (none where it came while the signal went)."""
        return max(0.0, moment - self.after)

    def first_line(self, lines):
        """The time from the signal to the first line read after it was sent, else the output's end."""
        return self.since(lines.next_after(self.before))


def stopped_after_article(run_sh, data, env, delay):
    """run.sh started on DATA, and a Ctrl-C DELAY s after it told the article: (the lines, the
    Ctrl-C (Sent), whether the article was told)."""
    process = launched(run_sh, data, env=env)
    lines = Timed(process)
    article = lines.until("Article number") is not None
    time.sleep(delay)
    return lines, Sent(process), article


def section_slow_new(host, work, library):
    run_sh = launcher_checkout(host, work)
    folder = fresh(work, "slow-new")
    data = os.path.join(folder, "data")
    lines, stop, article = stopped_after_article(run_sh, data, slow_disk(library, folder + ".log"), 1)
    status, said = lines.finish()
    took = stop.since(lines.end)
    shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
    what = "a new directory on a disk of a second a call, Ctrl-C 1 s after the article was told"
    # The call under way ends within a second, and no other begins: 3 s leave room for the take-back.
    check(article and took < 3, what + ": the host ended within 3 s of the Ctrl-C (%.2f s)" % took, shown)
    check(status == 130 and RUNS not in said and SAVING not in said and one_line_at_start(said),
          what + ": status 130, the controller never said to run, the one line of a stop at the start", shown)
    check(empty(folder), what + ": nothing of the data directory is left", shown)


def section_slow_existing(host, work, library):
    run_sh = launcher_checkout(host, work)
    data = prepared.copy(host, work, "slow-existing")
    before = tree(data)
    # Twelve slow calls outlast the stop's first seconds, whether the stop comes before the step or
    # while what the start held is written after it (six calls); a save of some ninety calls at a
    # second each would keep a host alive for a minute and a half.
    lines, stop, article = stopped_after_article(run_sh, data, slow_disk(library, data + ".log", 12), 0.5)
    # Its save may take some seconds at a second a call: the row waits for the end.
    status, said = lines.finish()
    first = stop.first_line(lines)
    eventually(lambda: not hosts_on(data) or not any(running(pid) for pid in hosts_on(data)), HANG)
    shown = said + "\nstatus %s" % status
    what = "a directory in use on a disk of a second a call, Ctrl-C 0.5 s after the article was told"
    # The host says what it does within a second; half a second more is the loaded machine's.
    check(article and first <= 1.5, what + ": the first line after the Ctrl-C (or the end) came within 1.5 s"
          " (%.2f s)" % first, shown)
    told = said.splitlines()
    check(status == 130 and "stopped again" not in said, what + ": status 130, nothing cut short", shown)
    # Whether the stop saves is the run's (it went through, and said so, or the save said that it
    # saves), not whether the save outlasted a second on a machine as loaded as now.
    if SAVING in said or RUNS in said:
        check((SAVING not in said or "The settings are saved." in told) and told[-1:] == ["Stopped."]
              and not errors(said),
              what + ": the stop saved: \"The settings are saved.\" where it said that it saves, \"Stopped.\"", shown)
    else:
        check(RUNS not in said and one_line_at_start(said) and tree(data) == before,
              what + ": stopped at the start: its one line, every file as it was", shown)


def section_line_stops(host, work, library):
    run_sh = launcher_checkout(host, work)
    new_line = "Storage: a new data directory"

    def stopped_new(folder, launcher, arguments, delay, mine=None):
        """LAUNCHER on a new data directory in FOLDER on a disk of a second a call, a Ctrl-C DELAY s
        after it told the directory new (while it makes its areas), MINE (or None) the user's file
        in FOLDER made first: (whether it told the directory new, the seconds from the Ctrl-C to
        the end, the status, all said, the shown output)."""
        if mine:
            with open(os.path.join(folder, mine), "wb") as f:
                f.write(MINE)
        process = subprocess.Popen([launcher, "--data", os.path.join(folder, "data")] + arguments,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, env=slow_disk(library, folder + ".log"), start_new_session=True)
        lines = Timed(process)
        new = lines.until(new_line) is not None
        time.sleep(delay)
        stop = Sent(process)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
        return new, stop.since(lines.end), status, said, shown

    def new_directory(name, launcher, delay, export=None):
        """EXPORT: None, or whether the user's own file is where the line exports to ("mine")."""
        folder = fresh(work, name)
        target = os.path.join(folder, "mine.set")
        line = ["--set", "Language=English"] + (["--export", target] if export is not None else [])
        new, took, status, said, shown = stopped_new(folder, launcher, line, delay, "mine.set" if export else None)
        what = "a --set%s on a new directory on a disk of a second a call (%s), Ctrl-C %.1f s after \"%s\"" % (
            "" if export is None else " and --export to " + ("the user's file" if export else "a new file"),
            os.path.basename(launcher), delay, new_line)
        # The call under way ends within a second, and no other begins: 3 s leave room for the take-back.
        check(new and took < 3, what + ": the host ended within 3 s of the Ctrl-C (%.2f s)" % took, shown)
        check(status == 130 and "Language = " not in said and "Exported" not in said and SAVING not in said
              and one_line_at_start(said), what + ": status 130, no value line, the one line of a stop at the start",
              shown)
        check(sorted(os.listdir(folder)) == (["mine.set"] if export else []),
              what + ": nothing of the data directory is left, nor a file beside the export's", shown)
        if export:
            with open(target, "rb") as f:
                check(f.read() == MINE, what + ": the user's file as it was, byte for byte", shown)

    def picture_at_start():
        folder = fresh(work, "png-start")
        picture = os.path.join(folder, "mine.png")
        new, _, status, said, shown = stopped_new(folder, host, ["--headless", "--no-frames", "--png", picture], 1.5,
                                                  "mine.png")
        what = "a console with --png on a new directory on a disk of a second a call, Ctrl-C while its areas are made"
        check(new and status == 130 and one_line_at_start(said) and "Display written" not in said,
              what + ": status 130, the one line of a stop at the start, no picture told", shown)
        with open(picture, "rb") as f:
            check(f.read() == MINE and sorted(os.listdir(folder)) == ["mine.png"],
                  what + ": the user's file where the picture goes as it was, nothing else left", shown)

    def input_read():
        folder = fresh(work, "input-read")
        # The new directory's areas take seconds to make, before the line goes through.
        new, _, status, said, shown = stopped_new(folder, host, ["--input", "S1=45C", "--get", "Urlaubsfunktion_Tage"],
                                                  1.5)
        what = "--input and --get on a new directory on a disk of a second a call, Ctrl-C while its areas are made"
        check(new and status == 130 and one_line_at_start(said), what + ": status 130, the one line of a stop at the"
              " start", shown)
        check("S1 = " not in said and "Urlaubsfunktion_Tage = " not in said,
              what + ": no value line of the input or the read before that line", shown)
        check(empty(folder), what + ": nothing of the data directory is left", shown)

    def clock_held():
        data = prepared.copy(host, work, "clock-held")
        # A time set kept before: the line's own would replace its offset.
        code, out, err, _ = run(host, ["--data", data, "--set", "Systemzeit=08:00"])
        check(code == 0, "a time set kept before the clock's row", out + err)
        before = tree(data)
        log = data + ".log"
        if os.path.exists(log):
            os.remove(log)
        # The new offset's writes slow: the Ctrl-C comes while the line still makes its time set.
        env = held(library, log, calls="writes,syncs", path="clock-offset", delay_ms=1500)
        process = subprocess.Popen([host, "--data", data, "--set", "Systemzeit=12:30", "--set", "Urlaubsfunktion_Tage=9"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, env=env, start_new_session=True)
        lines = Timed(process)
        out_now = bool(eventually(lambda: held_out(log), HANG))
        os.killpg(process.pid, signal.SIGINT)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status
        what = "a time set and a --set on a directory in use, Ctrl-C while the clock's offset is written"
        check(out_now and status == 130 and one_line_at_start(said) and "Systemzeit = " not in said,
              what + ": status 130, the one line of a stop at the start, no value line", shown)
        check(tree(data) == before, what + ": every file of the directory as it was (the clock's offset, no file"
              " beside it)", shown)

    def read_stopped(kind):
        """A line that only reads, on a directory in use whose every storage write takes a second."""
        data = prepared.copy(host, work, "read-stopped-" + kind)
        before = tree(data)
        line = ["--get", "Urlaubsfunktion_Tage"] if kind == "get" else ["--export", data + ".set"]
        process = subprocess.Popen([host, "--data", data] + line, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, env=slow_disk(library, data + ".log"),
                                   start_new_session=True)
        lines = Timed(process)
        time.sleep(1.0)
        stop = time.monotonic()
        os.killpg(process.pid, signal.SIGINT)
        status, said = lines.finish()
        first = lines.next_after(stop) - stop
        shown = said + "\nstatus %s" % status
        what = "a --%s on a directory in use on a disk of a second a write, Ctrl-C 1 s after the launch" % kind
        # It writes nothing: ended before the Ctrl-C, or stopped at once. Half a second more is the
        # loaded machine's.
        check(first <= 1.5, what + ": the first line after the Ctrl-C (or the end) came within 1.5 s (%.2f s)" % first,
              shown)
        check(status == 0 and said.rstrip().endswith("Stopped.") or status == 130 and one_line_at_start(said),
              what + ": its answer and \"Stopped.\", or the one line of a stop at the start", shown)
        check(tree(data) == before, what + ": every file of the directory as it was", shown)

    def in_use(number, delay):
        data = prepared.copy(host, work, "in-use%d" % number)
        before = tree(data)
        _, old, _, _ = run(host, ["--data", data, "--get", "Urlaubsfunktion_Tage"])
        # Its first twelve calls slow: what the line held and its save take seconds, not a minute.
        env = slow_disk(library, data + ".log", 12)
        process = subprocess.Popen([host, "--data", data, "--set", "Urlaubsfunktion_Tage=9"], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env,
                                   start_new_session=True)
        lines = Timed(process)
        time.sleep(delay)
        stop = Sent(process)
        status, said = lines.finish()
        first = stop.first_line(lines)
        told = "Urlaubsfunktion_Tage = 9" in said
        shown = said + "\nstatus %s" % status
        what = "a --set on a directory in use on that disk, Ctrl-C %.1f s after the launch" % delay
        check(first <= 1.5, what + ": the first line after the Ctrl-C (or the end) came within 1.5 s (%.2f s)" % first,
              shown)
        _, got, _, _ = run(host, ["--data", data, "--get", "Urlaubsfunktion_Tage"])
        # Whether the value line came before the Ctrl-C reached the host, the test cannot tell from
        # when it read the line: a line written just before the signal may be read after it. What the
        # line says must be true: a value line is told only once the commands went through, and the
        # stop then saves what they changed; without it, nothing was changed.
        if told:
            # Its commands ran, and said so: the stop saves what they changed.
            check(status == 130 and "The settings are saved." in said and said.rstrip().endswith("Stopped.")
                  and not errors(said) and "= 9 d" in got,
                  what + ": the commands had run: saved, \"Stopped.\", status 130, the next start reads 9", shown + got)
        else:
            check(status == 130 and one_line_at_start(said) and tree(data) == before and got == old,
                  what + ": stopped at the start: its one line, every file as it was, the old value read",
                  shown + got)

    def held_import():
        name = "held-import"
        data = prepared.copy(host, work, name)
        settings = os.path.join(work, name + ".set")
        code, out, err, _ = run(host, ["--data", data, "--export", settings])
        check(code == 0, "the settings exported for the import", out + err)
        before = tree(data)
        log, hold = data + ".log", data + ".hold"
        for path in (log, hold):
            if os.path.exists(path):
                os.remove(path)
        open(hold, "w").close()
        env = held(library, log, hold, calls="opens,reads", path=settings)
        process = subprocess.Popen([host, "--data", data, "--input", "S1=45C", "--import", settings],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, env=env, start_new_session=True)
        lines = Timed(process)
        out_now = bool(eventually(lambda: held_out(log), HANG))
        stop = Sent(process)
        lines.reader.join(HANG)
        took = stop.since(lines.end or time.monotonic())
        os.remove(hold)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status
        what = "--input and --import on a directory in use, Ctrl-C while the disk holds the import's file"
        check(out_now and took < 3, what + ": the host ended within 3 s of the Ctrl-C, without the held call"
              " (%.2f s)" % took, shown)
        check(status == 130 and one_line_at_start(said) and "Imported" not in said and "S1" not in said,
              what + ": status 130, nothing of the commands said, the one line of a stop at the start", shown)
        check(tree(data) == before, what + ": every file of the directory as it was (no inputs' file)", shown)

    def read_only(name, line, fresh_directory):
        """A line that only reads: on a new directory, or on a copy of one in use (quick disk)."""
        if fresh_directory:
            folder = fresh(work, name)
            data = os.path.join(folder, "data")
            log = folder + ".log"
            before = {}
        else:
            data = prepared.copy(host, work, name)
            log = data + ".log"
            before = tree(data)
        if os.path.exists(log):
            os.remove(log)
        # Every open, write and flush under the data directory is logged: the lock's open shows that
        # the library watched the host, and none of them may be on a storage area but a read's open.
        env = held(library, log, calls="opens,writes,syncs", path=data + os.sep)
        process = subprocess.run([host, "--data", data] + line, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, env=env, timeout=HANG)
        with open(log) if os.path.exists(log) else open(os.devnull) as f:
            calls = [entry.split() for entry in f if entry.startswith("begin ")]
        on_areas = [" ".join(call) for call in calls if os.path.join("storage", "area-") in call[2]
                    and not (call[1].startswith("open") and not fresh_directory)]
        what = "%s on %s (a line that only reads keeps nothing)" % (" ".join(line[:1]), "a new directory"
                                                                   if fresh_directory else "a directory in use")
        check(process.returncode == 0 and process.stdout.rstrip().endswith("Stopped.")
              and (empty(os.path.dirname(data)) if fresh_directory else tree(data) == before),
              what + ": its answer, \"Stopped.\", and " + ("nothing left" if fresh_directory else
                                                          "every file of the directory as it was"), process.stdout)
        check(any(call[2].endswith(os.sep + "lock") for call in calls) and not on_areas,
              what + ": the host was watched (its lock's open), and no storage area was made or written"
              + ("" if fresh_directory else " (opened only to be read)"), "".join(on_areas[:5]))

    def read_damaged():
        """A damaged copy that a line that only reads finds: its repair is the next run's."""
        data = prepared.copy(host, work, "read-damaged")
        with open(os.path.join(data, "storage", "area-1.bin"), "r+b") as area:
            area.seek(200)
            byte = area.read(1)
            area.seek(200)
            area.write(bytes([byte[0] ^ 0xFF]))
        before = tree(data)
        code, out, err, _ = run(host, ["--data", data, "--get", "Urlaubsfunktion_Tage"])
        what = "a --get on a directory in use whose copy of a settings block is damaged"
        check(code == 0 and "saved anew by the next run that keeps what it does" in out and tree(data) == before,
              what + ": the copy told damaged, its repair the next run's, every file as it was", out + err)
        code, out, err, _ = run(host, ["--data", data, "--set", "Urlaubsfunktion_Tage=6"])
        again, got, _, _ = run(host, ["--data", data, "--get", "Urlaubsfunktion_Tage"])
        check(code == 0 and "saved anew." in out and again == 0 and "damaged" not in got and "= 6 d" in got,
              what + ": a --set then saves both copies anew, and the next start finds them whole", out + err + got)

    export = os.path.join(work, "read-only.set")
    rows = [(new_directory, ("new-host", host, 1.2)), (new_directory, ("new-run-sh", run_sh, 2.5)),
            (new_directory, ("export-new", host, 1.5, False)), (new_directory, ("export-mine", host, 1.5, True)),
            (input_read, ()), (clock_held, ()), (picture_at_start, ()), (read_stopped, ("get",)), (read_stopped, ("export",)),
            (in_use, (0, 1.0)), (in_use, (1, 2.5)), (held_import, ()),
            (read_only, ("read-new", ["--get", "Language"], True)),
            (read_only, ("read-get", ["--get", "Urlaubsfunktion_Tage"], False)),
            (read_only, ("read-list", ["--list", "language"], False)),
            (read_only, ("read-export", ["--export", export], False)), (read_damaged, ())]
    with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
        for done in [pool.submit(row, *arguments) for row, arguments in rows]:
            done.result()


def section_link(host, work, library):
    run_sh = launcher_checkout(host, work)
    # Ten moments, and a Ctrl-C while a write of the new areas is held: surely before the line.
    rows = list(range(10)) + ["held"]
    roots = {row: fresh(work, "link%s" % row) for row in rows}
    for root in roots.values():
        os.mkdir(os.path.join(root, "folder"))
        os.symlink(os.path.join(root, "folder"), os.path.join(root, "data"))
    log, hold = roots["held"] + ".log", roots["held"] + ".hold"
    if os.path.exists(log):
        os.remove(log)
    with open(hold, "w"):
        pass
    ways = {"stopped": 0, "through": 0}
    lock = threading.Lock()

    def linked(row):
        root = roots[row]
        folder, data = os.path.join(root, "folder"), os.path.join(root, "data")
        process = launched(run_sh, data, env=held(library, log, hold, path="storage") if row == "held" else None)
        lines = Timed(process)
        if row == "held":
            read = stopped_held(lines, log, hold)
            what = "a linked folder, a write of the new areas held, Ctrl-C"
        else:
            read = lines.until("Storage: a new data directory") is not None
            time.sleep(row * 0.01)
            os.killpg(process.pid, signal.SIGINT)
            what = "a linked folder, Ctrl-C %d ms after the new directory was told" % (row * 10)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status + "\nin the folder: %s" % sorted(os.listdir(folder))
        check(read and status == 130 and os.path.islink(data) and os.readlink(data) == folder,
              what + ": status 130, the link as it was", shown)
        with lock:
            ways["through" if RUNS in said else "stopped"] += 1
        if RUNS in said:
            check(os.path.isfile(os.path.join(folder, "article")) and os.path.isdir(os.path.join(folder, "storage")),
                  what + ": the controller ran: the folder holds the directory", shown)
        else:
            check(empty(folder) and one_line_at_start(said) and SAVING not in said,
                  what + ": stopped before the controller ran: the folder empty again, the one line of a stop at"
                  " the start", shown)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(linked, row) for row in rows]:
            done.result()
    print("stopped before the controller ran: %d, after: %d" % (ways["stopped"], ways["through"]))


def section_java_moments(host, work, library):
    folders = [fresh(work, "java%d" % number) for number in range(22)]
    ends = {"silent": 0, "line": 0, "stopped": 0, "unseen": 0}
    took = []
    lock = threading.Lock()

    def signalled(core, number, moment):
        folder = folders[number]
        data = os.path.join(folder, "data")
        env = dict(os.environ, JAVA_TOOL_OPTIONS="-Dzorvovm.phases=%d" % time.time_ns())
        process = subprocess.Popen(["taskset", "-c", str(core), host, "--data", data, "--set", "Language=English"],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, start_new_session=True, env=env)
        lines = Timed(process)
        launch = time.monotonic()
        java = became_java(process)
        if moment is None:
            at = lines.until("Data directory: ")
            if at is not None:
                # Where the exec was not seen, from the launch: a longer start, moments further apart.
                with lock:
                    took.append(at - (launch if java is None else java))
            what = "SIGINT as soon as the data directory was told (%d)" % number
        else:
            time.sleep(max(0, (java or 0) + moment - time.monotonic()))
            what = "SIGINT %d ms after the process became java" % round(moment * 1000)
        if java is None:
            what += " (the process had ended before the test saw it become java)"
        os.killpg(process.pid, signal.SIGINT)
        core.idle()
        status, said = lines.finish()
        told = [line for line in said.splitlines() if not line.startswith("Picked up JAVA_TOOL_OPTIONS")]
        phases = [line for line in told if line.startswith(PHASE)]
        spoken = [line for line in told if not line.startswith(PHASE)]
        shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
        if moment is None:
            check(at is not None, what + ": the host's code ran, and told its data directory", shown)
        if not phases:
            end = "silent"
            check(java_own_end(status, spoken) and empty(folder),
                  what + ": the host's code never ran (no phase lines): no line, status 130 or the signal's (or"
                  " the JVM's own set-up failed), nothing made", shown)
        elif any(line.startswith(AT_START) for line in spoken):
            end = "line"
            check(one_line_at_start(said) and spoken[-1].startswith(AT_START) and status == 130 and empty(folder),
                  what + ": stopped at the start: its one line, after every line of the start, status 130, the"
                  " directory gone", shown)
        else:
            end = "stopped"
            check(spoken[-1:] == ["Stopped."] and "Language = English" in said and not errors(said)
                  and status in (0, 130) and os.path.isfile(os.path.join(data, "article")),
                  what + ": the host's code ran (its phase lines) and told no stop at the start: its start was over,"
                  " the set ran, \"Stopped.\" last, the directory made", shown)
        if java is None:
            # The signal came after the end: the host ran alone, and its whole --set with it.
            check(end == "stopped" and status == 0,
                  what + ": ended before the signal: the host's code ran (its phase lines), the whole --set, status 0",
                  shown)
            if moment is not None:
                with lock:
                    ends["unseen"] += 1
            return
        if moment is not None:
            with lock:
                ends[end] += 1

    # First a run on each core signalled as soon as the host told its data directory: surely in the
    # host's code, and how long the start takes on the machine as loaded now.
    on_loaded_cores([(20, None), (21, None)], signalled)
    moments = spread(took or [0])
    on_loaded_cores(list(enumerate(moments)), signalled)
    print("SIGINT 0 to %d ms: ended before the host's code: %d, stopped at the start: %d, after its commands: %d;"
          " ended before the test saw the exec: %d"
          % (round(moments[-1] * 1000), ends["silent"], ends["line"], ends["stopped"], ends["unseen"]))
    # A run that ended before its signal reached the host's code too (its whole --set).
    check(ends["line"] + ends["stopped"] + ends["unseen"] >= 3, "at least three of the moments reached the host's code",
          str(ends))


def section_no_build_moments(host, work, library):
    run_sh = launcher_checkout(host, work)
    folders = [fresh(work, "moment%d" % number) for number in range(22)]
    took = []
    lock = threading.Lock()

    def signalled(core, number, moment):
        data = os.path.join(folders[number], "data")
        process = subprocess.Popen(["taskset", "-c", str(core), run_sh, "--headless", "--no-frames", "--data", data,
                                    "--storage-limit", "60"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        launch = time.monotonic()
        lines = Timed(process)
        if moment is None:
            at = lines.until("Data directory: ")
            if at is not None:
                with lock:
                    took.append(at - launch)
            what = "run.sh with nothing to build, Ctrl-C as soon as the data directory was told (%d)" % number
        else:
            time.sleep(max(0, launch + moment - time.monotonic()))
            what = "run.sh with nothing to build, Ctrl-C %d ms after the launch" % round(moment * 1000)
        os.killpg(process.pid, signal.SIGINT)
        core.idle()
        status, said = lines.finish()
        told = said.splitlines()
        shown = said + "\nstatus %s" % status
        waits = [at for at, line in enumerate(told) if line.startswith(WAITS)]
        # run.sh's line of the build is the check before this one's.
        named = [at for at, line in enumerate(told)
                 if line.startswith(AT_START + ", during") and "during the build" not in line]
        # Before run.sh took the signals a Ctrl-C ends it as the signal's.
        check(status in (130, -signal.SIGINT) or java_own_end(status, [line for line in told if line.strip()]),
              what + ": status 130, or the signal's (or the JVM's own set-up failed)", shown)
        check(not any("during the build" in line for line in told), what + ": no line names the build", shown)
        check(all(waits and waits[0] < at for at in named),
              what + ": a line of a stop at the start names a call only after the line that the stop waits", shown)

    # First a run on each core stopped once the host told its data directory: how long run.sh and
    # the host's start take on the machine as loaded now.
    on_loaded_cores([(20, None), (21, None)], signalled)
    on_loaded_cores(list(enumerate(spread(took or [0]))), signalled)


SECTIONS = {"taps": section_taps, "early_slow": section_early_slow, "early_quick": section_early_quick,
            "early_existing": section_early_existing, "save_lines": section_save_lines,
            "hangup": section_hangup, "slow_new": section_slow_new, "slow_existing": section_slow_existing,
            "link": section_link, "java_moments": section_java_moments, "no_build_moments": section_no_build_moments,
            "window_hangup": section_window_hangup, "line_stops": section_line_stops}
# The window's tools (--xvfb, --window-kill), for the window's section.
WINDOW = {}
SKIPPED = 77

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-calls", required=True)
    parser.add_argument("--xvfb", default="")
    parser.add_argument("--window-kill", default="")
    parser.add_argument("section", choices=sorted(SECTIONS))
    args = parser.parse_args()
    WINDOW.update(xvfb=args.xvfb, window_kill=os.path.abspath(args.window_kill) if args.window_kill else "")
    os.makedirs(args.work, exist_ok=True)
    # The paths as given, before the work folder becomes the current one.
    host, work, library = (os.path.abspath(path) for path in (args.host, args.work, args.held_calls))
    os.chdir(work)
    SECTIONS[args.section](host, work, library)
    report()
