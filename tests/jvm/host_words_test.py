#!/usr/bin/env python3
"""What the host says and does with the names and lines a user gives it, each
section a test of its own:

  links    a name with ".." after a symbolic link names what the system finds
           there: the file written is the one `cat` reads, and the data
           directory's own file reached so is refused
  locale   under a C locale a name beyond ASCII is escaped byte by byte in the
           messages (caf\\xc3\\xa9.png), never shown as another name, on the
           command line and in the console; the controller's words are spelled
  lines    a console line whose bytes that are not UTF-8 lie in its comment
           runs; one with such bytes in its command is not run, and says so
  refused  a refused --set ends with "Nothing was changed.", whether or not a
           setting before it was written and taken back; a table of refusals on
           new and used data directories: the files are as they were (names,
           sizes, contents, modes; the card's daily log that the run's
           controller wrote is gone too), and the command the refusal points
           to then goes through; so too for a host's start that fails once its
           controller runs (a serial port's TCP port taken, the remote procedure
           server's, an input beyond its sensor's curve), its error line as it
           was; a file of another's in the folder the run made for its log
           keeps that folder, whose line names that file alone
  article  --help says what a data directory set up before it kept its
           article runs, and the run does so
  given    under a C locale and with --ascii, what the user gave is shown
           escaped in every refusal that quotes it (files, the part of a path
           after a link, where a link leads, value names and values, patterns,
           options, console arguments), and the tools' and --rpc's refusals of
           what they cannot take
  said     the host's words: "not an id", the clock's note once a command
           line, a card file named as it is on the card

A case whose subject is not a first start begins on a copy of a data directory set up once
(prepared.py).

  host_words_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import os
import socket
import subprocess
import threading
import time

import prepared
import prestart
import toolruns
import tree_prepared
from host_tool_test import check, fresh, run, run_section, tree


def run_bytes(host, args, stdin=b"", env=None, cwd=None):
    """Runs the host with bytes in and out; (status, stdout, stderr) as text with escapes."""
    result = subprocess.run([host] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=300, env=env, cwd=cwd)
    return (result.returncode, result.stdout.decode("utf-8", "backslashreplace"),
            result.stderr.decode("utf-8", "backslashreplace"))


def section_links(host, work):
    data = prepared.copy(host, work, "D")
    folder = fresh(work, "W")
    # L leads to a folder in the data directory, and L/.. to the data directory.
    os.makedirs(os.path.join(data, "sub"))
    os.symlink(os.path.join(data, "sub"), os.path.join(folder, "L"))
    status, out, err = run_bytes(host, ["--data", data, "--export", "L/../x.set"], cwd=folder)
    check(status == 0 and os.path.isfile(os.path.join(data, "x.set"))
          and not os.path.exists(os.path.join(folder, "x.set")),
          "--export L/../x.set writes D/x.set, the file `cat L/../x.set` reads (status %d)" % status, out + err)
    with open(os.path.join(data, "article"), "rb") as handle:
        article = handle.read()
    status, out, err = run_bytes(host, ["--data", data, "--export", "L/../article"], cwd=folder)
    check(status == 4 and "the host keeps its own file there" in err and not os.path.exists(
        os.path.join(folder, "article")), "--export L/../article is refused as the data directory's own file"
          " (status %d)" % status, out + err)
    with open(os.path.join(data, "article"), "rb") as handle:
        check(handle.read() == article, "the article file stays as it was")


def section_locale(host, work):
    data = prepared.copy(host, work, "data")
    folder = fresh(work, "names")
    env = dict(os.environ, LANG="C")
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    status, out, err = run_bytes(host, ["--data", data, "--export", "caf\u00e9.set"], env=env, cwd=folder)
    check(status == 0 and os.path.isfile(os.path.join(folder, "caf\u00e9.set")), "--export caf\u00e9.set writes"
          " caf\u00e9.set under a C locale (status %d)" % status, out + err)
    check("caf\\xc3\\xa9.set" in out and "caf?.set" not in out and "cafe.set" not in out,
          "its message names it caf\\xc3\\xa9.set", out + err)
    status, out, err = run_bytes(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"],
                                 stdin="png caf\u00e9.png\nscreen\n".encode(), env=env, cwd=folder)
    # The name, then what the picture holds (at --speed 0 nothing is drawn yet).
    written = [line.split(" (")[0] for line in out.splitlines() if line.startswith("Display written to")]
    check(status == 0 and written == ["Display written to " + os.path.join(folder, "caf\\xc3\\xa9.png")]
          and os.path.isfile(os.path.join(folder, "caf\u00e9.png"))
          and not os.path.exists(os.path.join(folder, "cafe.png")),
          "console: png caf\u00e9.png writes caf\u00e9.png and says caf\\xc3\\xa9.png", out + err)
    check(all(ord(c) < 0x80 for c in out), "the console's output is ASCII", out)
    status, out, err = run_bytes(host, ["--data", data, "--export", "/nowhere/caf\u00e9.set"], env=env, cwd=folder)
    check(status == 4 and "caf\\xc3\\xa9.set" in err and all(ord(c) < 0x80 for c in err),
          "an error names the file escaped too (status %d)" % status, err)


def section_lines(host, work):
    data = prepared.copy(host, work, "data")
    # One console, each line's output up to the mark after it; the console ends with the status of
    # its first failed line.
    status, out, err = run_bytes(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"],
                                 stdin=b"get Language # \xfcber\necho @@mark\nget Lang\xfcage\necho after\n")
    first, _, second = out.partition("@@mark\n")
    check(status == 2 and "Language = " in first and "Error" not in first,
          "get Language # \\xfcber runs: the comment is cut before the check (status %d)" % status, out + err)
    errors = [line for line in out.splitlines() if line.startswith("Error:")]
    check(status == 2 and len(errors) == 1 and errors[0].startswith("Error: get Lang\\xfcage: ")
          and errors[0] in second and "not UTF-8" in errors[0] and "was not run" in errors[0]
          and "which the console takes" not in errors[0] and "after" in second,
          "a command with such bytes is not run, and says so (status %d)" % status, out + err)


NAME = "Heizung_Heizkreis3_TSommerNacht"


def damaged(host, data):
    """A used data directory whose settings block 2 is damaged in its second copy: a start mends it."""
    with open(os.path.join(data, "storage", "area-1.bin"), "r+b") as handle:
        handle.seek(786432 + 64)
        byte = handle.read(1)
        handle.seek(786432 + 64)
        handle.write(bytes([byte[0] ^ 0xFF]))


def card_logging(host, data):
    """A used data directory whose controller logs to the card every second (its shortest interval:
    a run's log comes within its first seconds), with a card that holds a log of another day: a
    run's own log goes into folders it makes, and beside that one."""
    status, out, err, _ = run(host, ["--data", data, "--set", "SDKarte_Logging_Intervall=0:01"])
    check(status == 0, "the card's logging set to every second", out + err)
    older = os.path.join(data, "card", "TK4", "2025", "01")
    os.makedirs(older)
    with open(os.path.join(older, "20250101.TXT"), "w") as log:
        log.write("Datum\tZeit\r\n")


def logs(data):
    """The daily logs on the card of a data directory."""
    return {os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(data, "card"))
            for name in names if name.endswith(".TXT")}


