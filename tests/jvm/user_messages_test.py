#!/usr/bin/env python3
"""What a user reads when something is refused or wrong, as one table of cases:
the host's command line, its headless console and both peers of tools/, each
case with its exit status and the line it must print (and what it must not).

The host starts few times: the command-line cases run side by side; one
headless session (on settings made with another article) takes the console's
cases and, on its serial ports, the peers' cases, and ends by a peer's reset;
the printed frames are counted in the console of the line ends, whose time is held;
the peers' runs are forks of one Python process (toolruns.py), not an
interpreter's start each; a case whose subject is not a first start begins on
a copy of a data directory set up once (prepared.py).
Everything is paced by the host's output (the console's echo marks) and by the
processes' ends, never by the clock.

  user_messages_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import errno
import fcntl
import os
import queue
import re
import socket
import stat
import subprocess
import sys
import threading

import prepared
import prestart
import toolruns
from host_tool_test import arguments, check, fresh, report, run

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
# A safety net only: every wait below ends on a line or an exit long before.
LIMIT = 300

DATE_RANGE = "Systemdatum takes 01.01.2001 .. 01.01.2052"
PRESETS = "1 .. 9, 21 .. 22"


def judge(what, status, text, expected_status, says, never=()):
    """One case: its status, a line that holds `says` (one Error: line when it failed), nothing of `never`."""
    lines = text.splitlines()
    errors = [line for line in lines if line.startswith("Error:")]
    # A help text wraps by the terminal's width: its words are looked for, not its line breaks.
    ok = status == expected_status and (any(says in line for line in lines) if expected_status
                                        else " ".join(says.split()) in " ".join(text.split()))
    ok = ok and not any(word in text for word in never + ("Traceback", "Exception"))
    if expected_status != 0:
        ok = ok and len(errors) == 1 and says in errors[0] and "usage:" not in text
    check(ok, f"{what}: status {expected_status}, says {says!r} (status {status})", text)


def full_device(work):
    """A device of our own that takes no byte (as /dev/full does: "no space left"), or None where
    no device can be made. A host that replaced it by a file harms nothing of the machine's."""
    path = os.path.join(work, "full")
    try:
        if os.path.lexists(path):
            os.remove(path)
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 7))
        with open(path, "wb", buffering=0) as f:
            f.write(b"x")
    except OSError as e:
        if e.errno == errno.ENOSPC:
            return path
    print("skip   the cases of a full device: none can be made here")
    return None


# ---- The command line: (arguments, status, what it says, what it must not say)

def short_file(work):
    """A text file of 6 bytes."""
    path = os.path.join(work, "short.set")
    with open(path, "w") as f:
        f.write("hello\n")
    return path


