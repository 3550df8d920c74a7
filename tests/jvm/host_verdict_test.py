#!/usr/bin/env python3
"""What the host's last line says of the settings is what the next start finds, whoever made the
change: one table of each source of a change (the keys in the start-up wizard, the console's set, a
peer on the remote procedure server, a peer on the device bus, a card's settings loaded, a --set and
an --import on the command line) against each call the disk then holds (a write to storage area 1,
the clock's offset, a write to the memory card's file). Each row makes its change (Language from
Deutsch to English), then holds the call (a preloaded library keeps it in the call while a file
exists), and lets the host end at its storage limit with one Error: line; the next start must read
what that line says: not saved (Deutsch), may or may not be on the disk (either), no setting lost
(English).

Where the storage areas answer, a held clock's offset keeps no change from its save: those rows
must say that no setting is lost; a command line's time set is written beside the clock's offset
until the line went through, so there the held flush ends the line before it did ("Nothing was
changed."), and the next start reads the settings as they were. The card's calls are the controller's own, made on its thread:
while one is held the controller runs nothing else, its save neither, and the line says so.

A command line that changes settings holds its storage writes in memory until its commands went
through (an export to a pipe that is read late): when they are let out, the first write to area 1
fails. Then a re-save the disk holds may or may not have put the change there (the line says so);
the same line whose re-save the disk takes writes the block again and saves it. A new data
directory where no one changed anything loses no setting, whatever call the disk holds; a --set
before an --import whose read is held changed nothing, as the --import alone. These rows are the
group "lines".

The rows are grouped by the call held, a test each (they run side by side); a group's rows all at
once, as they mostly wait out their limits:

  host_verdict_test.py --host RUN_HOST --work DIR --held-calls LIBRARY GROUP
  host_verdict_test.py --groups      # the groups' names, one a line

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tool_runs  # noqa: E402 - of tests/tools, which puts tools/ on the path
import buspeer  # noqa: E402
import rpcpeer  # noqa: E402
import prepared  # noqa: E402
from host_held_test import await_begin, still_held  # noqa: E402
from host_tool_test import FAILURES, check  # noqa: E402

# Wall-clock limits only bound a test that hangs.
HANG = 120
VALUE, VALUE_ID = "Language", 70
OLD, NEW = "0", "1"
VERDICTS = [("the change made in this run is not saved", (OLD,)),
            ("the change may or may not be on the disk", (OLD, NEW)),
            ("no setting is lost", (NEW,)),
            # A command line held before it went through (its time set's offset written beside the file).
            ("Nothing was changed.", (OLD,))]

# What the disk holds, once the change is made: (the held library's calls, a part of the path, the
# storage limit, what the console then does to make that call, the verdict it must give or None
# for any that the next start agrees with).
HOLDS = {
    "area 1": ("pwrite64", "storage/area-1.bin", 2, [], None),
    # The settings' save does not wait for the clock: it is done well within the limit.
    "the clock's offset": ("fsync", "clock-offset", 8, ["set Systemzeit=12:30"], "no setting is lost"),
    "the card": ("pwrite64", "/card/", 2, ["card save"], None),
}


# The groups' names of the held calls (the tests' names end with them).
GROUP_NAMES = {"area 1": "area", "the clock's offset": "clock", "the card": "card"}


def group_of(hold):
    return GROUP_NAMES.get(hold) or re.sub(r"[^a-z0-9]+", "_", hold.lower()).strip("_")


# The rows of a command line's held writes, a new data directory and a held import: a group of
# their own.
LINES = "lines"


def group_of_row(row):
    return LINES if row[0] in (held_line_row, new_directory_row, import_held_row) else group_of(row[2])


def groups():
    return sorted({group_of(hold) for hold in HOLDS} | {LINES})


def env_of(library, calls, path, hold, log):
    return dict(os.environ, LD_PRELOAD=library, HELD_CALLS=calls, HELD_PATH=path, HELD_HOLD=hold, HELD_LOG=log,
                HELD_EXE="/java")


def row_files(work, number):
    """The row's base path, and its hold and log files (gone)."""
    base = os.path.join(work, "row%02d" % number)
    holdfile, log = base + ".hold", base + ".log"
    for stale in (holdfile, log):
        if os.path.exists(stale):
            os.remove(stale)
    return base, holdfile, log


