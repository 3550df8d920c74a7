#!/usr/bin/env python3
"""The host's stop and its saves hold as they are told. Each section is a test of its own:

  paused  the host stopped (SIGTSTP) while its stop saves, for twice the
        storage's limit (--storage-limit), then continued: the pause lands
        inside the save (a flush began before it, more come after it), the save
        is waited for, status 0, and the next start reads the values set; a
        --set whose flushes each take 0.4 s more tells its save in order before
        "Stopped." when a SIGTERM comes while it saves
  stuck_once, stuck_again  writes to storage area 1 the system keeps
        interrupting (EINTR) or refusing for now (EAGAIN): a SIGTERM ends the
        host with one Error: line that names one limit, status 1, and the next
        start reads the values as they were (stuck_once); a further SIGTERM once
        the stop said what it waits on ends it, says what may be lost, status 1,
        and the next start reads the values as they were (stuck_again)
  faults  an area that cannot be opened is told once in a run; a data
        directory whose file system takes no locks (ENOLCK) runs read-only and
        says so, and a --set there is refused in one line: no host writes it
  order  --png into a pipe no program reads: the stop says that it waits for a
        reader, and the pipe's Error: line comes before "Stopped."
  stalled  a flush that stays in the call (a preloaded fdatasync held): the
        console's stop on one SIGTERM, a --set, and a --set with a SIGTERM each
        end while the flush is still held (the console's SIGTERM comes before its
        save, the --set's while it is held), status 1, with one Error: line that
        says the change may or may not be on the disk
  signals  one request to stop, by each of the usual means, right after a change
        in the console run through run.sh: Ctrl-C to the terminal's group, timeout,
        a kill of run.sh, of the JVM or of the group, a service manager's SIGTERM to
        each process, a closed terminal (SIGHUP to run.sh alone or to the group), a
        SIGINT to the JVM alone: the change is saved each time, no Error: line,
        "Stopped.", and run.sh ends once the host ended, with the status of the
        signal asked for; the JVM takes SIGINT, but where run.sh's caller ignored
        it (a script's background job), which it keeps ignored: a SIGINT to it then
        does nothing, and a SIGTERM after it ends it; it takes SIGINT too where the
        env first on the PATH lacks --default-signal; a further request of each
        kind (Ctrl-C, SIGTERM, SIGHUP, the input's end) while the save goes forward
        (its flushes slowed) is told once and the change is saved; with a flush
        held, a further request to the group once the stop said what it waits on
        ends the host at once, status 1, saying the save is cut short; a second
        Ctrl-C 0.3 s after the first (its save begun), before that line, is told
        once and cuts nothing, and a third after the line ends it so
  once  one failed save is one Error: line: every flush of a --set's save
        failing is told by the --set alone (its stop tries no second save), and
        each storage fault once; area 0 failing for good fails no save (it
        keeps the statistics, no setting); a refused line whose settings put
        back cannot be saved tells that save too, status 1; a write or flush of
        area 1 that fails once in the controller's own save of a console change
        (of settings block 2, which the storage checks after each save) is one
        line that the area cannot be written, and no copy is called damaged:
        status 0, and the next start reads the change
  verdicts  what the host says of a save is what the next start finds: a
        flush that fails once (EIO on each of the flushes 3 to 8 of a --set,
        ENOSPC) is written again within the save, which is saved, status 0,
        with the one line that told the fault; a flush slower than the limit at
        the stop is told as "may or may not be on the disk"
  calls  a save is a handful of storage calls (the writes and flushes of the
        areas, counted by the preloaded library's log), one row each on a data
        directory in use: a --set, at most 40 of them and at most 8 flushes; a
        console change and its stop (the input's end), at most 30; the next
        start reads each change
  slow_calls  a disk whose every write and flush of the areas takes 1 s: a
        console change and a Ctrl-C once it was echoed end within 30 s of the
        change, status 130, and the next start reads the change

The faults are made by a preloaded library (native/held_calls.cpp) that fails,
holds or slows the file calls chosen, or by its elder that holds fdatasync alone
(native/held_sync.cpp). A case whose subject is no first start begins on a copy
of a data directory set up once (tree_prepared.py), or on the one the case
before it left: its run reads the value first, as that case's next start.

  host_stop_test.py --host RUN_HOST --work DIR --held-sync LIBRARY --held-calls LIBRARY SECTION

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

import prepared
from host_tool_test import FAILURES, check

# Wall-clock limits only bound a test that hangs.
DEADLINE = 300
HANG = 120
VALUE = "Heizung_Heizkreis3_TSommerNacht"


def fresh(work, name):
    """A data directory not made yet, and its log and hold files (of the preloaded fdatasync) gone."""
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    for beside in (path + ".log", path + ".hold"):
        if os.path.exists(beside):
            os.remove(beside)
    return path


def copied(host, work, name):
    """A copy of the data directory a first start set up once for the tests of the run
    (tree_prepared.py), its log and hold files gone."""
    fresh(work, name)
    return prepared.copy(host, work, name)


def run(command, stdin=None, env=None):
    result = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=DEADLINE, env=env)
    return result.returncode, result.stdout


def stored(host, data):
    """The value as the next start reads it (its raw number), and the start's output."""
    status, out = run([host, "--data", data, "--get", VALUE])
    for line in out.splitlines():
        if line.startswith(VALUE + " = "):
            return line.split("[raw ")[1].rstrip("]"), out
    return None, out