def command_line_cases(work, busy_port, free_port, full):
    proc_file = "/proc/x.set"
    # A device that is full: the reason in words of a sentence, never an exception's name.
    on_full = [
        (["--export", full], 4, f"Error: --export {full}: cannot write {full}: no space left on the device", ("io (",)),
        # The picture at the stop: its failure is the last line, and the status says it.
        (["--headless", "--no-frames", "--png", full], 4,
         f"Error: --png {full}: cannot write {full}: no space left on the device", ()),
    ] if full else []
    return on_full + [
        (["--get"], 2, "Error: --get needs a value's name or id, as in --get Language", ("ARG",)),
        (["--set", "Systemdatum=01.01.1999"], 3, "01.01.1999 for Systemdatum: below its minimum; " + DATE_RANGE,
         ("cannot read",)),
        (["--set", "Systemdatum=31.12.2099"], 3, "31.12.2099 for Systemdatum: above its maximum; " + DATE_RANGE,
         ("cannot read",)),
        (["--set", "SystemdatumUndZeit=1"], 3,
         "SystemdatumUndZeit cannot be set: it is computed by the controller from other values", ("and cannot be set",)),
        (["--import", work], 4, f"cannot read {work}: it is a folder, not a file", ("io (",)),
        # Shorter than one settings buffer: cut, not of another kind.
        (["--import", short_file(work)], 3, "not a settings file: it is too short (6 bytes; a settings file is made"
         " of settings buffers of 512 bytes)", ("damaged", "another kind")),
        (["--export", proc_file], 4, f"cannot write {proc_file}: ", ("no such file",)),
        # The preset numbers of this article, as the controller checks them.
        (["--set", "Solar_SystemId=1-1-1"], 3, f"the plant is chosen by Schema (its presets {PRESETS})",
         ("1 to 11",)),
        (["--uart-port", str(free_port), "--uart", f"1={free_port}"], 2,
         f"TCP port {free_port} is given to serial ports 0 and 1", ()),
        (["--headless", "--uart", f"0={busy_port}"], 1,
         f"Error: serial port 0 cannot be opened: TCP port {busy_port} is in use by another program",
         ("not listening", "The controller runs")),
        (["--help"], 0, "presets there are depends on the article: --list Schema lists them", ("1 to 11",)),
        # A second name is no unknown option; an option's help is that option's, not the whole help.
        (["--get", "Language", "Bedienercode"], 2,
         "Error: --get Language Bedienercode: --get takes one name; give --get again", ("unknown option",)),
        (["--set", "--help"], 0, "--set VALUE=X set a value as the controller's menu does: X as --get shows it",
         ("needs a value", "Exit status", "--get VALUE")),
        (["--list", "-h"], 0, "--list [PATTERN] list value names, ids, types and ranges", ("Exit status", "--set")),
        (["--headless", "--help"], 0, "--headless print each new display frame in the terminal",
         ("Exit status", "--no-frames")),
        (["--partial", "--help"], 0, "--partial with --import: load what a cut or joined file holds",
         ("Exit status", "goes with")),
        (["--sett", "Language=English"], 2, "Error: unknown option --sett; did you mean --set?", ("--get",)),
        (["--set-raw", "Language:1=1"], 2, "Language is a single value, not a byte block that is written a word at a"
         " time; name it without \":1\"", ("has no words",)),
        (["--headless", "--rpc-allow", "all"], 2, "Error: --rpc-allow goes with --rpc: without it no remote procedure"
         " server is open", ()),
    ]


def run_command_line(host, refusals, work, case, number):
    args, status, says, never = case
    # A wrong command line and the help end before the controller starts; the others start it on a
    # data directory set up before.
    before = status == 2 or "--help" in args or "-h" in args
    data = fresh(work, "line%d" % number) if before else prepared.copy(host, work, "line%d" % number)
    got, out, err, _ = run(refusals if before else host, ["--data", data] + args, stdin="", timeout=LIMIT)
    judge("run.sh " + " ".join(args), got, out + err, status, says, never)
    # The help mends a wrong command line only: after a failure at run time the error is the last line.
    hint = "See run.sh --help." in (out + err).splitlines()
    check(hint == (status == 2), "run.sh %s: %s" % (" ".join(args), "the error points to --help" if status == 2
                                                     else "no line points to --help"), out + err)


# ---- One session: the console's cases, then the peers' on its serial ports