class SlowImport:
    """A pipe for --import whose writer gives a byte every tenth of a second, so that the host reads
    on, until a daily log of the run is on the card; then (after LOGGED, given the log's path) what
    is no settings file, and its end."""

    def __init__(self, folder, data, logged=None):
        self.path = os.path.join(folder, "slow.set")
        os.mkfifo(self.path)
        self.data = data
        self.before = logs(data)
        self.logged = False
        self.on_log = logged
        self.thread = threading.Thread(target=self.feed, daemon=True)
        self.thread.start()

    def feed(self):
        with open(self.path, "wb", buffering=0) as pipe:
            # Bounded: a log that never comes fails the row, not the run of the tests.
            for _ in range(1800):
                new = logs(self.data) - self.before
                if new:
                    self.logged = True
                    if self.on_log is not None:
                        self.on_log(sorted(new)[0])
                    break
                pipe.write(b"x")
                time.sleep(0.1)
            pipe.write(b"no settings file\n")


# The --import whose pipe gives its bytes slowly (SlowImport): the run's controller runs meanwhile.
SLOW = "SLOW"
# Refusals of lines that change settings, one row a data directory of its own: (what, the data
# directory: NEW (not there yet; the folder it goes into is, as --data needs) or a kind of prepared.py and what
# is done to it (given the launcher and the directory), the refused line, its status, what its Error: line says,
# the line it points to). The
# refused line leaves the PC as it was; the line it points to then goes through.
NEW = None
REFUSALS = [
    ("a solar scheme on the default article, new", NEW, None, ["--set", "Solar_SystemId=1-1-1"], 3,
     "a solar scheme with another article (--article", ["--article", "1", "--set", "Solar_SystemId=1-1-1"]),
    ("a solar scheme on the default article, used", "fresh", None, ["--set", "Solar_SystemId=1-1-1"], 3,
     "the plant is chosen by Schema (its presets 1 .. 9", ["--set", "Schema=1"]),
    ("an input, a time and a choice that is none, new", NEW, None,
     ["--input", "S1=45C", "--set", "Systemzeit=12:00", "--set", "Language=Klingon"], 3,
     "is none of the choices of Language: Deutsch, English",
     ["--input", "S1=45C", "--set", "Systemzeit=12:00", "--set", "Language=English"]),
    ("a value between two steps after a good one, used", "english", None,
     ["--set", "Language=Deutsch", "--set", NAME + "=16.5"], 3, "takes 0.0 °C .. 40.0 °C in steps of 1.0 K",
     ["--set", "Language=Deutsch", "--set", NAME + "=16"]),
    ("a value between two steps, a copy damaged", "fresh", damaged, ["--set", NAME + "=16.5"], 3,
     "in steps of 1.0 K", ["--set", NAME + "=16"]),
    ("another article, its lock file gone", "fresh", lambda host, data: os.remove(os.path.join(data, "lock")),
     ["--article", "1", "--set", "Language=English"], 2, "keeps article 10386247, which its settings were made"
     " for; leave --article out", ["--set", "Language=English"]),
    ("an article not kept yet", "fresh", lambda host, data: os.remove(os.path.join(data, "article")),
     ["--article", "1", "--set", "Language=Klingon"], 3, "is none of the choices of Language",
     ["--article", "1", "--set", "Language=English"]),
    # What the run's controller wrote on the card goes with the rest: its daily log, and the folders
    # of its year and month made for it in one that was there.
    ("card logging on, an --import that comes slowly", "fresh", card_logging,
     ["--set", "Language=English", "--import", SLOW], 3, "not a settings file", ["--set", "Language=English"]),
]