def failing(library, calls, errno=None, path=None, first=None, count=None, delay_ms=None, log=None):
    """The environment of a host whose file calls CALLS (held_calls.cpp's symbols and families) on
    a path that holds PATH fail with ERRNO (or are slowed by DELAY_MS alone), the matching calls
    counted from 1 and acted on from FIRST on, COUNT of them (all by default); LOG gets a line as
    each matching call begins and returns."""
    env = dict(os.environ, LD_PRELOAD=library, HELD_CALLS=calls, HELD_EXE="/java")
    for name, value in (("HELD_ERRNO", errno), ("HELD_PATH", path), ("HELD_FROM", first), ("HELD_COUNT", count),
                        ("HELD_DELAY_MS", delay_ms), ("HELD_LOG", log)):
        if value is not None:
            env[name] = str(value)
    if log is not None:
        env["HELD_LOG_DETAIL"] = "1"
    return env


def failed_calls(log):
    """How many calls the library failed, from its log (HELD_LOG_DETAIL)."""
    if not os.path.exists(log):
        return 0
    with open(log) as lines:
        return sum(1 for line in lines if line.startswith("end ") and " act=fail " in line)


def read_until(process, text, lines):
    """Reads the process's lines until one holds the text; False at the end of its output."""
    for line in process.stdout:
        lines.append(line)
        if text in line:
            return True
    return False


def console(command, data, extra=(), env=None):
    return subprocess.Popen(command + ["--headless", "--no-frames", "--data", data] + list(extra),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)


def held(library, log, hold=None, delay_ms=None, first=None):
    """The environment of a host whose flushes go through the preloaded fdatasync (held or slowed
    from the FIRST on)."""
    env = dict(os.environ, LD_PRELOAD=library, ZVM_SYNC_LOG=log)
    if first is not None:
        env["ZVM_SYNC_FROM"] = str(first)
    if hold is not None:
        env["ZVM_SYNC_HOLD"] = hold
    if delay_ms is not None:
        env["ZVM_SYNC_DELAY_MS"] = str(delay_ms)
    return env


def flushes(log):
    """The flushes begun and the flushes returned so far, from the preloaded fdatasync's log."""
    begun, ended = set(), set()
    if os.path.exists(log):
        with open(log) as lines:
            for line in lines:
                what, _, number = line.partition(" ")
                (begun if what == "begin" else ended).add(int(number))
    return begun, ended


def await_flush(log, after):
    """Waits until a flush begins beyond the first AFTER; False when none did within the deadline."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        if len(flushes(log)[0]) > after:
            return True
        time.sleep(0.02)
    return False


def await_call(log, after):
    """Waits until a call of held_calls.cpp's log begins beyond the first AFTER; False when none did
    within the deadline."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        if os.path.exists(log):
            with open(log) as lines:
                if sum(1 for line in lines if line.startswith("begin ")) > after:
                    return True
        time.sleep(0.02)
    return False


def finish(process, pid, hold=None):
    """The output and status of a host that ends by itself; one still there after the hang bound is
    let go (the hold file removed), then killed."""
    lines = []
    reader = threading.Thread(target=lambda: lines.append(process.stdout.read()))
    reader.start()
    reader.join(HANG)
    if reader.is_alive() and os.environ.get("ZVM_DUMP"):
        subprocess.run(["/usr/lib/jvm/java-17-openjdk-amd64/bin/jstack", str(pid)])
    if reader.is_alive() and hold is not None:
        os.remove(hold)
        reader.join(HANG)
    if reader.is_alive():
        os.kill(pid, signal.SIGKILL)
        reader.join()
        lines.append("(did not end)")
    status = process.wait()
    if process.stdin:
        process.stdin.close()
    return "".join(lines), status


def errors(out):
    return [line for line in out.splitlines() if line.startswith("Error:")]