class Session:
    """A headless host whose output is read as it comes: a command's lines end at its echo mark."""

    def __init__(self, host, args):
        self.process = subprocess.Popen([host] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        self.log = []
        self.marks = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def until(self, test):
        """The lines up to the first one that passes the test (not included)."""
        got = []
        while True:
            line = self.lines.get(timeout=LIMIT)
            if line is None:
                raise RuntimeError("the host ended; its output:\n" + "\n".join(self.log[-60:]))
            self.log.append(line)
            if test(line):
                return got, line
            got.append(line)

    def command(self, text):
        self.marks += 1
        mark = "@@mark %d" % self.marks
        self.process.stdin.write(text + "\necho " + mark + "\n")
        self.process.stdin.flush()
        return self.until(lambda line: line == mark)[0]

    def end(self):
        """The rest of the output and the exit status."""
        rest = []
        while True:
            line = self.lines.get(timeout=LIMIT)
            if line is None:
                break
            rest.append(line)
        self.log.extend(rest)
        return self.process.wait(timeout=LIMIT), rest


def frames(lines):
    return sum(1 for line in lines if line.startswith("Display "))


def reading_columns(lines):
    """The columns the input table's readings start at ("reads ...", "(second signal ..." or, before
    the controller's first read, "not read yet")."""
    rows = [line for line in lines if re.match(r"(S\d+|Ga\d(\.2)?|IMP)  ", line)]
    return {re.search(r" (reads |\(|not read yet)", line).start() + 1 for line in rows}, len(rows)


def console_cases(session, work, full):
    png = os.path.join(work, "display.png")
    # (command, status of the line: 0 or the status it fails with, what it says)
    cases = [
        ("get", 2, "Error: get: name the values to read, for example get Language Systemdatum"),
        ("png", 2, "Error: png: name the file, for example png display.png"),
        ("png " + png, 0, "Display written to " + png),
        # A # within a word is the name's; one that begins a word begins a comment.
        (f"png {work}/d#e.png", 0, f"Display written to {work}/d#e.png"),
        (f"png {work}/shown.png # the picture", 0, f"Display written to {work}/shown.png"),
        ("frames sideways", 2, "Error: frames sideways: frames takes on or off"),
        ("wait", 2, "Error: wait: write it as wait until CONDITION [within TIME]"),
        # A mistyped command word or subcommand gets the nearest ones, as options and value names do.
        ("card lod X", 2, "Error: card lod X: unknown card command \"lod\" (card [insert|pull|protect|unprotect|full"
         "|room|save|load NAME]); did you mean card load?"),
        ("card Insert", 2, "; did you mean card insert?"),
        ("gett Language", 2, "Error: gett Language: unknown command \"gett\" ('help' lists them); did you mean get?"),
        ("frames of", 2, "frames takes on or off (frames off prints no frames); did you mean frames off, frames on?"),
        ("wait untl relay R1 on", 2, "write it as wait until CONDITION [within TIME]; did you mean wait until?")]
    if full:
        cases.append(("png " + full, 4, f"Error: png {full}: cannot write {full}: no space left on the device"))
    for command, failed, says in cases:
        got = session.command(command)
        judge("console: " + command, failed, "\n".join(got), failed, says)
    check(os.path.getsize(png) > 0, "png FILE writes the picture")
    check(sorted(name for name in os.listdir(work) if name.endswith("png") or name == "d")
          == ["d#e.png", "display.png", "shown.png"], "png writes the files named, no other",
          " ".join(sorted(os.listdir(work))))

    got = session.command("input")
    names = [line.split()[0] for line in got if line[:1] in "SGI"]
    check(names[-5:] == ["Ga1", "Ga1.2", "Ga2", "Ga2.2", "IMP"], "console: input lists Ga1 before Ga2", "\n".join(got))
    # With --ascii the ohm sign is "Ohm": the readings start at one column on every line all the same,
    # also beside the widest value an input takes (1 MOhm, "1000000.0 Ohm").
    widest = session.command("input S3 1000000\ninput")
    session.command("input S3 0")
    for table, what in ((got, ""), (widest, ", 1 MOhm too")):
        columns, rows = reading_columns(table)
        check(len(columns) == 1 and rows == 15, "console: the input table's columns line up in ASCII" + what,
              "\n".join(table))


# The tools' runs, each a fork of one Python process (toolruns.py).
TOOL_RUNS = toolruns.ToolRuns()


def tool(*args):
    """(status, output) of a tool of tools/ with its arguments."""
    return TOOL_RUNS.run([os.path.join(TOOLS, args[0])] + list(args[1:]), timeout=LIMIT)


def peer_cases(bus, rpc):
    bus_port, rpc_port = ["--port", str(bus)], ["--port", str(rpc)]
    status, text = tool("rpcpeer.py", "--help")
    example = re.search(r"for example: (code \d+ -- set \d+ \d+)", text)
    check(example is not None, "rpcpeer.py --help gives an example of commands in a row", text)
    # (tool and arguments, status, what it says, what it must not say). These ask the host nothing
    # that another tool's question could answer: they run side by side.
    side_by_side = [
        # A value is its id or its name: a word that starts as a number is a mistyped id.
        (["buspeer.py", "write", "7O", "1"] + bus_port, 2, "Error: write: ID: '7O' is not a whole number",
         ("_int", "no value named")),
        (["buspeer.py", "--help"], 0, "request   send any parameter command", ()),
        (["buspeer.py", "remote", "--help"], 0, "--seconds SECONDS  how long to send (default 10)", ()),
        (["buspeer.py", "remote", "--help"], 0, "--kind {1,21}      the block kind", ()),
        (["rpcpeer.py", "--timeout", "0", "get", "70"] + rpc_port, 2,
         "Error: --timeout: a time of more than 0 seconds, not 0", ("cannot reach",)),
        (["rpcpeer.py", "get", "70", "x"] + rpc_port, 2, "Error: get is written get ID", ()),
        (["rpcpeer.py", "reset", "--help"], 0, "with PARAMETER (0 unless given)", ()),
    ]
    # These go one after another: the bus tools share an address whose answers both would hear, and
    # the server keeps one user level for all its peers. Each waits for its answer as long as the
    # test may take, not the tool's own 5 or 10 s, which a loaded machine may outlast.
    bus_waits, rpc_waits = bus_port + ["--seconds", str(LIMIT)], rpc_port + ["--timeout", str(LIMIT)]
    in_order = [
        (["buspeer.py", "write", "70", "99"] + bus_waits, 3, "Error: write 70 99: refused: the controller keeps 0", ()),
        (["buspeer.py", "write", "70", "0"] + bus_waits, 0, "cmd 0100 id 0046 value 00000000 (0)", ()),
        # A reset at user level 1 is refused, and said so.
        (["rpcpeer.py"] + rpc_waits + ["code", "9843", "--", "reset"], 3, "Error: method 16: error -1012", ()),
        # Method 14 reaches the position after the block: the areas take block writes anywhere.
        (["rpcpeer.py"] + rpc_waits + ["code", "9051", "--", "call", "14", "0", "5"], 0, "[6]", ()),
    ]
    if example:
        in_order.append((["rpcpeer.py"] + rpc_waits + example.group(1).split(), 0, "[]", ()))

    def one(case):
        args, expected, says, never = case
        status, text = tool(*args)
        judge(" ".join(args), status, text, expected, says, never)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(one, side_by_side))
    for case in in_order:
        one(case)