# A TCP port another program holds (the test itself): BUSY in a row's arguments and words.
BUSY = "BUSY"
TAKEN = "Error: serial port %d cannot be opened: TCP port BUSY is in use by another program"


def inputs_kept(host, data):
    """Inputs kept in the data directory: its inputs' file, which a failed start leaves as it was."""
    status, out, err, _ = run(host, ["--data", data, "--input", "S2=30C", "--get", "Language"])
    if status != 0 or not os.path.isfile(os.path.join(data, "inputs")):
        raise RuntimeError("the inputs could not be kept:\n" + out + err)


# A host's start that fails once its controller runs, in the same rows: its error line is as it
# was (no "Nothing was changed.": the line changes no setting), and what the run made is gone.
START_FAILURES = [
    ("a serial port whose TCP port is taken, new", NEW, None, ["--headless", "--uart", "0=" + BUSY], 1, TAKEN % 0,
     ["--article", "1", "--set", "Solar_SystemId=1-1-1"]),
    ("a serial port whose TCP port is taken, used", "commissioned", None, ["--headless", "--uart", "0=" + BUSY], 1,
     TAKEN % 0, ["--set", "Schema=1"]),
    ("the remote procedure server's TCP port taken, new", NEW, None, ["--headless", "--rpc", "--uart", "4=" + BUSY], 1,
     TAKEN % 4, ["--article", "1", "--get", "Solar_SystemId"]),
    # A temperature is read by the sensor's curve, which the running controller has.
    ("an input beyond its sensor's curve, new", NEW, None, ["--headless", "--input", "S1=5000C"], 3,
     "Error: --input S1=5000C: 5000.0 °C lies outside the curve of the sensor of S1",
     ["--article", "1", "--set", "Solar_SystemId=1-1-1"]),
    ("a serial port taken beside an input, used with its inputs kept", "fresh", inputs_kept,
     ["--headless", "--input", "S1=45C", "--uart", "0=" + BUSY], 1, TAKEN % 0, ["--input", "S1=45C", "--get", "Language"]),
]