def section_paused(host, work, library, calls):
    data = copied(host, work, "paused")
    log = data + ".log"
    # Each flush takes a while, so the stop's save is seen begun; the pause is twice the limit.
    limit = 2
    process = subprocess.Popen([host, "--headless", "--no-frames", "--data", data, "--storage-limit", str(limit)],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               env=held(library, log, delay_ms=300))
    lines = []
    process.stdin.write("set %s=23\n" % VALUE)
    process.stdin.flush()
    check(read_until(process, VALUE + " = 23", lines), "the console set the value", "".join(lines))
    before = len(flushes(log)[0])
    # The end of the input stops the host; it is held once its stop's save flushes.
    process.stdin.close()
    check(await_flush(log, before), "the stop's save flushes", "".join(lines))
    process.send_signal(signal.SIGTSTP)
    paused = flushes(log)
    time.sleep(2 * limit)
    process.send_signal(signal.SIGCONT)
    out = "".join(lines) + process.stdout.read()
    status = process.wait(timeout=DEADLINE)
    after = flushes(log)
    check(len(after[0]) > len(paused[0]) or len(after[1]) > len(paused[1]),
          "the pause landed inside the save: a flush began before it, and the save went on after it",
          "%s\nbefore the pause %s, at the end %s" % (out, paused, after))
    check(status == 0 and not errors(out), "a stop held for twice the limit while it saves waits for the save",
          out + "\nstatus %d" % status)

    # The next start is a --set's that reads the value first; a save syncs a handful of times: 0.4 s
    # each keeps it going for seconds.
    log = os.path.join(work, "slow.log")
    if os.path.exists(log):
        os.remove(log)
    process = subprocess.Popen([host, "--data", data, "--get", VALUE, "--set", VALUE + "=22"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               env=failing(calls, "fdatasync", delay_ms=400, log=log))
    lines = []
    check(read_until(process, "Saving the settings...", lines), "the --set saves", "".join(lines))
    read = [line.split("[raw ")[-1].rstrip("]\n") for line in lines if line.startswith(VALUE + " = ")]
    check(read[:1] == ["230"] and "damaged" not in "".join(lines), "the next start reads what the stop saved",
          "".join(lines))
    # The start flushes twice; the signal comes once the save's first flush began.
    check(await_call(log, 2), "the --set's save flushes", "".join(lines))
    process.send_signal(signal.SIGTERM)
    out = "".join(lines) + process.stdout.read()
    process.wait(timeout=DEADLINE)
    told = [line for line in out.splitlines() if line in ("The settings are saved.", "Stopped.")]
    check(told == ["The settings are saved.", "Stopped."], "a SIGTERM during a save: the save is told before "
          "\"Stopped.\"", out)


def section_stuck(host, work, calls, signals):
    def case(fault, signals, data, before):
        """The case on the data directory the case BEFORE left (its console reads the value first,
        and is that case's next start), or on a copy; the data directory it leaves."""
        # The limit is shortened: one signal waits it out; two end the host long before it.
        limit = 2 if signals == 1 else 60
        if data is None:
            data = copied(host, work, "stuck%d" % signals)
        log = os.path.join(work, "stuck-%s-%d.log" % (fault, signals))
        if os.path.exists(log):
            os.remove(log)
        area = os.path.join(os.path.realpath(data), "storage", "area-1.bin")
        # Each write to area 1 fails after 10 ms: the JVM tries an interrupted write again at once,
        # which would keep a core busy for nothing.
        # The controller's time is held: an advance runs it to the change's write.
        process = subprocess.Popen([host, "--headless", "--no-frames", "--speed", "0", "--data", data,
                                    "--storage-limit", str(limit)],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   env=failing(calls, "pwrite64", fault, path=area, delay_ms=10, log=log))
        lines = []
        process.stdin.write(("get %s\n" % VALUE if before else "") + "set %s=23\n" % VALUE)
        process.stdin.flush()
        read_until(process, VALUE + " = 23", lines)
        process.stdin.write("advance 1m\n")
        process.stdin.flush()
        if before:
            read = [line.split("[raw ")[-1].rstrip("]\n") for line in lines if line.startswith(VALUE + " = ")]
            check(read[:1] == ["140"] and "damaged" not in "".join(lines),
                  before + ": the next start reads the values as they were", "".join(lines))
        # The controller writes the change within its next seconds, and that write hangs.
        check(await_call(log, 0), "writes to area 1 failing with %s: the controller writes the change" % fault,
              "".join(lines))
        process.send_signal(signal.SIGTERM)
        if signals == 2:
            # Once the stop said what it waits on, the second signal ends it.
            read_until(process, "The stop waits for", lines)
            process.send_signal(signal.SIGTERM)
        # The input stays open: its end would stop the host by itself.
        out, status = finish(process, process.pid)
        out = "".join(lines) + out
        what = "writes to area 1 failing with %s, %d SIGTERM(s)" % (fault, signals)
        told = errors(out)
        if signals == 1:
            # A write interrupted again and again never returns: the watch ends the host as the
            # signal does. One refused again and again returns: the save is given up, which fails
            # the stop.
            expected = 143 if fault == "EINTR" else 1
            check(status == expected and len(told) == 1 and len(re.findall(r"\d+ s\b", told[0])) == 1
                  and "may or may not be on the disk" in told[0],
                  what + ": ends, status %d, one Error: line that names one limit" % expected,
                  out + "\nstatus %s" % status)
        else:
            # After the stop said what it waits on (a write interrupted, or refused, again and again),
            # the end at once.
            said = out.splitlines()
            waits = [at for at, line in enumerate(said) if line.startswith("The stop waits for a write to storage area 1")]
            check(status == 1 and len(told) == 1 and told[0].startswith("Error: stopped again while the settings were"
                                                                       " being saved")
                  and waits and said.index(told[0]) > waits[0],
                  what + ": the second ends it once the stop said what it waits on, and says what may be lost, in"
                  " one Error: line", out + "\nstatus %s" % status)
        # No write of the change reached the area: the next start reads the values as they were.
        return data, what

    # One after another, each the next start of the one before; the last one's is a --get.
    data = what = None
    for fault in ("EINTR", "EAGAIN"):
        data, what = case(fault, signals, data, what)
    raw, start = stored(host, data)
    check(raw == "140" and "damaged" not in start, what + ": the next start reads the values as they were", start)


def section_faults(host, work, calls):
    data = copied(host, work, "unopened")
    area = os.path.join(data, "storage", "area-1.bin")
    status, out = run([host, "--data", data, "--get", VALUE], env=failing(calls, "opens", "EACCES", path=area))
    told = [line for line in out.splitlines() if line.startswith("Storage area 1 (")]
    check(len(told) == 1 and "permission denied" in told[0], "an area that cannot be opened is told once, with its "
          "cause", out)

    data = copied(host, work, "nolocks")
    nolocks = failing(calls, "fcntl", "ENOLCK", path=os.path.join(os.path.realpath(data), "lock"))
    status, out = run([host, "--data", data, "--set", VALUE + "=23"], env=nolocks)
    errors = [line for line in out.splitlines() if line.startswith("Error:")]
    check(status == 1 and len(errors) == 1 and "takes no locks" in errors[0] and "another host uses" not in out,
          "a file system without locks: a --set is refused in one line that says why", out)
    # The run that reads the directory there is the --set's next start: it reads the value as it was.
    status, out = run([host, "--data", data, "--get", VALUE], env=nolocks)
    check(status == 0 and "another host uses" not in out and "takes no locks" in out and "read-only for this run" in out,
          "a file system without locks: the run reads the directory and says why", out)
    check(read_first(out) == "140", "a file system without locks: nothing was written", out)


def section_order(host, work):
    data = fresh(work, "png")
    os.makedirs(data)
    pipe = os.path.join(data, "picture")
    os.mkfifo(pipe)
    process = console([host], os.path.join(data, "D"), ["--png", pipe])
    process.stdin.close()
    out = process.stdout.read()
    status = process.wait(timeout=DEADLINE)
    lines = out.splitlines()
    waits = [i for i, line in enumerate(lines) if "waits up to" in line and "read the pipe" in line]
    error = [i for i, line in enumerate(lines) if line.startswith("Error: --png")]
    stopped = [i for i, line in enumerate(lines) if line == "Stopped."]
    check(status != 0 and len(waits) == 1 and len(error) == 1 and len(stopped) == 1
          and waits[0] < error[0] < stopped[0],
          "--png into a pipe nobody reads: the wait is told first, the pipe's error before \"Stopped.\"", out)


def section_stalled(host, work, library):
    limit = 2

    def case(name, console_stop, signalled, value, data, before):
        """The case on the data directory the case BEFORE left: its run reads the value first, as
        that case's next start, then sets VALUE; what it leaves for the next."""
        log, hold = os.path.join(work, "stalled-%s.log" % name), os.path.join(work, "stalled-%s.hold" % name)
        for beside in (log, hold):
            if os.path.exists(beside):
                os.remove(beside)
        # A start syncs the statistics twice; the save of the change syncs from the third on.
        open(hold, "w").close()
        env = held(library, log, hold=hold, first=3)
        limited = ["--storage-limit", str(limit)]
        lines = []
        if console_stop:
            process = subprocess.Popen([host, "--headless", "--no-frames", "--data", data] + limited,
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                       text=True, env=env)
            process.stdin.write("get %s\nset %s=%d\n" % (VALUE, VALUE, value))
            process.stdin.flush()
            read_until(process, VALUE + " = %d" % value, lines)
        else:
            process = subprocess.Popen([host, "--data", data, "--get", VALUE, "--set", "%s=%d" % (VALUE, value)]
                                       + limited, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        if not console_stop:
            check(await_flush(log, 2), name + ": a flush is held", "".join(lines))
        if signalled:
            # The console's stop saves the change (its flush is held); a --set's save is held already.
            process.send_signal(signal.SIGTERM)
        out, status = finish(process, process.pid, hold)
        out = "".join(lines) + out
        judged(before, read_first(out), out)
        begun, ended = flushes(log)
        was_held = os.path.exists(hold) and max(begun) not in ended
        if os.path.exists(hold):
            os.remove(hold)
        told = errors(out)
        check(was_held, name + ": the host ended while its flush was still in the call", out)
        # A failure; where a signal asked for the stop, the status it ends the host with.
        expected = 143 if signalled else 1
        check(status == expected and len(told) == 1 and "may or may not be on the disk" in told[0]
              and "has not returned for %d s" % limit in told[0] and "The settings are saved." not in out,
              name + ": status %d and one Error: line that says what is known" % expected,
              out + "\nstatus %s" % status)
        return name, read_first(out), str(value * 10)

    def judged(before, raw, start):
        if before is not None:
            name, old, new = before
            check(raw in (old, new), name + ": the next start reads the last whole save", start)

    # One after another on one data directory, each setting a value of its own (the value read first
    # is the case before's); the last one's next start a --get of its own.
    data = copied(host, work, "stalled")
    before = None
    for value, c in enumerate((("console-sigterm", True, True), ("set", False, False), ("set-sigterm", False, True)),
                              23):
        before = case(*c, value=value, data=data, before=before)
    raw, start = stored(host, data)
    judged(before, raw, start)


def read_first(out):
    """The value's raw number as the first line of a run that read it first says it, or None."""
    for line in out.splitlines():
        if line.startswith(VALUE + " = "):
            return line.split("[raw ")[-1].rstrip("]")
    return None


def section_verdicts(host, work, library, calls):
    def verdict(name, command, env, expect_saved, value, data, before):
        """The case on the data directory the case BEFORE left: its run reads the value first, as
        that case's next start, then sets VALUE (raw); what it leaves for the next."""
        process = subprocess.Popen(command(data, value), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, env=env(data))
        out, _ = process.communicate("get %s\nset %s=%s\n" % (VALUE, VALUE, value), timeout=DEADLINE)
        status = process.returncode
        judged(before, read_first(out), out)
        told = errors(out)
        check(all(line.startswith("Error:") for line in out.splitlines() if "not saved" in line or "not be saved"
                  in line), name + ": every line that tells a failure starts with Error:", out)
        if expect_saved:
            faults = [line for line in out.splitlines() if line.startswith("Storage area")]
            check(status == 0 and "The settings are saved." in out and not told and len(faults) == 1,
                  name + ": repaired within the save: saved, status 0, the fault told in one line",
                  out + "\nstatus %s" % status)
        else:
            check(status == 1 and len(told) == 1 and "may or may not be on the disk" in told[0],
                  name + ": given up while a flush is out: status 1, one Error: line of what is known",
                  out + "\nstatus %s" % status)
        return name, out, read_first(out), str(value * 10)

    def judged(before, raw, start):
        """The verdict of the case before is what its next start finds."""
        if before is None:
            return
        name, out, old, new = before
        if "The settings are saved." in out:
            check(raw == new, name + ": said saved, and the next start reads it", out + start)
        if any("were not saved" in line for line in errors(out)):
            check(raw == old, name + ": said not saved, and the next start does not read it", out + start)

    cases = [("slow-stop", lambda d, v: [host, "--headless", "--no-frames", "--data", d, "--storage-limit", "1"],
              # Slow from the save on: the start's two flushes are answered in time.
              lambda d: held(library, d + ".log", delay_ms=3000, first=3), False)]
    for fault, when in [("EIO", n) for n in range(3, 9)] + [("ENOSPC", 3)]:
        cases.append(("%s-%d" % (fault, when), lambda d, v: [host, "--data", d, "--get", VALUE, "--set",
                                                              "%s=%s" % (VALUE, v)],
                      lambda d, f=fault, w=when: failing(calls, "fdatasync", f, first=w, count=1), True))
    # One after another on one data directory, each setting a value of its own (the value read first
    # is the case before's); the last one's next start a --get of its own.
    data = copied(host, work, "verdicts")
    before = None
    for number, case in enumerate(cases):
        before = verdict(*case, value=15 + number, data=data, before=before)
    raw, start = stored(host, data)
    judged(before, raw, start)


def children(pid):
    """The processes whose parent is PID."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def alive(pid):
    """Whether PID runs (a zombie, ended and not yet reaped, does not)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def java_below(pid):
    """The host's JVM among the processes below PID (run.sh's child, itself below timeout's)."""
    for child in children(pid):
        try:
            with open("/proc/%d/cmdline" % child, "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(words[0]) == b"java":
            return child
        below = java_below(child)
        if below is not None:
            return below
    return None


def ignores_sigint(pid):
    """Whether the process ignores SIGINT (its status's SigIgn mask)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("SigIgn:"):
                return bool(int(line.split()[1], 16) & (1 << (signal.SIGINT - 1)))
    return False


def old_env(work):
    """The environment of a program that finds first on its PATH an env that refuses
    --default-signal, as coreutils' did before 8.31, and runs any other command line as env does."""
    tools = os.path.join(work, "old-env")
    os.makedirs(tools, exist_ok=True)
    with open(os.path.join(tools, "env"), "w") as f:
        f.write('#!/bin/sh\nfor word do\n  case $word in\n    --default-signal*)\n'
                '      echo "env: unrecognized option \'$word\'" >&2\n      exit 125 ;;\n  esac\ndone\n'
                'exec /usr/bin/env "$@"\n')
    os.chmod(os.path.join(tools, "env"), 0o755)
    return dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])


def section_signals(host, work, sync_library):
    from host_status_test import launcher_checkout
    run_sh = launcher_checkout(host, work)
    term, hup, sigint = signal.SIGTERM, signal.SIGHUP, signal.SIGINT

    # (what, started under timeout, whom the request goes to and with what, run.sh's status, whether
    # run.sh's caller ignores SIGINT). The launcher leads a process group of its own, as a terminal's
    # job does. The JVM takes SIGINT as run.sh began with it: one that run.sh's background job alone
    # ignored stops it as a Ctrl-C does; one ignored by the user's choice (a script's background job,
    # trap '' INT) it keeps ignored, and a SIGTERM then ends it.
    means = [
        ("Ctrl-C in a terminal (SIGINT to the group)", False, [("group", sigint)], 130, False),
        ("timeout (SIGTERM to run.sh, then to the group)", True, [("leader", term)], 143, False),
        ("a kill of run.sh", False, [("leader", term)], 143, False),
        ("a kill of the JVM", False, [("java", term)], 143, False),
        ("a kill of the group", False, [("group", term)], 143, False),
        ("a service manager's stop (SIGTERM to each process)", False, [("java", term), ("leader", term)], 143, False),
        ("a closed terminal (SIGHUP to run.sh alone)", False, [("leader", hup)], 129, False),
        ("a closed terminal (SIGHUP to the group)", False, [("group", hup)], 129, False),
        ("a SIGINT to the JVM alone (kill -INT)", False, [("java", sigint)], 130, False),
        ("a SIGINT to the JVM alone where run.sh's caller ignores SIGINT, then a SIGTERM", False,
         [("java", sigint), ("java", term)], 143, True),
        # coreutils before 8.31: env without --default-signal, first on the PATH.
        ("a SIGINT to the JVM alone where env lacks --default-signal", False, [("java", sigint)], 130, False,
         old_env(work)),
    ]

    def case(number, what, under_timeout, requests, expected, ignoring=False, env=None, further=None):
        data = copied(host, work, "signals%d" % number)
        command = ([shutil.which("timeout"), "600"] if under_timeout else []) + [
            run_sh, "--headless", "--no-frames", "--data", data, "--storage-limit", "60"]
        if ignoring:
            command = ["bash", "-c", 'trap "" INT; exec "$0" "$@"'] + command
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True, env=env)
        lines = []
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.flush()
        read_until(process, VALUE + " = 23", lines)
        java = java_below(process.pid)
        check(java is not None, what + ": the host's JVM runs below the launcher", "".join(lines))
        check(java is None or ignores_sigint(java) == ignoring, what + ": the JVM %s SIGINT, as run.sh's caller did"
              % ("ignores" if ignoring else "takes"), "".join(lines))
        # Whether the host still ran when the launcher returned: one that waits for it has reaped it.
        on_exit = {}

        def launcher_ended():
            process.wait()
            on_exit["host ran on"] = java is not None and alive(java)
        watcher = threading.Thread(target=launcher_ended)
        watcher.start()
        targets = {"group": lambda s: os.killpg(process.pid, s), "leader": lambda s: os.kill(process.pid, s),
                   "java": lambda s: os.kill(java, s) if java else None}
        targets["input"] = lambda s: process.stdin.close()
        for whom, number_sent in requests:
            targets[whom](number_sent)
        for when, whom, number_sent in further or []:
            # Asked again on purpose: once the stop began its save (a flush of it began), or once
            # the stop said what it waits on, or 0.3 s after the request before; or once each of
            # several of these held.
            for condition in when if isinstance(when, tuple) else (when,):
                if condition == "saving":
                    await_flush(env["ZVM_SYNC_LOG"], 2)
                elif condition == "waits":
                    read_until(process, "The stop waits for", lines)
                else:
                    time.sleep(condition)
            targets[whom](number_sent)
        # The input stays open: its end would stop the host by itself.
        out, status = finish(process, process.pid, env.get("ZVM_SYNC_HOLD") if env else None)
        out = "".join(lines) + out
        watcher.join()
        if not process.stdin.closed:
            process.stdin.close()
        gone = not on_exit.get("host ran on", True) and (java is None or not alive(java))
        told = errors(out)
        return data, out, status, gone, told

    def plain(number, what, under_timeout, requests, expected, ignoring, env=None):
        data, out, status, gone, told = case(number, what, under_timeout, requests, expected, ignoring, env)
        raw, start = stored(host, data)
        check(status == expected and gone and not told and raw == "230" and out.splitlines()[-1:] == ["Stopped."],
              "%s right after a change: saved, no Error: line, \"Stopped.\", run.sh ends with %d once the host ended"
              % (what, expected), out + "\nstatus %s, JVM %s\nnext start:\n%s"
              % (status, "ended" if gone else "still ran when the launcher returned", start))

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(plain, number, *means[number]) for number in range(len(means))]:
            done.result()

    # A further request while the save goes forward (each of its flushes slowed, none long enough to
    # be told as one the stop waits on), by each path: told once, and the save goes on.
    kinds = [("Ctrl-C", "group", sigint), ("SIGTERM", "java", term), ("SIGHUP", "java", hup),
             ("the input's end", "input", None)]

    def saving(number, what, whom, number_sent):
        log = os.path.join(work, "signals-saving%d.log" % number)
        if os.path.exists(log):
            os.remove(log)
        # A start syncs the statistics twice; the save of the change syncs from the third on.
        env = held(sync_library, log, delay_ms=400, first=3)
        name = "%s while the stop's save goes forward" % what
        data, out, status, gone, told = case(len(means) + number, name, False, [("group", term)], 143, env=env,
                                             further=[("saving", whom, number_sent)])
        raw, start = stored(host, data)
        check(status == 143 and gone and not told and out.count("The host saves the settings, then ends.") == 1
              and raw == "230",
              name + ": told once, the save goes on, status 143, the change saved",
              out + "\nstatus %s\nnext start:\n%s" % (status, start))

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(saving, number, *kind) for number, kind in enumerate(kinds)]:
            done.result()

    # A further request once the stop said what it waits on (the flush of the change held) ends the
    # host at once, saying the save is cut short; one made before that line (a second Ctrl-C 0.3 s
    # after the first) is told and cuts nothing, and a third after the line ends it. The JVM takes a
    # signal to the group twice (run.sh passes it on): the copy is one request with it where it comes
    # before the stop began, and else a further one, told. Either way the host tells it once at most.
    def waits(number, what, first, further, expected, told_times):
        log, hold = os.path.join(work, "signals-waits%d.log" % number), os.path.join(work, "signals-waits%d.hold"
                                                                                    % number)
        for beside in (log, hold):
            if os.path.exists(beside):
                os.remove(beside)
        open(hold, "w").close()
        env = held(sync_library, log, hold=hold, first=3)
        data, out, status, gone, told = case(len(means) + len(kinds) + number, what, False, [first], expected,
                                             env=env, further=further)
        begun, ended = flushes(log)
        held_still = os.path.exists(hold) and bool(begun - ended)
        if os.path.exists(hold):
            os.remove(hold)
        said = out.splitlines()
        waited = [at for at, line in enumerate(said) if line.startswith("The stop waits for a flush of storage area")]
        check(held_still and gone and status == expected and len(told) == 1 and waited
              and told[0].startswith("Error: stopped again while the settings were being saved")
              and said.index(told[0]) > waited[0],
              what + ": the host ends once the stop said what it waits on, in one Error: line, status %d" % expected,
              out + "\nstatus %s, JVM %s" % (status, "ended" if gone else "still ran when the launcher returned"))
        times = said.count("The host saves the settings, then ends.")
        check(times in told_times, what + ": the further requests before that line told %s time(s) (%d)"
              % (" or ".join(map(str, told_times)), times), out)

    # (what, the first request, the further ones, the status, how often "The host saves the settings,
    # then ends." is said). The second Ctrl-C comes once the stop's save began, as it has 0.3 s after
    # the first, and before the line that it waits, a second after the stop began: told, once.
    rows = [("a further SIGTERM to the group once the stop says it waits", ("group", term),
             [("waits", "group", term)], 1, (0, 1)),
            ("two Ctrl-C 0.3 s apart while the stop's flush is held, a third once it says it waits", ("group", sigint),
             [((0.3, "saving"), "group", sigint), ("waits", "group", sigint)], 1, (1,))]
    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for done in [pool.submit(waits, number, *row) for number, row in enumerate(rows)]:
            done.result()