def endless_console_input(host, work):
    """A console fed an endless stream without a line's end (/dev/zero): refused at its first
    4096 characters in one Error: line, and the host stops as at the end of its input, saying
    that the input never ends."""
    data = prepared.copy(host, work, "endless")
    with open("/dev/zero", "rb") as zero:
        result = subprocess.run([host, "--data", data, "--headless", "--no-frames"], stdin=zero, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=LIMIT)
    judge("run.sh --headless < /dev/zero", result.returncode, result.stdout, 2,
          "Error: the input holds a line of more than 4096 characters, which is no command; the commands end there")
    check(result.stdout.rstrip().endswith("Stopped."), "and the host stops as at the end of its input", result.stdout)
    told = [line for line in result.stdout.splitlines() if " the input " in line and not line.startswith("Error:")]
    check(told == ["The rest of the input was not read: it is /dev/zero, which never ends; the host stops."],
          "the stop tells an input that never ends as such, and counts no lines of it", result.stdout)


def unrun_console_lines(host, work, busy_port):
    """The console's lines not run: the stop counts them and names the first one that changes
    something, which a mistyped command (a card command or a button the console does not know, a
    set without its value) is not; a start that is refused ran no line and stops no host, and is
    told by its Error: line alone, whatever the input holds."""
    data = prepared.copy(host, work, "unrun-typed")
    got, out, err, _ = run(host, ["--data", data, "--headless", "--no-frames"],
                           stdin="quit\ncard lod x\ntap dwn\nset Language\ncard load x\n", timeout=LIMIT)
    told = [line for line in (out + err).splitlines() if " not run" in line]
    check(got == 0 and told == ["4 lines of the input were not run (the first change: card load x): the host stops."],
          "console: the lines after quit counted, the mistyped ones named as no change (status %d)" % got, out + err)
    held = prepared.copy(host, work, "unrun-held")
    lock = os.open(os.path.join(held, "lock"), os.O_RDWR | os.O_CREAT, 0o644)
    try:
        # Held as another host holds it.
        fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        # (what refuses the start, its data directory, its arguments)
        for says, data, args in (
                ("Error: another host uses the data directory " + held, held, []),
                ("Error: serial port 0 cannot be opened: TCP port %d is in use by another program" % busy_port,
                 prepared.copy(host, work, "unrun-port"), ["--uart", "0=%d" % busy_port])):
            got, out, err, _ = run(host, ["--data", data, "--headless", "--no-frames"] + args,
                                   stdin="get Language\necho a\n", timeout=LIMIT)
            judge("a console whose start is refused (%s)" % says, got, out + err, 1, says,
                  ("of the input were not run", "The controller runs", "Stopped."))
    finally:
        os.close(lock)


