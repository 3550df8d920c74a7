#!/usr/bin/env python3
"""A call into the file system that the disk does not answer ends the host at its storage limit,
in every phase, whatever file it is on, with one Error: line that names the call and the file and
says what the next start finds; and the next start finds that. Each row holds one call of a host
(a preloaded library keeps it in the call while a file exists, as a share whose server went away
would) and checks:

  - the host ended while that call was still held: it waited for nothing the call holds;
  - one Error: line, on standard error (on standard output where standard error is the file
    held), with the call, the file and what is lost, each file by its role and in one spelling;
  - the status: 1, or the signal's when a signal asked for the stop, or 4 where a standard
    stream's file alone is held;
  - the next start: the settings as the line says, the file the line names left or missing.

The rows: the start's flush, write, opens and locks of the storage areas and the making of their
folder (a --get, a --set and a console's start), and its look at the card's folder; the stop's look at the areas, the
clock's offset, the inputs' file, the card's save (its write and rename) and the card's mount; the
picture (--png) at the stop, and the console's png; the export's flush and rename; a first signal
and a second one during a held call. The words: a file whose temporary file took its name is new,
not missing (its close held); a temporary file whose open is held is not left; the card's save
names the settings file it becomes; a temporary file another process left is named by its path;
a --data with ".." spells each path one way; a --set whose start a signal cuts says that nothing
was changed. The standard streams as files: standard output and error written into, and a
script as standard input read from. They run side by
side, each on a copy of one data directory prepared for the run, with a short limit. A row may
start on the data directory another row left (CHAINS): a console reads the value first, and its
start is that row's next start; a command line's next start is a --get of its own before it (a
line tells its reads once it went through, and one that only reads keeps nothing).

  host_held_test.py --host RUN_HOST --work DIR --held-calls LIBRARY [chains|rows]

The chains and the rows that follow no other are two groups, a test each (side by side); without a
group both run.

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

import prepared as prepared_kinds
import tree_prepared
from host_tool_test import FAILURES, check

# Wall-clock limits only bound a test that hangs.
HANG = 120
LIMIT = 1
VALUE = "Heizung_Heizkreis3_TSommerNacht"
OLD, NEW = "140", "230"
# What the next start reads is what the line says of the change made before the held call.
VERDICT = "verdict"
VERDICTS = [("the change made in this run is not saved", (OLD,)),
            ("the change may or may not be on the disk", (OLD, NEW)),
            ("no setting is lost", (NEW,))]


# Chains of rows: each row after the first starts on the data directory the row before it left. A
# row that may leave the change on the disk ends its chain (the next row's own checks begin from the
# old value), and no row follows one that left a file its own checks count or miss (the inputs'
# file, the card's, the clock's offset). The change not begun on the disk follows no row: a start
# after a host that ended at the limit may write the areas anew, and a change made while they are
# written may be on the disk (as its line then says).
CHAINS = [
    ["start-flush", "stop-look", "clock-flush", "export-rename"],
    ["start-write", "inputs-flush", "card-write", "export-flush"],
    ["start-open", "inputs-rename", "card-rename"],
    ["start-lock", "png-rename", "second-signal", "set-save"],
    ["start-signal", "card-mount"],
]


def run(host, data, *args):
    result = subprocess.run([host, "--data", data] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, text=True, timeout=HANG)
    return result.returncode, result.stdout, result.stderr


def read(out):
    """The value a start printed first (its raw number), or None."""
    found = re.search(re.escape(VALUE) + r" = .*\[raw (\d+)\]", out)
    return found.group(1) if found else None


def stored(host, data):
    """The value as the next start reads it (its raw number), and that start's output."""
    _, out, err = run(host, data, "--get", VALUE)
    return read(out), out + err