def section_once(host, work, calls):
    """One failed save is one Error: line, and each storage fault is told once a run."""
    bad = os.path.join(work, "not-settings.set")
    with open(bad, "w") as f:
        f.write("not a settings file\n")

    def case(name, area, first, extra, status_expected, saved_words, kept, value, data, before):
        """The case on the data directory the case BEFORE left: its run reads the value first, as
        that case's next start, then sets VALUE; what it leaves for the next."""
        log = os.path.join(work, "once-%s.log" % name)
        if os.path.exists(log):
            os.remove(log)
        # The flushes (of the area) from the FIRST on fail.
        only = os.path.join(os.path.realpath(data), "storage", "area-%d.bin" % area) if area is not None else None
        status, out = run([host, "--data", data, "--get", VALUE, "--set", "%s=%d" % (VALUE, value)] + extra,
                          env=failing(calls, "fdatasync", "EIO", path=only, first=first, log=log))
        judged(before, read_first(out), out)
        if status_expected == 3:
            # A refused line keeps nothing: it flushes nothing that could fail.
            check(failed_calls(log) == 0, name + ": no flush made", out)
        else:
            check(failed_calls(log) > 0, name + ": flushes failed", out)
        told = errors(out)
        storage = [line for line in out.splitlines() if line.startswith("Storage area")]
        check(status == status_expected and all(words in "\n".join(told) for words in saved_words)
              and not any("at the stop" in line for line in told) and len(storage) == len(set(storage)),
              name + ": status %d, %d Error: line(s), none of the stop, each storage fault told once"
              % (status_expected, len(saved_words)), out + "\nstatus %s" % status)
        check(len(told) == len(saved_words), name + ": %d Error: line(s)" % len(saved_words), out)
        old, new = read_first(out), str(value * 10)
        return name, {"old": (old,), "new": (new,), "either": (old, new)}[kept]

    def judged(before, raw, start):
        if before is not None:
            name, expected = before
            check(raw in expected, name + ": the next start reads " + " or ".join(map(str, expected)), start)

    cases = [
        # Every flush of the save fails: the --set tells it once; its stop tries no second save.
        ("failing", None, 3, [], 1, ["the settings may not be saved: "], "either"),
        # Area 0, which keeps the statistics and no setting, fails for good after the start's two
        # flushes: the settings are saved.
        ("area0", 0, 3, [], 0, [], "new"),
        # A refusal after a change: the change was never written, so nothing is saved back (a flush
        # would fail), and the refusal is the one line.
        ("taken-back", None, 1, ["--import", bad], 3, ["Nothing was changed."], "old"),
    ]
    # One after another on one data directory, each setting a value of its own (the value read first
    # is the case before's); the last one's next start a --get of its own.
    data = copied(host, work, "once")
    before = None
    for value, c in enumerate(cases, 23):
        before = case(*c, value=value, data=data, before=before)
    raw, start = stored(host, data)
    judged(before, raw, start)
    failed_write_once(host, work, calls)