def section_refused(host, work):
    # Held for the section: a port no host of its rows can listen on.
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    port = str(busy.getsockname()[1])

    def alone():
        data = prepared.copy(host, work, "data")
        cases = [
            ("a refused --set alone", ["--set", "Language=Klingon"]),
            ("a refused --set after one applied", ["--set", "Language=English", "--set", "Language=Klingon"]),
        ]
        for what, args in cases:
            status, out, err, _ = run(host, ["--data", data] + args)
            check(status == 3 and err.rstrip().endswith("Nothing was changed."),
                  "%s ends with \"Nothing was changed.\" (status %d)" % (what, status), out + err)

    def row(number, case):
        what, kind, change, args, status, says, then = case
        args = [arg.replace(BUSY, port) for arg in args]
        says = says.replace(BUSY, port)
        changes = any(arg in ("--set", "--set-raw", "--import") for arg in args)
        folder = fresh(work, "row%d" % number)
        if kind is NEW:
            target = os.path.join(folder, "data")
        else:
            target = prepared.copy(host, work, "data", kind, folder=folder)
            if change is not None:
                change(host, target)
        slow = SlowImport(fresh(work, "row%d-pipe" % number), target) if SLOW in args else None
        if slow is not None:
            args = [slow.path if arg == SLOW else arg for arg in args]
        before = tree(folder)
        got, out, err, _ = run(host, ["--data", target] + args, stdin="")
        errors = [line for line in err.splitlines() if line.startswith("Error:")]
        check(got == status and len(errors) == 1 and says in errors[0]
              and errors[0].endswith("Nothing was changed.") == changes,
              "%s: refused (status %d)" % (what, got), out + err)
        if slow is not None:
            slow.thread.join()
            check(slow.logged, "%s: the run's controller wrote its daily log" % what, out + err)
        after = tree(folder)
        changed = sorted(set(before) ^ set(after)) + sorted(k for k in before if k in after and before[k] != after[k])
        check(not changed, "%s: the files are as they were" % what, "changed: %s\n%s" % (" ".join(changed), out + err))
        got, out, err, _ = run(host, ["--data", target] + then)
        check(got == 0, "%s: then %s goes through (status %d)" % (what, " ".join(then), got), out + err)

    def another():
        """A file of another's in a folder the run made for its log: that folder stays, and its line
        names what in it the run did not make; what the run made in it and around it goes."""
        target = prepared.copy(host, work, "data", "fresh", folder=fresh(work, "another"))
        card_logging(host, target)
        before = tree(target)
        theirs = []

        def put_theirs(log):
            year = os.path.dirname(os.path.dirname(log))
            theirs.append(year)
            with open(os.path.join(year, "notes.txt"), "w") as notes:
                notes.write("mine\n")
        slow = SlowImport(fresh(work, "another-pipe"), target, put_theirs)
        got, out, err, _ = run(host, ["--data", target, "--set", "Language=English", "--import", slow.path])
        slow.thread.join()
        stays = [line for line in out.splitlines() if "stays" in line]
        year = theirs[0] if theirs else "(no log)"
        check(got == 3 and stays == [f"The folder {year}, which this run made, stays: it holds notes.txt, which this"
                                     " run did not make."],
              "another's file in the log's folder the run made: that folder stays, said once and truly", out + err)
        after = tree(target)
        left = sorted(set(after) - set(before))
        check(left == [os.path.relpath(year, target), os.path.relpath(os.path.join(year, "notes.txt"), target)]
              and all(after[k] == before[k] for k in before), "and all else the run made is gone", " ".join(left))

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        # A slow import's rows wait out their controller's start-up delay: they begin first.
        rows = sorted(enumerate(REFUSALS + START_FAILURES), key=lambda item: SLOW not in item[1][3])
        futures = [pool.submit(another)] + [pool.submit(row, *item) for item in rows]
        alone()
        for future in futures:
            future.result()
    busy.close()