class Row:
    """One held call: what to run, what to hold, what the line must say, what the next start finds."""

    def __init__(self, name, calls, path, says, status, console=None, command=None, signals=0, stored=OLD,
                 left=(), missing=(), hold_at_signal=False, limit=LIMIT, fresh=False, marker=None,
                 then=(), signal_first=False, extra=(), never=(), present=(), clean=(), planted=(), poll=None,
                 dots=False, cut=False, stdout=False, stderr=False, script=None):
        self.name, self.calls, self.path, self.says, self.status = name, calls, path, says, status
        self.console, self.command, self.signals, self.stored = console, command, signals, stored
        self.left, self.missing, self.hold_at_signal, self.limit = left, missing, hold_at_signal, limit
        self.fresh, self.marker, self.signal_first, self.extra = fresh, marker, signal_first, list(extra)
        # With a marker: the calls are held from the marker's line on, and these console lines sent then.
        self.then = then
        # Words the line must not hold; files that must be there; names of which no temporary file is left.
        self.never, self.present, self.clean = never, present, clean
        # Files put into the data directory before the start (a temporary file another process left).
        self.planted = planted
        # A console command (and the start of its answer's last line) asked again until the marker shows.
        self.poll = poll
        # The data directory given with "..": the line spells each path one way, without it.
        self.dots = dots
        # The stop cuts the start short: its line is the signal's, not the limit's.
        self.cut = cut
        # Standard output, or standard error, sent to a file (stdout.txt, stderr.txt in the output
        # folder); a script file (its lines) as standard input.
        self.stdout, self.stderr, self.script = stdout, stderr, script