def failed_write_once(host, work, calls):
    """A storage call that fails once in the controller's own save of a console change: told as a
    write that failed, whatever that write left in the area's file."""
    value = "Urlaubsfunktion_Tage"

    def case(name, first, call, errno):
        data = copied(host, work, "once-write-%d" % first)
        log = data + ".log"
        # Held time: the save of the change comes within the advance, then the input's end stops the host.
        process = console([host], data, ["--speed", "0"], failing(calls, "writes,syncs", errno,
                                                                  path="storage/area-1", first=first, count=1, log=log))
        process.stdin.write("set %s=5\nadvance 8s\n" % value)
        process.stdin.close()
        out, status = finish(process, process.pid)
        with open(log) as lines:
            failed = [line.split()[1] for line in lines if line.startswith("end ") and " act=fail " in line]
        told = [line for line in out.splitlines() if line.startswith("Storage")]
        check(failed == [call], name + ": the %s failed once (%s)" % (call, failed), out)
        check(status == 0 and not errors(out) and len(told) == 1 and "cannot be written" in told[0],
              name + ": one line that the area cannot be written, none that a copy is damaged, status 0",
              out + "\nstatus %s" % status)
        start = run([host, "--data", data, "--get", value])[1]
        check("%s = 5 d" % value in start and "damaged" not in start, name + ": the next start reads the change",
              start)

    # (what fails, its number among area 1's writes and flushes, the call, the errno)
    rows = [("the first write of the save: nothing of its first copy reached the file", 1, "pwrite64", "ENOSPC"),
            ("the flush of its first copy, whose writes reached the file", 3, "fdatasync", "EIO"),
            ("the first write of its second copy, after the first copy's flush", 4, "pwrite64", "ENOSPC")]
    with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
        for done in [pool.submit(case, *row) for row in rows]:
            done.result()