def input_cases(host, refusals, work, number):
    """--input's value is checked before anything starts, by the kind the input is read as: a
    mistyped one is a wrong command line, one outside the input's range refused; the data
    directory stays as it was. Only a temperature's curve is the running controller's: refused
    then with no input set, its error the last line. The console's input command tells the two
    apart alike."""
    # (arguments, status, what it says, checked before the start)
    cases = [
        (["--input", "S1=abc"], 2, "Error: --input S1=abc: S1 takes ohms (1077.9) or a temperature (20.5C), not abc",
         True),
        (["--input", "S11=5"], 2, "Error: --input S11=5: no input S11; the inputs are S1 to S10", True),
        (["--input", "IMP=45C"], 2, "Error: --input IMP=45C: IMP takes on or off, not 45C", True),
        (["--input", "Ga1=20C"], 2, "Error: --input Ga1=20C: Ga1 takes volts (2.5V), not 20C", True),
        (["--input", "S1=45C", "--input", "Ga1=15V"], 3, "Error: --input Ga1=15V: Ga1 takes 0 to 10 V, not 15V", True),
        (["--input", "S2=30C", "--input", "S1=5000C"], 3,
         "lies outside the curve of the sensor of S1; no input was set", False),
    ]
    for n, (args, status, says, first) in enumerate(cases):
        if first:
            data = fresh(work, "input%d-%d" % (number, n))
            got, out, err, _ = refusals.run(["--data", data, "--headless", "--no-frames"] + args,
                                            agree=check if n == 0 else None)
        else:
            data = prepared.copy(host, work, "input%d-%d" % (number, n))
            got, out, err, _ = run(host, ["--data", data, "--headless", "--no-frames"] + args, stdin="", timeout=LIMIT)
        what = "run.sh " + " ".join(args)
        judge(what, got, out + err, status, says, ("Stopped.",))
        check(("See run.sh --help." in err.splitlines()) == (status == 2), what + ": the hint to --help only for a"
              " wrong command line", out + err)
        left = sorted(os.listdir(data))
        check(left == [] if first else "inputs" not in left, what + ": " + ("nothing started, the data directory"
              " untouched" if first else "no input set, none kept"), " ".join(left))
    # The console's input command as --input: (command, status, what it says).
    for command, status, says in (
            ("input S1 abc", 2, "Error: input S1 abc: S1 takes ohms (1077.9) or a temperature (20.5C), not abc"),
            ("input Ga1 15V", 3, "Error: input Ga1 15V: Ga1 takes 0 to 10 V, not 15V")):
        data = prepared.copy(host, work, "input%d-console" % number)
        got, out, err, _ = run(host, ["--data", data, "--headless", "--no-frames"], stdin=command + "\n", timeout=LIMIT)
        judge("console: " + command, got, out + err, status, says)