def section_article(host, work):
    status, out, err, _ = run(host, ["--help"])
    check(status == 0 and "One set up before" in out and "keeps the first --article given" in out
          and "runs the default article without one" in out, "--help tells a data directory set up before it"
          " kept its article", out + err)
    # A data directory set up before with article 1: the solar plant of article 1 that tests set up
    # once for the run.
    data = tree_prepared.copy(host, work, "old", tree_prepared.SOLAR)
    os.remove(os.path.join(data, "article"))
    status, out, err, _ = run(host, ["--data", data, "--headless", "--no-frames", "--speed", "0"], stdin="")
    check(status == 0 and "Article number: 10386247" in out and not os.path.exists(os.path.join(data, "article")),
          "without --article it runs the default and keeps none", out + err)
    # A read keeps none (the article is fixed by a line that saves).
    status, out, err, _ = run(host, ["--data", data, "--article", "1", "--set", "Language=Deutsch"])
    with open(os.path.join(data, "article")) as handle:
        check(status == 0 and handle.read() == "1\n", "the first --article given to a line that saves is kept",
              out + err)


# What the user gave, as the ASCII output shows it, one row a run: (what, how the output is ASCII
# ("C": a C locale; "ascii": --ascii on a UTF-8 terminal), the command (HOST the host, TOOLS/
# a tool; in the row's folder (the rows refused before the start share one a locale), which holds
# a link L to its folder a/, a link T to nodircaf\u00e9/t.bin, which does not exist, and small
# files n\u00f6 and short.bin),
# the console's input or None, the status, what the output holds (a line or a list), what it must
# not hold). A name
# beyond ASCII is escaped byte by byte, never spelled as another name, never "?", and a refusal
# never suggests the name it refuses.
GIVEN = [
    ("--config's file", "C", ["HOST", "--config", "n\u00f6.bin", "--get", "Language"], None, 4,
     "Error: --config n\\xc3\\xb6.bin: cannot read ", ["n?.bin", "noe.bin"]),
    ("--config-blob's file", "C", ["HOST", "--config-blob", "customization-id=n\u00f6.bin", "--get", "Language"], None, 4,
     "Error: --config-blob customization-id=n\\xc3\\xb6.bin: cannot read ", ["n?.bin", "noe.bin"]),
    ("--config's file with --ascii", "ascii", ["HOST", "--ascii", "--config", "n\u00f6.bin", "--get", "Language"],
     None, 4, "Error: --config n\\xc3\\xb6.bin: cannot read ", ["n?.bin", "noe.bin"]),
    ("--import's file", "C", ["HOST", "--import", "n\u00f6.set"], None, 4,
     "Error: --import n\\xc3\\xb6.set: cannot read ", ["n?.set", "noe.set"]),
    ("--png's folder", "C", ["HOST", "--headless", "--png", "n\u00f6x/d.png"], "", 4,
     "Error: --png n\\xc3\\xb6x/d.png: cannot write %(folder)s/n\\xc3\\xb6x/d.png: ", ["n?x", "noex"]),
    ("--data that is a file", "C", ["HOST", "--data", "n\u00f6", "--get", "Language"], None, 4,
     "Error: --data n\\xc3\\xb6: it is a file, not a folder", ["n?", "noe"]),
    ("the part of --export's path after a link", "ascii", ["HOST", "--ascii", "--export", "L/../n\u00f6x/x.set"],
     None, 4, "the folder %(folder)s/n\\xc3\\xb6x does not exist", ["/noex", "n?x"]),
    ("where a link on --export's path leads", "C", ["HOST", "--export", "T"], None, 4,
     "Error: --export T: cannot write %(folder)s/T: the folder %(folder)s/nodircaf\\xc3\\xa9 does not exist",
     ["nodircafe", "nodircaf?"]),
    ("where --data's link leads", "C", ["HOST", "--data", "T", "--get", "Language"], None, 4,
     "Error: --data T: it is a symbolic link to nodircaf\\xc3\\xa9/t.bin, which does not exist",
     ["nodircafe", "nodircaf?"]),
    ("a value's name in a refusal", "ascii", ["HOST", "--ascii", "--get", "Languag\u00e9"], None, 2,
     "Error: --get Languag\\xc3\\xa9: no value named Languag\\xc3\\xa9 (value names are ASCII; it holds U+00E9);"
     " did you mean Language?",
     ["no value named Language"]),
    ("a value in a refusal, beside the controller's words spelled", "C", ["HOST", "--set",
     "Language=Fran\u00e7ai\u015b"], None, 3, "\"Fran\\xc3\\xa7ai\\xc5\\x9b\" is none of the choices of"
     " Language: Deutsch, English, Francais, ", ["\"Francais\" is none"]),
    ("a --list pattern", "C", ["HOST", "--list", "\u00e9*"], None, 2, "no value name matches \"\\xc3\\xa9*\"",
     ["\"e*\""]),
    ("--input's name", "C", ["HOST", "--input", "S\u00e9=4"], None, 2, "Error: --input S\\xc3\\xa9=4: no input"
     " S\\xc3\\xa9;", ["S?"]),
    ("--article's number", "C", ["HOST", "--article", "\u00e9"], None, 2, "Error: --article \\xc3\\xa9: ", ["?"]),
    ("an unknown option", "C", ["HOST", "--\u00e9"], None, 2, "Error: unknown option --\\xc3\\xa9", ["?"]),
    ("the console's arguments", "ascii", ["HOST", "--ascii", "--headless", "--no-frames", "--speed", "0"],
     "card insert\ncard load TK\u00e9.SET\npng n\u00f6x/d.png\nget Languag\u00e9\npng T\n", 3,
     ["Error: card load TK\\xc3\\xa9.SET: not loaded",
      "Error: png n\\xc3\\xb6x/d.png: cannot write %(folder)s/n\\xc3\\xb6x/d.png",
      "Error: get Languag\\xc3\\xa9: no value named Languag\\xc3\\xa9 ",
      "Error: png T: cannot write %(folder)s/T: the folder %(folder)s/nodircaf\\xc3\\xa9 does not exist"],
     ["TKe.SET", "noex", "n?x", "nodircafe"]),
    ("--rpc that no port reaches", "C", ["HOST", "--headless", "--rpc"], "", 2,
     "Error: --rpc: no TCP port reaches the server's serial port 4; give it one with --uart 4=PORT", []),
    ("reds_check.py area on a file of no area's name or size", "C", ["TOOLS/reds_check.py", "area", "short.bin"],
     None, 2, "Error: short.bin: which storage area is it?", []),
    ("buspeer.py write 65606", "C", ["TOOLS/buspeer.py", "write", "65606", "1", "--port", "1"], None, 2,
     "Error: write: ID: a value id on the bus (a 16-bit field) is 0 to 65535, not 65606", []),
]

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")