def storage_calls(log):
    """The writes and flushes of the storage areas that held_calls.cpp's LOG shows begun: (all of
    them, the flushes)."""
    if not os.path.exists(log):
        return 0, 0
    with open(log) as lines:
        begun = [line.split()[1] for line in lines if line.startswith("begin ")]
    return len(begun), sum(1 for call in begun if call in ("fsync", "fdatasync"))


def areas_logged(calls, log, delay_ms=None):
    """The environment of a host whose writes and flushes of its storage areas are logged (and
    take DELAY_MS each)."""
    return failing(calls, "writes,syncs", path="storage/area-", delay_ms=delay_ms, log=log)


def section_calls(host, work, calls):
    def a_set(data, env):
        return run([host, "--data", data, "--set", "%s=23" % VALUE], env=env)

    def a_console_change(data, env):
        process = console([host], data, env=env)
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.close()
        out, status = finish(process, process.pid)
        return status, out

    # (what, how the change is made, the most storage calls, the most flushes or None)
    rows = [("a --set on a data directory in use", a_set, 40, 8),
            ("a console change and its stop", a_console_change, 30, None)]
    for number, (what, change, most, most_flushes) in enumerate(rows):
        data = copied(host, work, "calls%d" % number)
        log = data + ".log"
        status, out = change(data, areas_logged(calls, log))
        check(status == 0 and not errors(out), what + ": status 0, no Error: line", out + "\nstatus %s" % status)
        total, flushes = storage_calls(log)
        check(0 < total <= most, what + ": %d storage calls, at most %d" % (total, most), out)
        if most_flushes is not None:
            check(0 < flushes <= most_flushes, what + ": %d flushes, at most %d" % (flushes, most_flushes), out)
        raw, start = stored(host, data)
        check(raw == "230" and "damaged" not in start, what + ": the next start reads the change", start)