def rows():
    area0, area1 = "storage/area-0.bin", "storage/area-1.bin"
    unchanged = "Nothing was changed."
    kept = "no setting is lost"
    maybe = "the change may or may not be on the disk, and the next start reads the last settings saved whole"
    not_saved = "the change made in this run is not saved"
    return [
        # A --set's start keeps its writes until the line went through: their flushes come once the
        # change was made, before its save.
        Row("start-flush", "fdatasync", "storage/area-", ["a flush of storage area", not_saved], 1,
            command=["--set", VALUE + "=23"]),
        # A line that only reads writes nothing: what a start that runs on held is let out after its step.
        Row("start-write", "pwrite64", area0, ["a write to storage area 0", kept], 1, console=[]),
        Row("start-open", "opens", area1, ["an open of storage area 1", unchanged], 1,
            command=["--set", VALUE + "=23"]),
        Row("start-lock", "fcntl", area1, ["a lock of storage area 1", kept], 1, command=["--get", VALUE]),
        # A new data directory's first start (a read of value commands makes nothing there).
        Row("start-folder", "mkdirs", "/storage", ["the making of the storage areas' folder", kept], 1,
            console=[], fresh=True, stored=None),
        # A first signal during a held call at the start: the call's limit ends the host, as the signal does.
        Row("start-signal", "fdatasync", "storage/area-", ["a flush of storage area", kept], 143,
            console=[], signals=1),
        # A --set's own save held: it may or may not be on the disk.
        Row("set-save", "fdatasync", area1, ["a flush of storage area 1", maybe], 1,
            command=["--set", VALUE + "=23"], stored=(OLD, NEW)),
        # The stop's look at the areas, held from the signal on.
        Row("stop-look", "stats", "storage/area-", ["a look at storage area", kept], 143, console=[],
            signals=1, hold_at_signal=True),
        # The clock's offset, written as the controller sets its clock: its own file, never the areas'.
        Row("clock-flush", "fsync", "clock-offset", ["a flush of the new content of the clock's offset",
                                                     "the clock's offset", "may be missing or old", "is left", kept], 143,
            console=["set Systemzeit=11:00"], signals=1, missing=["clock-offset"], left=[".clock-offset."]),
        Row("inputs-flush", "fsync", "inputs", ["a flush of the new content of the inputs' file", "may be missing or old",
                                                 "is left", kept], 1,
            console=["input S1 45C"], missing=["inputs"], left=[".inputs."]),
        # A change not begun on the disk (the controller's time held: its save is not due yet): not
        # saved, whatever writes of the start were under way when it was made.
        Row("inputs-after-change", "fsync", "inputs", ["a flush of the new content of the inputs' file", not_saved], 1,
            console=["set %s=23" % VALUE, "input S1 45C"], extra=["--speed", "0"], missing=["inputs"], limit=3),
        Row("inputs-rename", "renames", "inputs", ["a rename of the new content of the inputs' file", kept], 1,
            console=["input S1 45C"], missing=["inputs"], left=[".inputs."]),
        # The card's save: its file written, then renamed to its name; never told as the storage's.
        # Once the card is listed, the save's temporary file names the settings file it becomes.
        Row("card-write", "pwrite64", "/card/", ["a write to the memory card's file TK4/SETTINGS.TMP",
                                                 "the card's file TK4/TK400000.SET is not written",
                                                 "and TK4/SETTINGS.TMP is left", kept],
            1, console=[], poll=("card", "Settings files"), marker="the next save writes TK400000.SET",
            then=["card save"], never=["may be missing or old"], present=["card/TK4/SETTINGS.TMP"],
            missing=["card/TK4/TK400000.SET"]),
        Row("card-rename", "renames", "/card/", ["a rename of the memory card's file TK4/SETTINGS.TMP",
                                                 "the card's file TK4/TK400000.SET may be missing or old",
                                                 "and TK4/SETTINGS.TMP is left", kept], 1, console=["card save"]),
        # The card's mount held right after a change: not saved when the mount holds the controller
        # before its save began (as it mostly does); the next start agrees with the line. Held from
        # the change on: a busy start lists a card's folder that is there before the change.
        Row("card-mount", "closes", "/card", ["the memory card's folder"], 1,
            console=["set %s=23" % VALUE], marker=VALUE + " = 23", then=["card pull", "card insert"],
            stored=VERDICT),
        # The picture at the stop, written once the settings are saved.
        Row("png-rename", "renames", "p.png", ["a rename of the new content of the picture", "may be missing or old",
                                              "is left", kept], 143, console=[], signals=1,
            signal_first=True, left=[".p.png."], missing=["p.png"]),
        # The export: its flush, and its rename with a change made before it (saved at the end).
        Row("export-flush", "fsync", "x.set", ["a flush of the new content of the export", "is left", kept], 1,
            command=["--export", "@/x.set"], left=[".x.set."], missing=["x.set"]),
        # The controller saves the change by itself a few seconds after it was made: where the held
        # call outlasts that, the line says the save is under way, or done; the next start agrees.
        Row("export-rename", "renames", "x.set", ["a rename of the new content of the export", "is left"],
            1, command=["--set", VALUE + "=23", "--export", "@/x.set"], left=[".x.set."], missing=["x.set"],
            stored=VERDICT),
        # A file whose temporary file took its name holds its new content: its close held after the rename.
        Row("inputs-close", "closes", "/inputs", ["a close of the inputs' file (", "/inputs)",
                                                  "the inputs' file holds its new content", kept], 1,
            console=["input S1 45C"], never=["may be missing or old", "is left", "new content of"],
            present=["inputs"], clean=[".inputs."]),
        Row("export-close", "closes", "-out/x.set", ["a close of the export ", "x.set holds its new content", kept],
            1, command=["--export", "@/x.set"], never=["may be missing or old", "is left"], present=["x.set"],
            clean=[".x.set."]),
        # The open of the temporary file held: none was made, none is said to be left.
        Row("inputs-open", "opens", ".inputs.", ["an open of the new content of the inputs' file",
                                                 "may be missing or old", kept], 1,
            console=["input S1 45C"], never=["is left"], missing=["inputs"], clean=[".inputs."]),
        # A temporary file another process left is no file of this host's: named by its path.
        Row("foreign-temporary", "stats", ".inputs.0-deadbeef.tmp", ["a look at /", "/.inputs.0-deadbeef.tmp has",
                                                                    kept], 1,
            console=["input S1 45C"], never=["new content", "inputs' file"], planted=[".inputs.0-deadbeef.tmp"]),
        # A --data given with "..": one spelling of the data directory in the line.
        Row("inputs-dots", "fsync", ".inputs.", ["a flush of the new content of the inputs' file", "is left", kept], 1,
            console=["input S1 45C"], never=["/../", "/./"], dots=True, missing=["inputs"], left=[".inputs."]),
        # Each file by its role: the start's look at the card's folder, the console's picture.
        Row("card-look", "stats", "/card", ["a look at the memory card's folder (", kept], 1,
            command=["--get", VALUE]),
        Row("png-look", "stats", "-out/x.png", ["a look at the picture ", "x.png has not", kept], 1,
            console=["png @/x.png"], missing=["x.png"]),
        # A signal while a --set's start is held (the data directory's lock on its areas): nothing was set.
        Row("set-start-signal", "opens", area1, ["Error: stopped at the start, during an open of storage area 1 (",
                                                 unchanged], 143,
            command=["--set", VALUE + "=23"], signals=1, limit=60, cut=True),
        # The standard streams sent to files whose calls are held: told on the other stream, status 4.
        Row("stdout-command", "writes", "-out/stdout.txt", ["a write to standard output (", "/stdout.txt)",
                                                            "what the host printed to standard output from then on is"
                                                            " lost", kept], 4,
            command=["--get", VALUE], stdout=True),
        Row("stdout-console", "writes", "-out/stdout.txt", ["a write to standard output (", kept], 4, console=[],
            stdout=True),
        Row("stderr-refusal", "writes", "-out/stderr.txt", ["a write to standard error (", unchanged], 4,
            command=["--set", VALUE + "=999"], stderr=True),
        Row("script", "reads", "-out/script.txt", ["a read of standard input (", "/script.txt)",
                                                   "the lines of standard input from there on are not run", kept], 4,
            script=["input S1 45C", "get " + VALUE], missing=["inputs"]),
        # A second signal during a held call ends the host at once and says what may be lost.
        Row("second-signal", "fsync", "inputs", ["Error: stopped again during a flush of the new content of the"
                                                  " inputs' file", "may be missing or old"], 1,
            console=["input S1 45C"], signals=2, limit=60, missing=["inputs"]),
    ]