class Console:
    """A headless host whose lines are read as they come."""

    def __init__(self, command, env):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=env)
        self.lines = []
        self.reader = threading.Thread(target=lambda: self.lines.extend(self.process.stdout), daemon=True)
        self.reader.start()

    def send(self, *lines):
        try:
            self.process.stdin.write("".join(line + "\n" for line in lines))
            self.process.stdin.flush()
        except OSError:
            pass  # ended: its checks tell

    def until(self, pattern, deadline):
        """Waits for a line that matches; its match, or None once the host ended or the time is up."""
        while time.monotonic() < deadline:
            for line in list(self.lines):
                found = re.search(pattern, line)
                if found:
                    return found
            if self.process.poll() is not None and not self.reader.is_alive():
                return None
            time.sleep(0.02)
        return None

    def end(self):
        """Closes the input (the stop); the status and the output once the host ended."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            status = self.process.wait(timeout=HANG)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = "(did not end)"
        self.reader.join(HANG)
        return status, "".join(self.lines)


def made(console, deadline):
    console.send("wait until %s = English within 30s" % VALUE, "echo changed")
    return console.until(r"^changed$", deadline) is not None


def by_wizard(console, ports, files, deadline):
    # A first start shows the wizard's language page once the start-up screen is over.
    console.send("advance 15s", "tap down", "tap ok")
    return made(console, deadline)


def by_console(console, ports, files, deadline):
    console.send("set %s=English" % VALUE)
    return made(console, deadline)


def by_rpc(console, ports, files, deadline):
    status, out, err = tool_runs.main(rpcpeer, ["--port", str(ports[4]), "code", "9843", "--", "set",
                                                str(VALUE_ID), NEW])
    return status == 0 and made(console, deadline)


def by_bus(console, ports, files, deadline):
    status, out, err = tool_runs.main(buspeer, ["write", str(VALUE_ID), NEW, "--port", str(ports[0])])
    return status == 0 and made(console, deadline)


def by_card(console, ports, files, deadline):
    console.send("card load " + files["card file"])
    return made(console, deadline)


CONSOLE_SOURCES = {
    "the keys in the start-up wizard": by_wizard,
    "the console's set": by_console,
    "a peer on the remote procedure server": by_rpc,
    "a peer on the device bus": by_bus,
    "a card's settings loaded": by_card,
}


def console_row(host, library, work, number, source, hold, files):
    what = "%s, then %s held" % (source, hold)
    calls, path, limit, then, verdict = HOLDS[hold]
    base, holdfile, log = row_files(work, number)
    if source == "the keys in the start-up wizard":
        data = base
        shutil.rmtree(data, ignore_errors=True)
    else:
        data = prepared.copy(host, work, "row%02d" % number)
    if source == "a card's settings loaded":
        os.makedirs(os.path.join(data, "card", "TK4"), exist_ok=True)
        shutil.copy(files["card source"], os.path.join(data, "card", "TK4", files["card file"]))
    deadline = time.monotonic() + HANG
    console = Console([host, "--headless", "--no-frames", "--ascii", "--data", data, "--storage-limit", str(limit),
                       "--rpc", "--uart", "4=0", "--rpc-allow", "values", "--uart", "0=0"],
                      env_of(library, calls, path, holdfile, log))
    console.until(r"^The controller runs", deadline)
    ports = {int(found.group(1)): int(found.group(2)) for found in
             (re.match(r"Serial port (\d): 127\.0\.0\.1:(\d+)", line) for line in list(console.lines)) if found}
    changed = len(ports) == 2 and CONSOLE_SOURCES[source](console, ports, files, deadline)
    check(changed, what + ": the change is made", "".join(console.lines))
    # From now on the disk answers that call no more.
    open(holdfile, "w").close()
    console.send(*then)
    if then:
        check(await_begin(log, deadline), what + ": the call is held", "".join(console.lines))
    status, out = console.end()
    judge(host, data, what, status, out, limit, verdict, log, holdfile)


def command_row(host, library, work, number, source, hold, files):
    what = "%s, then %s held" % (source, hold)
    calls, path, limit, _, verdict = HOLDS[hold]
    _, holdfile, log = row_files(work, number)
    data = prepared.copy(host, work, "row%02d" % number)
    change = ["--set", VALUE + "=English"] if source == "--set" else ["--import", files["export"]]
    # The start writes nothing to area 1 and no clock's offset: held from the start, the first such
    # call is the command line's.
    open(holdfile, "w").close()
    clock = ["--set", "Systemzeit=12:30"] if hold == "the clock's offset" else []
    result = subprocess.run([host, "--data", data, "--storage-limit", str(limit)] + change + clock,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=HANG, env=env_of(library, calls, path, holdfile, log))
    # A command line saves its change before it ends: the clock's wait holds that, not the save.
    judge(host, data, what, result.returncode, result.stdout, limit, None, log, holdfile)


def judge(host, data, what, status, out, limit, verdict, log, holdfile, kept=(NEW,)):
    held_still = still_held(log)
    if os.path.exists(holdfile):
        os.remove(holdfile)
    told = [line for line in out.splitlines() if line.startswith("Error:")]
    said = [words for words, _ in VERDICTS if told and words in told[-1]]
    if not held_still and not told and status == 0:
        # The change was saved before the call was held, by the command that made it (a card's
        # load says "saved" once its settings are in storage): the stop had nothing to wait on.
        check(verdict is None and "saved" in out, what + ": saved by the command that made it", out)
        expected = (NEW,)
    else:
        check(held_still and len(told) == 1 and "has not returned for %d s" % limit in told[0] and len(said) == 1,
              what + ": the host ends at the limit, in one Error: line that says what became of the change",
              out + "\nstatus %s" % status)
        if verdict is not None:
            check(said == [verdict], what + ": the line says " + verdict, out)
        if len(said) != 1:
            return
        # No setting lost: the change, or the settings as they were where no one made one.
        expected = kept if said[0] == "no setting is lost" else dict(VERDICTS)[said[0]]
    start = subprocess.run([host, "--data", data, "--get", VALUE], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=HANG).stdout
    found = re.search(re.escape(VALUE) + r" = .*\[raw (\d+)\]", start)
    check(found is not None and found.group(1) in expected,
          what + ": the next start reads what the line says (%s)" % " or ".join(expected), out + "\nnext start:\n" + start)


def held_line_row(host, library, work, number, source, resave, files):
    """A --set whose held writes are let out once an export to a pipe is read, 8 s later: the first
    write to area 1 fails (EIO). RESAVE "held": the disk holds every later write of area 1, and the
    line at the limit must say that the change may or may not be on the disk; "taken": the
    controller writes the block again, and the line saves the change."""
    what = "a held command line whose writes fail when let out, then a re-save the disk " + resave
    _, holdfile, log = row_files(work, number)
    data = prepared.copy(host, work, "row%02d" % number)
    pipe = os.path.join(work, "row%02d.pipe" % number)
    if os.path.exists(pipe):
        os.remove(pipe)
    os.mkfifo(pipe)
    # The first write to area 1 fails; with the re-save held, every later one is held from then on.
    env = dict(env_of(library, "pwrite64", "storage/area-1", holdfile, log), HELD_ERRNO="EIO", HELD_ERRNO_COUNT="1")
    if resave == "taken":
        env["HELD_COUNT"] = "1"
    else:
        open(holdfile, "w").close()
    host_process = subprocess.Popen([host, "--data", data, "--storage-limit", "5", "--set", VALUE + "=English",
                                     "--export", pipe], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True, env=env)
    output = []
    reader = threading.Thread(target=lambda: output.extend(host_process.stdout), daemon=True)
    reader.start()

    def read_late():
        # Late enough for the controller's save of the change (4 s after it) to be held in memory;
        # earlier, the line's own save takes it, and the line still says what became of it.
        time.sleep(8)
        with open(pipe, "rb") as exported:
            exported.read()
    threading.Thread(target=read_late, daemon=True).start()
    try:
        status = host_process.wait(timeout=HANG)
    except subprocess.TimeoutExpired:
        host_process.kill()
        status = "(did not end)"
    reader.join(HANG)
    out = "".join(output)
    written = []
    if os.path.exists(log):
        with open(log) as lines:
            written = [line.split()[-1] for line in lines if line.startswith("end ")]
    check(written[:1] == ["1"] and "cannot be written" in out, what + ": the first write to area 1 fails", out)
    if resave == "held":
        judge(host, data, what, status, out, 5, "the change may or may not be on the disk", log, holdfile)
        return
    check(status == 0 and "The settings are saved." in out and len(written) > 1,
          what + ": the block is written again and saved", out + "\nstatus %s" % status)
    judge(host, data, what, status, out, 5, None, log, holdfile)


def new_directory_row(host, library, work, number, source, hold, files):
    """A new data directory whose controller only ran 2 s: no one changed a setting, and the line at
    the limit of a flush the disk holds says that none is lost."""
    what = "a new data directory with no change, then a flush of area 1 held"
    base, holdfile, log = row_files(work, number)
    shutil.rmtree(base, ignore_errors=True)
    open(holdfile, "w").close()
    deadline = time.monotonic() + HANG
    console = Console([host, "--headless", "--no-frames", "--speed", "0", "--data", base, "--storage-limit", "3"],
                      env_of(library, "fdatasync", "storage/area-1", holdfile, log))
    console.send("advance 2s", "echo advanced")
    check(console.until(r"^advanced$", deadline) is not None, what + ": the time advanced", "".join(console.lines))
    status, out = console.end()
    judge(host, base, what, status, out, 3, "no setting is lost", log, holdfile, kept=(OLD,))


def import_held_row(host, library, work, number, source, hold, files):
    """An --import whose read the disk holds, alone or after a --set: nothing of the line was
    changed, and the line says so in the refusal rule's words."""
    what = "%s whose read is held" % source
    _, holdfile, log = row_files(work, number)
    data = prepared.copy(host, work, "row%02d" % number)
    change = ["--set", VALUE + "=English"] if source.startswith("--set") else []
    open(holdfile, "w").close()
    result = subprocess.run([host, "--data", data, "--storage-limit", "3"] + change + ["--import", files["export"]],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=HANG, env=env_of(library, "reads", os.path.basename(files["export"]), holdfile,
                                                     log))
    held_still = still_held(log)
    os.remove(holdfile)
    told = [line for line in result.stdout.splitlines() if line.startswith("Error:")]
    check(held_still and result.returncode == 1 and len(told) == 1 and "has not returned for 3 s" in told[0]
          and told[0].endswith("Nothing was changed."), what + ": the line says that nothing was changed",
          result.stdout + "\nstatus %s" % result.returncode)
    start = subprocess.run([host, "--data", data, "--get", VALUE], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=HANG).stdout
    check(re.search(re.escape(VALUE) + r" = .*\[raw %s\]" % OLD, start) is not None,
          what + ": the next start reads the settings as they were", start)