def section_slow_calls(host, work, calls):
    slow_ms, bound = 1000, 30
    data = copied(host, work, "slow_calls")
    log = data + ".log"
    process = console([host], data, env=areas_logged(calls, log, slow_ms))
    lines = []
    process.stdin.write("set %s=23\n" % VALUE)
    process.stdin.flush()
    echoed = read_until(process, VALUE + " = 23", lines)
    # The change is made: its save and the stop's from here. The input stays open.
    began = time.monotonic()
    process.send_signal(signal.SIGINT)
    out, status = finish(process, process.pid)
    took = time.monotonic() - began
    out = "".join(lines) + out
    what = "a console change and its Ctrl-C on a disk whose storage calls take %d ms each" % slow_ms
    check(echoed and status == 130 and "The settings are saved." in out and not errors(out),
          what + ": saved, status 130", out + "\nstatus %s" % status)
    check(took <= bound, what + ": ended %.1f s after the change (%d storage calls), within %d s"
          % (took, storage_calls(log)[0], bound), out)
    raw, start = stored(host, data)
    check(raw == "230" and "damaged" not in start, what + ": the next start reads the change", start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-sync", required=True)
    parser.add_argument("--held-calls", required=True)
    parser.add_argument("section", choices=["paused", "stuck_once", "stuck_again", "faults", "order", "stalled",
                                            "verdicts", "once", "signals", "calls", "slow_calls"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    host = os.path.abspath(args.host)
    library, calls = os.path.abspath(args.held_sync), os.path.abspath(args.held_calls)
    sections = {"paused": lambda: section_paused(host, args.work, library, calls),
                "stuck_once": lambda: section_stuck(host, args.work, calls, 1),
                "stuck_again": lambda: section_stuck(host, args.work, calls, 2),
                "faults": lambda: section_faults(host, args.work, calls),
                "order": lambda: section_order(host, args.work),
                "stalled": lambda: section_stalled(host, args.work, library),
                "verdicts": lambda: section_verdicts(host, args.work, library, calls),
                "once": lambda: section_once(host, args.work, calls),
                "signals": lambda: section_signals(host, args.work, library),
                "calls": lambda: section_calls(host, args.work, calls),
                "slow_calls": lambda: section_slow_calls(host, args.work, calls)}
    sections[args.section]()
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