# The rows whose refusal is the running controller's. The others' come before it starts: they run
# one after another in one JVM of the locale (prestart.py), in one folder.
RUNNING = {"--import's file", "a value in a refusal, beside the controller's words spelled", "a --list pattern",
           "the console's arguments"}


def given_folder(work, name):
    """A row's folder: a link L to its folder a/, a link T to nodircaf\u00e9/t.bin, which does not
    exist, and small files n\u00f6 and short.bin."""
    folder = fresh(work, name)
    os.makedirs(os.path.join(folder, "a"))
    os.symlink(os.path.join(folder, "a"), os.path.join(folder, "L"))
    os.symlink("nodircaf\u00e9/t.bin", os.path.join(folder, "T"))
    for name in ("n\u00f6", "short.bin"):
        with open(os.path.join(folder, name), "wb") as handle:
            handle.write(b"no area")
    return folder


def section_given(host, work):
    c_locale = dict(os.environ, LANG="C")
    c_locale.pop("LC_ALL", None)
    c_locale.pop("LC_CTYPE", None)
    utf8 = dict(c_locale, LANG="C.UTF-8")
    refusals, tools = {}, {}
    for mode, env in (("C", c_locale), ("ascii", utf8)):
        folder = given_folder(work, "before-" + mode)
        refusals[mode] = (folder, prestart.Refusals(host, folder, env))
        # The tools' rows: one Python process of the locale runs them (toolruns.py).
        tools[mode] = toolruns.ToolRuns(env)
    agreed = False
    for number, (what, mode, command, stdin, status, says, never) in enumerate(GIVEN):
        env = c_locale if mode == "C" else utf8
        before = command[0] == "HOST" and what not in RUNNING
        folder = refusals[mode][0] if before else given_folder(work, "row%d" % number)
        if command[0] == "HOST" and "--data" in command:
            argv = command[1:]
        elif command[0] == "HOST":
            # A row that starts the controller starts it on a data directory set up before.
            data = os.path.join(os.path.basename(folder), "data%d" % number)
            argv = ["--data", os.path.join(work, data) if before else prepared.copy(host, work, data)]
            argv += command[1:]
        else:
            argv = [os.path.join(TOOLS, command[0][len("TOOLS/"):])] + command[1:]
        if before:
            # The first row of the C locale runs through the launcher too: both must give the same.
            first = mode == "C" and not agreed
            got, out, err, _ = refusals[mode][1].run(argv, stdin, env=env, agree=check if first else None)
            agreed = agreed or first
            output = out + err
        elif command[0] != "HOST":
            got, output = tools[mode].run(argv, cwd=folder)
        else:
            argv = [host] + argv
            result = subprocess.run(argv, input=None if stdin is None else stdin.encode(), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=300, env=env, cwd=folder)
            got = result.returncode
            output = (result.stdout + result.stderr).decode("utf-8", "backslashreplace")
        expected = [line % {"folder": folder} for line in (says if isinstance(says, list) else [says])]
        check(got == status and all(line in output for line in expected)
              and all(ord(c) < 0x80 for c in output) and not any(wrong in output for wrong in never),
              "%s (%s): %s (status %d)" % (what, "--ascii" if mode == "ascii" else "C locale", " / ".join(expected),
                                            got), output)
    for _, held in refusals.values():
        held.close()
    for held in tools.values():
        held.close()