def line_ends(host, work):
    """A program that ends its commands with CR, LF or CRLF and writes nothing more before the
    answer: each ending ends the line at once. The bound is against a hang: the answer of a line
    left waiting for the next byte never comes. Then, in the same console, the input table without
    --ascii: the ohm sign is one column, the widest values line up too. Then which frames the
    console prints: the console's time is held (--speed 0), so that the controller draws only
    within the commands and no frame falls between two commands' marks. (At the PC's pace the
    start-up screen drawn between the marks of 'frames on' and 'advance' is printed by the print
    thread, rightly, among the lines of the advance.)"""
    data = prepared.copy(host, work, "line-ends")
    process = subprocess.Popen([host, "--data", data, "--headless", "--no-frames", "--speed", "0"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    lines = queue.Queue()

    def read():
        for line in process.stdout:
            lines.put(line.decode("utf-8", "replace").rstrip("\n"))
        lines.put(None)

    def answer(prefix, seconds=LIMIT):
        while True:
            try:
                line = lines.get(timeout=seconds)
            except queue.Empty:
                return None
            if line is None or line.startswith(prefix):
                return line

    marks = []

    def command(text):
        """The lines of the commands up to the echo of a mark after them."""
        marks.append("@@mark %d" % len(marks))
        process.stdin.write((text + "\necho " + marks[-1] + "\n").encode())
        process.stdin.flush()
        got = []
        while (line := lines.get(timeout=LIMIT)) not in (None, marks[-1]):
            got.append(line)
        return got

    threading.Thread(target=read, daemon=True).start()
    try:
        check(answer("The controller runs") is not None, "the console starts")
        for name, ending in (("CR", b"\r"), ("CRLF", b"\r\n"), ("LF", b"\n"), ("CR", b"\r")):
            process.stdin.write(b"get Language" + ending)
            process.stdin.flush()
            # A minute for an answer of milliseconds: a line left waiting for its next byte gets none.
            got = answer("Language = ", 60)
            check(got is not None and "[raw 0]" in got, "console: get Language ended by %s answers with nothing more"
                  " written (%r)" % (name, got))
        table = command("input S3 1000000\ninput Ga1 10V\ninput")
        # Started with --no-frames: none printed; 'frames on' prints the one shown; advance prints
        # only its last (the clock's minute changes three times); 'frames off' prints none, also while
        # a key lights the display that has gone dark by then; 'frame' one.
        shown = command("frames on")
        ahead = command("advance 3m")
        quiet = command("frames off\ntap down\nadvance 1m")
        asked = command("frame")
        check(frames(shown) == 1 and frames(ahead) == 1 and frames(quiet) == 0 and frames(asked) == 1,
              f"console: frames on prints the frame, advance its last one, frames off none, frame one "
              f"({frames(shown)}, {frames(ahead)}, {frames(quiet)}, {frames(asked)})",
              "\n".join(shown + ahead + quiet + asked))
        process.stdin.close()
        status = process.wait(timeout=LIMIT)
        rest = []
        while (line := lines.get(timeout=LIMIT)) is not None:
            rest.append(line)
        check(status == 0 and not any(line.startswith("Error:") for line in rest),
              "console: the end of the input after them ends the host without an error (status %d)" % status,
              "\n".join(rest))
        columns, rows = reading_columns(table)
        text = "\n".join(table)
        check(status == 0 and len(columns) == 1 and rows == 15 and "S3     1000000.0 \u03a9 " in text
              and not any(line.startswith("Error:") for line in table),
              "console: the input table's columns line up with the ohm sign, 1 M\u03a9 and 10 V too", text)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def session_cases(host, work, full):
    data = fresh(work, "session")
    # Settings made with another article: they hold its preset 11, which the default article lacks.
    status, out, err, _ = run(host, ["--data", data, "--article", "10386250", "--list", "Schema", "--set",
                                     "Schema=11", "--set", "InbetriebnahmeAbgeschlossen=Ja"], timeout=LIMIT)
    judge("--article 10386250 --list Schema", status, out + err, 0, "presets of article 10386250: 1 .. 11, 21 .. 22")
    # A data directory set up before it kept its article: a run without --article runs the default.
    os.remove(os.path.join(data, "article"))
    session = Session(host, ["--headless", "--ascii", "--no-frames", "--data", data, "--rpc", "--rpc-allow",
                             "values,uart,reset,storage", "--uart", "0=0", "--uart", "4=0"])
    try:
        start, _ = session.until(lambda line: line.startswith("The controller runs"))
        text = "\n".join(start)
        check(f"Schema: the settings hold preset 11, which this article (10386247) does not offer (its presets are "
              f"{PRESETS})" in text, "the start tells of a preset this article does not offer", text)
        check(frames(start) == 0, "--no-frames: no frame at the start", text)
        ports = dict(re.findall(r"^Serial port (\d): 127\.0\.0\.1:(\d+)$", text, re.M))
        # A monitor of the bus, told at the end that the host closed the line before its time was over.
        # It listens from here on: the controller's answers to the bus cases below are on the line
        # within the session (its own bus cycle would send only after seconds).
        monitor = subprocess.Popen([sys.executable, os.path.join(TOOLS, "buspeer.py"), "monitor", "--port", ports["0"],
                                    "--seconds", str(LIMIT)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        heard = queue.Queue()

        def listen():
            # The first packet of the controller's (its address on the default article) the monitor shows.
            for line in monitor.stdout:
                if " <- 3511 " in line:
                    heard.put(line)
                    break
            heard.put("")
        threading.Thread(target=listen, daemon=True).start()
        console_cases(session, work, full)
        peer_cases(int(ports["0"]), int(ports["4"]))
        heard = heard.get(timeout=LIMIT)
        # The last case ends the host: a reset the server takes ends the line, and the tool says so.
        status, text = tool("rpcpeer.py", "--port", ports["4"], "--timeout", str(LIMIT), "code", "9051", "--", "reset",
                            "7")
        judge("rpcpeer.py reset at level 3", status, text, 0, "the host ended the line to restart")
        _, said = monitor.communicate(timeout=LIMIT)
        judge("buspeer.py monitor while the host ends", monitor.returncode, said, 1,
              f"Error: monitor: the host closed the serial port on 127.0.0.1:{ports['0']} before the {LIMIT} s were"
              " over")
        check(heard != "", "the monitor heard the controller on the line before", heard)
        ended, rest = session.end()
        check(ended == 75 and any("asked for a reset" in line for line in rest),
              f"the host restarts for the reset (status {ended})", "\n".join(rest))
    finally:
        if session.process.poll() is None:
            session.process.kill()
            session.process.wait()


def main():
    host, work, _ = arguments()
    with socket.socket() as busy, socket.socket() as probe:
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        probe.bind(("127.0.0.1", 0))
        free = probe.getsockname()[1]
        full = full_device(work)
        cases = command_line_cases(work, busy.getsockname()[1], free, full)
        refusals = prestart.Refusals(host)
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            # The longest row first: the input's cases start hosts one after another.
            done = [pool.submit(input_cases, host, refusals, work, len(cases)),
                    pool.submit(line_ends, host, work), pool.submit(endless_console_input, host, work),
                    pool.submit(unrun_console_lines, host, work, busy.getsockname()[1])]
            done += [pool.submit(run_command_line, host, refusals, work, case, n) for n, case in enumerate(cases)]
            session_cases(host, work, full)
            for future in done:
                future.result()
    TOOL_RUNS.close()
    report()


if __name__ == "__main__":
    main()