def held_env(library, row, hold, log):
    return dict(os.environ, LD_PRELOAD=library, HELD_CALLS=row.calls, HELD_PATH=row.path, HELD_HOLD=hold,
                HELD_LOG=log, HELD_EXE="/java")


def await_begin(log, deadline):
    """Waits until the held call began (its line in the log); False when it did not by the deadline."""
    while time.monotonic() < deadline:
        if os.path.exists(log):
            with open(log) as lines:
                if any(line.startswith("begin ") for line in lines):
                    return True
        time.sleep(0.02)
    return False


def still_held(log):
    """Whether a call the library held had not returned."""
    if not os.path.exists(log):
        return False
    with open(log) as lines:
        text = lines.read().split("\n")
    begun = [line.split()[-1] for line in text if line.startswith("begin ")]
    ended = {line.split()[-1] for line in text if line.startswith("end ")}
    return any(number not in ended for number in begun)


def one(host, library, prepared, work, number, row, data=None, leader=None, followed=False):
    """Runs the row on a copy of the prepared data directory, or on DATA that the row before it left
    (LEADER: what that row's next start must read, and that row's name); a row FOLLOWED by another
    leaves its next start to that one. Returns the data directory, the seconds the row's host took
    and what this row's next start must read."""
    # A name no held path matches ("inputs", "/card").
    base = os.path.join(work, "row%02d" % number)
    out_dir = base + "-out"
    shutil.rmtree(out_dir, ignore_errors=True)
    if data is None:
        data = base
        shutil.rmtree(data, ignore_errors=True)
        if not row.fresh:
            shutil.copytree(prepared, data, symlinks=True)
    for name in row.planted:
        open(os.path.join(data, name), "w").close()
    os.makedirs(out_dir)
    # The data directory as given: through the output folder and back where the row spells it so.
    given = os.path.join(out_dir, "..", os.path.basename(data)) if row.dots else data
    hold, log = base + ".hold", base + ".log"
    for path in (hold, log):
        if os.path.exists(path):
            os.remove(path)
    if not row.hold_at_signal and row.marker is None:
        open(hold, "w").close()
    limit = ["--storage-limit", str(row.limit)]
    extra = ["--png", os.path.join(out_dir, "p.png")] if "p.png" in row.path else []
    deadline = time.monotonic() + HANG
    console = row.console
    # "@/NAME" is a file in the row's output folder.
    placed = lambda text: text.replace("@/", out_dir + "/")
    leader_read = None
    if row.command is not None:
        args = [placed(a) for a in row.command]
        if leader is not None:
            # A line tells its reads only once it went through, which the row's held call may keep
            # it from: the leader's next start is a line of its own, which only reads and so keeps
            # nothing there for this row's start.
            leader_read = stored(host, data)
        command = [host, "--data", given] + limit + args
        stdin = subprocess.DEVNULL
    else:
        if leader is not None:
            console = ["get " + VALUE] + console
        command = [host, "--headless", "--no-frames", "--data", given] + limit + extra + row.extra
        stdin = subprocess.PIPE
    if console is not None:
        console = [placed(line) for line in console]
    if row.script is not None:
        script = os.path.join(out_dir, "script.txt")
        with open(script, "w") as lines:
            lines.write("".join(line + "\n" for line in row.script))
        stdin = open(script)
        console = None
    files = {k: open(os.path.join(out_dir, "std%s.txt" % k), "w") if wanted else subprocess.PIPE
             for k, wanted in (("out", row.stdout), ("err", row.stderr))}
    began = time.monotonic()
    process = subprocess.Popen(command, stdin=stdin, stdout=files["out"], stderr=files["err"], text=True,
                               env=held_env(library, row, hold, log))
    for opened in [stdin] + list(files.values()):
        if hasattr(opened, "close"):
            opened.close()  # the host holds its own
    streams = {"out": [], "err": []}
    readers = [threading.Thread(target=lambda s=s, k=k: streams[k].extend(s), daemon=True)
               for s, k in ((process.stdout, "out"), (process.stderr, "err")) if s is not None]
    for reader in readers:
        reader.start()
    if console is not None:
        for line in console:
            process.stdin.write(line + "\n")
        process.stdin.flush()
    if leader is not None and leader_read is None:
        # The value as this start read it, before the row's case goes on.
        while (time.monotonic() < deadline and process.poll() is None
               and not any(line.startswith(VALUE + " = ") for line in streams["out"])):
            time.sleep(0.02)
    if row.marker is not None:
        asked = 0
        while (time.monotonic() < deadline and process.poll() is None
               and not any(row.marker in line for line in streams["out"])):
            if row.poll is not None and sum(line.startswith(row.poll[1]) for line in list(streams["out"])) >= asked:
                # Its answer came, without the marker: asked again a little later in the controller's time.
                process.stdin.write(("sleep 100ms\n" if asked else "") + row.poll[0] + "\n")
                process.stdin.flush()
                asked += 1
            time.sleep(0.02)
        open(hold, "w").close()
        try:
            for line in row.then:
                process.stdin.write(line + "\n")
            process.stdin.flush()
        except OSError:
            pass  # The host ended before: its checks tell.
    if row.signals:
        if row.hold_at_signal or row.signal_first:
            # Every call ran as it does; from the signal on, the disk answers no more.
            while time.monotonic() < deadline and not any("The controller runs" in line for line in streams["out"]):
                time.sleep(0.02)
            if row.hold_at_signal:
                open(hold, "w").close()
        else:
            await_begin(log, deadline)
        process.send_signal(signal.SIGTERM)
        if row.signals == 2:
            # Asked again on purpose once the stop says what it waits on (copies of one request
            # that come at once count as one).
            while (time.monotonic() < deadline and process.poll() is None
                   and not any(line.startswith("The stop waits for ") for line in streams["out"])):
                time.sleep(0.02)
            process.send_signal(signal.SIGTERM)
    try:
        status = process.wait(timeout=HANG)
    except subprocess.TimeoutExpired:
        process.kill()
        status = "(did not end)"
    seconds = time.monotonic() - began
    for reader in readers:
        reader.join(timeout=HANG)
    if process.stdin:
        try:
            process.stdin.close()
        except OSError:
            pass
    held_still = os.path.exists(hold) and still_held(log)
    if os.path.exists(hold):
        os.remove(hold)
    out, err = "".join(streams["out"]), "".join(streams["err"])
    text = out + err + "\nstatus %s after %.1f s" % (status, seconds)
    told = [line for line in (out + err).splitlines() if line.startswith("Error:")]
    line = told[0] if told else ""
    check(held_still, row.name + ": the host ended while its held call was still in it", text)
    if row.signals == 2:
        waits = [line for line in out.splitlines() if line.startswith("The stop waits for ")]
        check(len(waits) == 1 and row.says[0].split(" during ")[-1] in waits[0],
              row.name + ": the stop said once which call it waits on", text)
    # Where standard error is the file held, the line goes to standard output.
    other = out if row.stderr else err
    check(len(told) == 1 and told[0] in other and all(words in told[0] for words in row.says)
          and not any(words in told[0] for words in row.never)
          and (row.signals == 2 or row.cut or "has not returned for %d s" % row.limit in told[0]),
          row.name + ": one Error: line on standard %s that says " % ("output" if row.stderr else "error")
          + "; ".join(row.says) + "".join(", not " + words for words in row.never), text)
    # A second signal once the stop said what it waits on cuts the stop short: status 1, whatever
    # it cut.
    expected = row.status
    check(status == expected, row.name + ": status %s" % expected, text)
    if leader is not None:
        expected, what = leader
        raw, start = leader_read if leader_read is not None else (read(out), text)
        check(raw in expected, what + " (%s's start)" % row.name, start)
    following = None
    if row.stored == VERDICT:
        told_verdict = [values for words, values in VERDICTS if words in line]
        check(len(told_verdict) == 1, row.name + ": the line says what became of the change", text)
        expected = told_verdict[0] if told_verdict else ()
        following = expected, row.name + ": the next start reads what the line says (%s)" % " or ".join(expected)
    elif row.stored is not None:
        expected = row.stored if isinstance(row.stored, tuple) else (row.stored,)
        following = expected, row.name + ": the next start reads %s" % " or ".join(expected)
    if following is not None and not followed:
        raw, start = stored(host, data)
        check(raw in following[0], following[1], start)
    folders = (data, out_dir)
    for name in row.left:
        left = [os.path.join(folder, entry) for folder in folders for entry in os.listdir(folder)
                if entry.startswith(name) and entry.endswith(".tmp")]
        check(len(left) == 1 and left[0] in line, row.name + ": the temporary file left is the one the line names",
              text + "\nleft: %s" % left)
    for name in row.missing:
        check(not any(os.path.exists(os.path.join(folder, name)) for folder in folders),
              row.name + ": %s is not there, as the line says" % name, text)
    for name in row.present:
        check(any(os.path.exists(os.path.join(folder, name)) for folder in folders),
              row.name + ": %s is there, as the line says" % name, text)
    for name in row.clean:
        left = [entry for folder in folders for entry in os.listdir(folder)
                if entry.startswith(name) and entry.endswith(".tmp")]
        check(not left, row.name + ": no temporary file of %s is left, as the line says" % name,
              text + "\nleft: %s" % left)
    return data, seconds, following