# The host's words, one row a run on a data directory of its own: (what, the arguments, the
# console's input or None, the status, what the output holds, (a text, how often it is said)).
SAID = [
    ("an id too large", ["--get", "99999999999"], None, 2, ["Error: --get 99999999999: not an id in 99999999999"],
     ("not a id", 0)),
    ("the clock's note once a command line", ["--set", "Systemzeit=12:00", "--set", "Systemdatum=13.12.2026"], None,
     0, ["Systemzeit = 12:00", "Systemdatum = 13.12.2026"], ("in clock-offset", 1)),
    ("a card file named in another case", ["--headless", "--no-frames", "--speed", "0"],
     "card insert\ncard save\ncard load tk400000.set\n", 0, ["Settings loaded from TK400000.SET and saved"],
     ("tk400000.set and saved", 0)),
]


def section_said(host, work):
    for number, (what, args, stdin, status, holds, (text, times)) in enumerate(SAID):
        data = prepared.copy(host, work, "row%d" % number)
        code, out, err, _ = run(host, ["--data", data] + args, stdin=stdin)
        output = out + err
        check(code == status and all(line in output for line in holds) and output.count(text) == times,
              "%s: %s, %r said %d times (status %d)" % (what, " / ".join(holds), text, times, code), output)


SECTIONS = {
    "links": section_links,
    "locale": section_locale,
    "lines": section_lines,
    "refused": section_refused,
    "article": section_article,
    "given": section_given,
    "said": section_said,
}

if __name__ == "__main__":
    run_section(SECTIONS)