def files_of(host, work):
    """A settings file with Language English on the card, and one exported: made once."""
    source = prepared.copy(host, work, "source", "english")
    export = os.path.join(work, "english.set")
    if os.path.exists(export):
        os.remove(export)
    # Held time: the card's command runs the controller's time as far as the save needs.
    saving = subprocess.run([host, "--data", source, "--headless", "--no-frames", "--speed", "0"], input="card save\n",
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=HANG)
    exporting = subprocess.run([host, "--data", source, "--export", export], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=HANG)
    saved = re.search(r"Settings saved to (TK4\d+\.SET)", saving.stdout)
    if saved is None or not os.path.exists(export):
        sys.exit("FAILED the settings files for the card's load and the import:\n" + saving.stdout
                 + exporting.stdout)
    return {"card file": saved.group(1), "card source": os.path.join(source, "card", "TK4", saved.group(1)),
            "export": export}


class Later:
    """The files of files_of as they are asked for, once they are made."""

    def __init__(self, future):
        self.future = future

    def __getitem__(self, name):
        return self.future.result()[name]


def main():
    if sys.argv[1:] == ["--groups"]:
        print("\n".join(groups()))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-calls", required=True)
    parser.add_argument("group", choices=groups())
    args = parser.parse_args()
    host, work, library = os.path.abspath(args.host), os.path.abspath(args.work), os.path.abspath(args.held_calls)
    os.makedirs(work, exist_ok=True)
    rows = [(console_row, source, hold) for source in CONSOLE_SOURCES for hold in HOLDS]
    # A command line plays no card.
    rows += [(command_row, source, hold) for source in ("--set", "--import") for hold in HOLDS if hold != "the card"]
    rows += [(held_line_row, "--set", resave) for resave in ("held", "taken")]
    rows += [(new_directory_row, None, None)]
    rows += [(import_held_row, source, None) for source in ("--import", "--set, then an --import")]
    # The rows keep their numbers (their files' names) in every group.
    rows = [(number, row) for number, row in enumerate(rows) if group_of_row(row) == args.group]
    with concurrent.futures.ThreadPoolExecutor(len(rows) + 1) as pool:
        # Made beside the rows: only a card's load and an import wait for them.
        files = Later(pool.submit(files_of, host, work))
        for done in [pool.submit(kind, host, library, work, number, source, hold, files)
                     for number, (kind, source, hold) in rows]:
            done.result()
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        sys.exit(1)
    print("all passed")


if __name__ == "__main__":
    main()