def chain(host, library, prepared, work, table, names):
    """The rows NAMES, each after the first on the data directory the one before it left: the
    seconds each took, by name."""
    seconds, data, leader = {}, None, None
    for place, name in enumerate(names):
        number = [n for n, r in enumerate(table) if r.name == name][0]
        data, seconds[name], leader = one(host, library, prepared, work, number, table[number], data, leader,
                                          place + 1 < len(names))
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-calls", required=True)
    parser.add_argument("group", nargs="?", choices=["chains", "rows"])
    args = parser.parse_args()
    host, work, library = os.path.abspath(args.host), os.path.abspath(args.work), os.path.abspath(args.held_calls)
    os.makedirs(work, exist_ok=True)
    # One data directory set up once for the tests of the run, copied for each chain: a row's start
    # is no first start.
    try:
        prepared = tree_prepared.source(host, work, prepared_kinds.KINDS["fresh"])
    except RuntimeError as error:
        sys.exit("FAILED %s" % error)
    table = rows()
    chained = {name for names in CHAINS for name in names}
    groups = {"chains": CHAINS, "rows": [[row.name] for row in table if row.name not in chained]}
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        futures = [pool.submit(chain, host, library, prepared, work, table, names)
                   for group in groups if args.group in (None, group) for names in groups[group]]
        for future in futures:
            for name, seconds in future.result().items():
                print("       %s: %.1f s" % (name, seconds))
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        sys.exit(1)
    print("all passed")


if __name__ == "__main__":
    main()
