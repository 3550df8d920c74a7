#!/usr/bin/env python3
"""Where a stop comes and what it keeps: before the host says "The controller runs" a stop keeps
and saves nothing; after it, two requests close together are one. run.sh is started as a
terminal's job (a process group of its own) and a Ctrl-C is a SIGINT to that group, which reaches
the JVM and run.sh alike. Each section is a test of its own:

  taps  a console change, then the controller's own save with a write of storage area 1 held
        (the hold file of held_calls.cpp) for over a second before the stop: two Ctrl-C 0.3 s
        apart are one request, told once, and the line that the stop waits comes after both;
        the save goes on once the disk answers, the change is kept, status 130. A Ctrl-C made
        1.5 s after that line ends the host at once ("stopped again"), status 1
  early_slow  a new data directory whose flushes take 2.5 s each: a Ctrl-C 1 s after "Article
        number", while the start still makes the storage areas, and the same with a second
        Ctrl-C after the line that the stop waits: no save, no "The controller runs", the line of
        a stop at the start (status 130; the second request: "stopped again at the start",
        status 1), and nothing of the directory left
  early_quick  a new data directory on a quick disk, a Ctrl-C 0 to 90 ms after "Storage: a new
        data directory" is read, ten runs: where "The controller runs" did not come the directory
        is gone; where it came the directory holds its article
  early_existing  a data directory in use, byte for byte as before a stop that comes before "The
        controller runs": with a read of storage area 1 held by the disk (the stop says that it
        waits for it; and a second Ctrl-C after that line ends the host at once), and on a quick
        disk with a Ctrl-C as soon as "Article number" is read
  save_lines  a save that takes over a second says "Saving the settings..." before the line that
        the stop waits inside it, also after a further request (run.sh's copy of the Ctrl-C, and a
        second Ctrl-C): five runs side by side, the controller's own flush of area 1 held for over
        a second before the Ctrl-C

  host_start_stop_test.py --host RUN_HOST --work DIR --held-calls LIBRARY SECTION

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import signal
import threading
import time

import prepared
from host_requests_test import hosts_on, launched, running
from host_status_test import launcher_checkout
from host_stop_test import HANG, VALUE, errors, stored
from host_tool_test import check, fresh, report, tree
from rpc_peer_test import eventually

SAVING = "Saving the settings..."
WAITS = "The stop waits for "
TOLD = "The host saves the settings, then ends."
AT_START = "Error: stopped at the start"
RUNS = "The controller runs"
# A disk whose flushes take this long each: longer than the second after which the stop says what
# it waits on, well inside the storage limit.
SLOW_MS = 2500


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
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append((time.monotonic(), line))
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def until(self, text):
        """Waits until a line holds TEXT: the time it came, or None once the output ended without it
        (or after the hang bound)."""
        end = time.monotonic() + HANG
        with self.changed:
            while True:
                for at, line in self.lines:
                    if text in line:
                        return at
                left = end - time.monotonic()
                if self.ended or left <= 0:
                    return None
                self.changed.wait(left)

    def finish(self):
        """The status of the process, once its output ended (killed after the hang bound), and all
        it said."""
        self.reader.join(HANG)
        if self.reader.is_alive():
            self.process.kill()
            self.reader.join()
        status = self.process.wait()
        return status, self.said()

    def said(self):
        with self.changed:
            return "".join(line for _, line in self.lines)


def held_save(host, work, run_sh, library, name, calls):
    """A console change on a copy of the prepared plant, then the controller's own save of it meets
    a disk that does not answer (CALLS of area 1 wait while the hold file is there), for over a
    second before the test goes on: (data, its hold file, the lines, whether the change was echoed
    and whether a call was held)."""
    data = prepared.copy(host, work, name)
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

    def tapped(name, guard):
        data, hold, lines, echoed, out_now = held_save(host, work, run_sh, library, name, "writes,syncs")
        process = lines.process
        first = time.monotonic()
        os.killpg(process.pid, signal.SIGINT)
        if not guard:
            time.sleep(0.3)
            os.killpg(process.pid, signal.SIGINT)
        second = time.monotonic()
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
        # The second Ctrl-C left before the line could come (a loaded machine that slept far past
        # 0.3 s would make this row say nothing).
        check(second - first < 0.9, name + ": the second Ctrl-C followed the first within 0.9 s (%.2f s)"
              % (second - first))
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


def section_early_slow(host, work, library):
    run_sh = launcher_checkout(host, work)

    def early(name, again):
        folder = fresh(work, name)
        data = os.path.join(folder, "data")
        log = folder + ".log"
        if os.path.exists(log):
            os.remove(log)
        process = launched(run_sh, data, env=held(library, log, calls="syncs", path="storage", delay_ms=SLOW_MS))
        lines = Timed(process)
        article = lines.until("Article number") is not None
        time.sleep(1)
        os.killpg(process.pid, signal.SIGINT)
        waits = None
        if again:
            waits = lines.until(WAITS)
            if waits is not None:
                time.sleep(0.2)
                os.killpg(process.pid, signal.SIGINT)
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

    def early(number):
        folder = fresh(work, "quick%d" % number)
        data = os.path.join(folder, "data")
        process = launched(run_sh, data)
        lines = Timed(process)
        read = lines.until("Storage: a new data directory") is not None
        # From at once to 90 ms after: the last steps of the start, before and after the line.
        time.sleep(number * 0.01)
        os.killpg(process.pid, signal.SIGINT)
        status, said = lines.finish()
        shown = said + "\nstatus %s" % status + "\nleft: %s" % sorted(os.listdir(folder))
        what = "quick disk, Ctrl-C %d ms after the new directory was told" % (number * 10)
        check(read and status == 130 and SAVING not in said, what + ": status 130, no slow save", shown)
        if RUNS in said:
            ways["through"] += 1
            check(os.path.isfile(os.path.join(data, "article")) and "Stopped." in said and not errors(said),
                  what + ": the controller ran: the directory holds its article, \"Stopped.\"", shown)
        else:
            ways["stopped"] += 1
            check(empty(folder) and "The settings are saved." not in said
                  and [line for line in said.splitlines() if line.startswith("Error:")]
                  == [line for line in said.splitlines() if line.startswith(AT_START)][:1],
                  what + ": stopped before the controller ran: the directory gone, the one line of a stop at the"
                  " start", shown)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(early, number) for number in range(10)]:
            done.result()
    print("stopped before the controller ran: %d, after: %d" % (ways["stopped"], ways["through"]))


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


SECTIONS = {"taps": section_taps, "early_slow": section_early_slow, "early_quick": section_early_quick,
            "early_existing": section_early_existing, "save_lines": section_save_lines}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-calls", required=True)
    parser.add_argument("section", choices=sorted(SECTIONS))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = os.path.abspath(args.work)
    os.chdir(work)
    SECTIONS[args.section](os.path.abspath(args.host), work, os.path.abspath(args.held_calls))
    report()
