#!/usr/bin/env python3
"""What the value commands say at their edges, in the headless console and on the command line.
Each section is a test of its own:

  console    the console's hints name its own commands (list, set), never an option of the
             command line; get and set print a value alike; a choice that reads as a number and
             its unit (30%) is chosen with or without the blank before the unit; a status that
             ends at its last word
  commands   the same edges on the command line, which keeps its options in its hints; --list
             Schema names a configuration only where its presets add numbers; refused before the
             start: a name or value left out, a configuration file the controller cannot use,
             the options of a host that runs on beside a value option
  kept       a line keeps every value it prints: a value that a later Schema or import would set
             back is kept (the presets load first), a Schema set that an import after it sets
             back refuses the line, and the next start reads what was printed; a read on a missing
             data directory (--get, --list, a refused --list, --export, a refused --list beside
             an --input) leaves nothing, and a
             first --article 1 --set after it is taken; a --list pattern that finds nothing
             says its rule and the nearest names
  read_only  a set in the console of a read-only data directory says that it is not kept, and
             an input or a time set is not kept either
  spaces     names and values are read without the blanks around them, wherever a name is
             read: --set, --set-raw, --get, --list, --input; the console's set, get, list,
             wait until and input; an input's value in every unit the host prints it in

Each section begins on a copy of a commissioned data directory, made once for the tests whose work
folders lie beside its own (prepared.py).

  value_messages_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import os
import re
import shutil
import socket
import subprocess
import sys

import prepared
import prestart
from host_tool_test import Session, check, run, run_section

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# An option of the command line named in a line of the console.
OPTION = re.compile(r"(?<![\w-])--[a-z]")

# A manual relay speed of the production test: the choices 0%, 30%, 70% and 100% are 0 to 3.
SPEED = "Produktionstest_Relais_R2_Handbetrieb"


def section_console(host, work):
    data = prepared.copy(host, work, "console", "commissioned")
    # Each console command, and what its lines must say (all of them, in any of its lines).
    cases = [
        # Hints name the console's commands.
        ("get Modul1", ["Error: get Modul1: Modul1 is a group of values and holds none itself; list Modul1 lists"
                        " them"]),
        ("get 999999", ["no value with the id 999999 (list PATTERN lists the names)"]),
        ("wait until Modul1 = 1 within 1s", ["holds none itself; list Modul1 lists them"]),
        ("wait until 999999 = 1 within 1s", ["(list PATTERN lists the names)"]),
        ("set Netzwerk_MacAdresse=3", ["Netzwerk_MacAdresse is a block of bytes, which the console does not write"]),
        ("set Solar_SystemId=9-9-9", ["the scheme table has no such system (list Solar_SystemId lists them)"]),
        ("set Solar_SystemId=1-1-1", ["a solar scheme with another article, which the host is given when it starts"]),
        ("help", ["  get NAME...", "  list [PATTERN]"]),
        # Get and set print a value alike, never an empty text.
        ("set Rc1_Bestueckung1=4242", ["Rc1_Bestueckung1 = 4242   [raw 4242]"]),
        ("get Rc1_Bestueckung1", ["Rc1_Bestueckung1 = 4242   [raw 4242]"]),
        # A choice that reads as a number with a unit, written as units are elsewhere or not.
        ("set %s=30 %%" % SPEED, ["%s = 30%%   [raw 1]" % SPEED]),
        ("wait until %s = 30 %% within 1s" % SPEED, ["wait until %s = 30 %%: after 0 s" % SPEED]),
        ("set %s=70%%" % SPEED, ["%s = 70%%   [raw 2]" % SPEED]),
        ("wait until %s = 70 %% within 1s" % SPEED, ["after 0 s (%s = 70%%)" % SPEED]),
        ("set %s=100 %%" % SPEED, ["%s = 100%%   [raw 3]" % SPEED]),
        ("set %s=50 %%" % SPEED, ['"50 %%" is none of the choices of %s: 0%%, 30%%, 70%%, 100%%' % SPEED]),
        # The heat-exchanger pump's status ends at its last word.
        ("list Anlage_WTUmwaelzpumpe_Status", ["- .. Ruhemodus", "Nachlauf (5), Ruhemodus (6)"]),
        ("set Anlage_WTUmwaelzpumpe_Status=raw:10", ["above its maximum; Anlage_WTUmwaelzpumpe_Status takes"
                                                     " - .. Ruhemodus"]),
    ]
    session = Session(host, ["--data", data, "--no-frames"])
    try:
        for command, says in cases:
            lines = session.command(command)
            text = "\n".join(lines)
            check(all(s in text for s in says), command + ": " + " / ".join(says), text)
            named = [line for line in lines if OPTION.search(line)]
            check(not named, command + ": names no option of the command line", "\n".join(named))
    finally:
        session.close()


def in_order(text, parts):
    """Where each part stands in the text, each after the one before (-1: not found there; the next
    is looked for after the last one found)."""
    at, found = 0, []
    for part in parts:
        where = text.find(part, at)
        found.append(where)
        if where >= 0:
            at = where + len(part)
    return found


# The value list that tools/configrecords.py builds its chains against, read once (it takes the
# processors most of a second).
VALUE_LIST = []


def chain(work, name, source):
    """A configuration-record chain built from its source text by tools/configrecords.py's build."""
    if TOOLS not in sys.path:
        sys.path.insert(0, TOOLS)
    import configrecords
    if not VALUE_LIST:
        VALUE_LIST.append(configrecords.Values())
    path = os.path.join(work, name + ".bin")
    with open(path, "wb") as f:
        f.write(configrecords.build(source, VALUE_LIST[0]))
    return path


def section_commands(host, work):
    data = prepared.copy(host, work, "commands", "commissioned")
    flow = "  Heizung_Heizkreis1_TVorlaufMax_C = 450\n"
    # Arguments, the status and what the output must say; what it must not say.
    cases = [
        (["--get", "Modul1"], 2, ["holds none itself; --list Modul1 lists them"], []),
        (["--set", "Netzwerk_MacAdresse=1"], 2, ["write it a 4-byte word at a time with --set-raw NAME:WORD=N"], []),
        (["--set", "Rc1_Bestueckung1=4242", "--get", "Rc1_Bestueckung1"], 0,
         ["Rc1_Bestueckung1 = 4242   [raw 4242]\nRc1_Bestueckung1 = 4242   [raw 4242]"], []),
        (["--set", SPEED + "=30 %", "--get", SPEED, "--set", SPEED + "=70%", "--list", SPEED], 0,
         [SPEED + " = 30%   [raw 1]", SPEED + " = 70%   [raw 2]", "choices: 0% (0), 30% (1), 70% (2), 100% (3)"], []),
        (["--set", SPEED + "=50%"], 3, ['"50%" is none of the choices of ' + SPEED], ["above its maximum"]),
        # A step in the unit of the value beside it: kelvin for a Celsius temperature, Fahrenheit
        # degrees for a Fahrenheit one; a difference the controller keeps in degrees Rankine in its own.
        (["--list", "Heizung_Heizkreis3_TSommerNacht_?", "--list", "Solar_Spreizladung_dTDifferenz_R"], 0,
         ["0.0 \u00b0C .. 40.0 \u00b0C in steps of 1.0 K", "32.0 \u00b0F .. 104.0 \u00b0F in steps of 2.0 \u00b0F",
          "40.0 \u00b0R .. 180.0 \u00b0R in steps of 2.0 \u00b0R"], []),
        # A configuration is named where its presets add numbers to Schema's: a base set and
        # version texts add none; set 0 adds none but is what 0 loads.
        (["--config", chain(work, "base", "preset base\n" + flow + 'strings "1.0" "X" ""\n'), "--list", "Schema"], 0,
         ["presets of article 10386247: 1 .. 9, 21 .. 22 (0 loads the defaults alone)"], ["configuration"]),
        (["--config", chain(work, "zero", "preset 0\n" + flow), "--list", "Schema"], 0,
         ["presets of article 10386247: 1 .. 9, 21 .. 22 (0 loads the defaults and the configuration's presets of 0)"],
         []),
        (["--config", os.path.join(EXAMPLES, "presets.bin"), "--list", "Schema"], 0,
         ["presets of article 10386247 and the configuration: 1 .. 9, 21 .. 22, 1000 (0 loads the defaults alone)"],
         []),
    ]
    refusals = prestart.Refusals(host)
    # The rows that pass without a configuration run in one command line, in their order: an option
    # prints its lines in the order given, and each row's lines are found after the ones of the row before.
    together = [n for n, case in enumerate(cases) if case[1] == 0 and "--config" not in case[0]]
    status, out, err, _ = run(host, ["--data", data] + [arg for n in together for arg in cases[n][0]])
    found = iter(in_order(out + err, [s for n in together for s in cases[n][2]]))
    runs = {n: (status, out, err, [next(found) for _ in cases[n][2]]) for n in together}
    # A row refused after the start (status 3) goes last in the line of the last configuration's row:
    # that row changes nothing, so its lines show before the refusal, and the refusal is the line's
    # one Error: line (which stands for that row's status 0).
    refused = [n for n, case in enumerate(cases) if case[1] == 3 and "--config" not in case[0]]
    configured = [n for n, case in enumerate(cases) if case[1] == 0 and "--config" in case[0]][-1:]
    for first, last in zip(configured, refused):
        status, out, err, _ = run(host, ["--data", data] + cases[first][0] + cases[last][0])
        errors = [line for line in err.splitlines() if line.startswith("Error:")]
        alone = status == 3 and len(errors) == 1 and errors[0].startswith("Error: " + " ".join(cases[last][0]) + ": ")
        for n in (first, last):
            runs[n] = (cases[n][1] if alone else status, out, err, [(out + err).find(s) for s in cases[n][2]])
    for number, (args, wanted, says, never) in enumerate(cases):
        if number in runs:
            status, out, err, at = runs[number]
        else:
            # A name that is no value's (status 2) is refused before the controller starts.
            status, out, err, _ = run(refusals if wanted == 2 else host, ["--data", data] + args)
            at = [(out + err).find(s) for s in says]
        text = out + err
        what = " ".join(os.path.basename(a) if a.endswith(".bin") else a for a in args)
        check(status == wanted and min(at) >= 0 and not any(n in text for n in never),
              "%s: status %d (%d), %s" % (what, wanted, status, " / ".join(says)), text)
    with socket.socket() as busy:
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        refused_before_start(refusals, data, busy.getsockname()[1])


def refused_before_start(host, data, busy_port):
    """Command lines refused before anything starts, side by side: one Error: line that names what is
    wrong, and the hint to --help only for a wrong command line (status 2)."""
    # (arguments, status, what the Error: line says)
    cases = [
        (["--input", "S1 = "], 2, "Error: --input S1 = : no value given; S1 takes ohms (1077.9) or a temperature"),
        (["--input", " = 5"], 2, 'Error: --input  = 5: no input named before "="; the inputs are S1 to S10'),
        (["--set", " = 5"], 2, 'Error: --set  = 5: no value named before "=" (--list PATTERN lists the names)'),
        (["--input", "S1=2000k"], 3, "Error: --input S1=2000k: S1 takes 0 to 1000 k"),
        (["--uart", "0=%d" % busy_port, "--rpc", "--speed", "5", "--get", "Language"], 2,
         "Error: --uart, --rpc and --speed have no effect with --get: the value options run the controller for their"
         " values alone and end"),
        (["--config", os.path.join(EXAMPLES, "presets.txt"), "--get", "Language"], 3,
         "Error: --config %s: not a configuration the controller can use" % os.path.join(EXAMPLES, "presets.txt")),
    ]

    def one(case):
        args, wanted, says = case
        status, out, err, _ = run(host, ["--data", data] + args)
        errors = [line for line in err.splitlines() if line.startswith("Error:")]
        hint = "See run.sh --help." in err.splitlines()
        check(status == wanted and len(errors) == 1 and errors[0].startswith(says) and hint == (wanted == 2)
              and out == "", "run.sh %s: status %d, %s%s" % (" ".join(repr(a) for a in args), wanted, says,
                                                             ", then the hint to --help" if wanted == 2 else " alone"),
              out + err)

    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        list(pool.map(one, cases))


# A setting of the tables below, in tenths of a degree.
SUMMER = "Heizung_Heizkreis3_TSommerNacht"


def section_spaces(host, work):
    data = prepared.copy(host, work, "spaces", "commissioned")
    # The command line, in ASCII: (arguments, what the output must say). The rows' options go in one
    # command line in this order, and each row's line is found after the one of the row before: an
    # option prints its line in the order given (the inputs are set before the start, and said
    # first).
    lines = [
        # The units the host prints an input's value in are taken back, with or without a blank.
        (["--input", " S1 = 45C ", "--input", "S2=1309.1 Ohm", "--input", "S3 = 1.2k", "--input", "S4=45degC",
          "--input", "Ga1=2.500 V", "--get", "Language"],
         "S2 = 1309.1 Ohm\nS3 = 1200.0 Ohm\nS4 = 1174.9 Ohm (45.0 degC)\nGa1 = 2.500 V"),
        (["--set", SUMMER + " = 15"], SUMMER + " = 15.0 degC   [raw 150]"),
        (["--set", " %s= 14 degC " % SUMMER], SUMMER + " = 14.0 degC   [raw 140]"),
        (["--get", "Language "], "Language = Deutsch   [raw 0]"),
        (["--get", " %s " % SUMMER], SUMMER + " = 14.0 degC   [raw 140]"),
        (["--get", "Netzwerk_MacAdresse : 1"], "Netzwerk_MacAdresse:1 = "),
        (["--set-raw", " Language = 1 "], "Language = 1 (raw; no change routines ran)"),
        (["--set", "Language = Deutsch"], "Language = Deutsch   [raw 0]"),
        (["--list", " language "], "1 value"),
    ]
    status, out, err, _ = run(host, ["--data", data, "--ascii"] + [arg for args, _ in lines for arg in args])
    text = out + err
    for (args, says), at in zip(lines, in_order(text, [says for _, says in lines])):
        check(status == 0 and at >= 0 and "Error" not in text, "run.sh %s: %s" % (" ".join(repr(a) for a in args),
              says), text)
    # The console: (command, what it must print).
    commands = [
        ("set %s = 16" % SUMMER, SUMMER + " = 16.0 degC   [raw 160]"),
        ("set  %s=  17 degC " % SUMMER, SUMMER + " = 17.0 degC   [raw 170]"),
        ("get  Language  %s " % SUMMER, SUMMER + " = 17.0 degC   [raw 170]"),
        ("list  language ", "1 value"),
        ("wait until  %s  =  17  within 1s" % SUMMER, "after 0 s (%s = 17.0 degC)" % SUMMER),
        ("wait until %s=17 within 1s" % SUMMER, "after 0 s (%s = 17.0 degC)" % SUMMER),
        ("input  S1  45C ", "S1 = "),
        ("input S1 1309.1 Ohm", "S1 = 1309.1 Ohm"),
        ("input S1 45 deg C", "(45.0 degC)"),
        ("input Ga1 2500 mV", "Ga1 = 2.500 V"),
    ]
    session = Session(host, ["--data", data, "--no-frames"])
    try:
        for command, says in commands:
            text = "\n".join(session.command(command))
            check(says in text and "Error" not in text, "console %r: %s" % (command, says), text)
    finally:
        session.close()


def section_kept(host, work):
    data = prepared.copy(host, work, "kept", "commissioned")
    before = os.path.join(work, "before.set")
    # A line keeps every value it prints: the presets a --set of Schema or an --import loads come
    # first, the values named after them. Each row runs on the directory as the row before left it,
    # so that a row's first --get reads what the next start reads. (What, the line, its status, what
    # it prints in this order, what it must not print.)
    rows = [
        ("a value a later Schema would set back is kept", ["--export", before, "--set", SUMMER + "=18",
                                                           "--set", "Schema=3", "--get", SUMMER], 0,
         ["Schema = 0003", SUMMER + " = 18.0", SUMMER + " = 18.0", "The settings are saved."], [SUMMER + " = 14.0"]),
        ("and so is one a later import would set back", ["--get", SUMMER, "--set", SUMMER + "=19", "--import", before,
                                                         "--get", SUMMER], 0,
         [SUMMER + " = 18.0", "Imported", SUMMER + " = 19.0", SUMMER + " = 19.0", "The settings are saved."],
         [SUMMER + " = 14.0"]),
        ("a Schema set that an import after it sets back refuses the line, naming both",
         ["--get", SUMMER, "--set", "Schema=3", "--import", before], 3,
         [SUMMER + " = 19.0", "Error: --set Schema=3: Schema = 0003 would not be kept: --import %s after it sets Schema"
          " to " % before, "Nothing was changed."], ["Saving"]),
        ("and the next start reads what was printed and saved", ["--get", SUMMER], 0, [SUMMER + " = 19.0"], []),
    ]
    for what, args, wanted, says, never in rows:
        status, out, err, _ = run(host, ["--data", data] + args)
        text = out + err
        check(status == wanted and min(in_order(text, says)) >= 0 and not any(n in text for n in never),
              "%s: status %d (%d), %s" % (what, wanted, status, " / ".join(says)), text)

    # A read on a missing data directory makes nothing, refused or not: the controller runs on its
    # defaults, and the directory takes the article of the first line that saves into it.
    reads = [
        ("--get", ["--get", "Language"], 0, ["Language = Deutsch"]),
        ("--list", ["--list", "language"], 0, ["1 value"]),
        # A pattern that finds nothing says its rule and the names nearest to it.
        ("a refused --list", ["--list", "Heizkreis1_*"], 2,
         ['Error: --list Heizkreis1_*: no value name matches "Heizkreis1_*": a pattern with * or ? matches the whole'
          ' name from its start', "; the nearest names: Heizung_Heizkreis1_", ' ("*Heizkreis1_*" finds them)']),
        ("--export", ["--export", os.path.join(work, "new.set")], 0, ["Exported 7704 settings"]),
        # An input set beside reads is kept only when the line goes through.
        ("a refused --list beside an --input", ["--input", "S1=45C", "--list", "zzz*"], 2,
         ['Error: --list zzz*: no value name matches "zzz*"']),
    ]

    def read(number):
        what, args, wanted, says = reads[number]
        missing = os.path.join(work, "missing%d" % number)
        shutil.rmtree(missing, ignore_errors=True)
        status, out, err, _ = run(host, ["--data", missing] + args)
        text = out + err
        told = "Data directory: %s (it holds no settings; a line that only reads leaves nothing there)\n" % missing
        return [(status == wanted and min(in_order(text, says)) >= 0 and (wanted != 0 or out.startswith(told)),
                 "%s on a missing data directory: status %d (%d), %s" % (what, wanted, status, " / ".join(says)), text),
                (not os.path.lexists(missing), what + " on a missing data directory leaves nothing there",
                 "\n".join(os.listdir(missing)) if os.path.isdir(missing) else "")]

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(reads)) as pool:
        for outcome in pool.map(read, range(len(reads))):
            for passed, what, output in outcome:
                check(passed, what, output)
    missing = os.path.join(work, "missing0")
    status, out, err, _ = run(host, ["--data", missing, "--article", "1", "--set", "Solar_SystemId=1-1-1"])
    path = os.path.join(missing, "article")
    kept = open(path, encoding="ascii").read().strip() if os.path.exists(path) else None
    check(status == 0 and "Solar_SystemId = 1-1-1   [raw 10101]" in out and kept == "1",
          "after them a first --article 1 --set Solar_SystemId=1-1-1 is taken and keeps article 1", out + err)


def freeze(path):
    """Makes a data directory read-only by its lock file (as root by the immutable flag, which
    root cannot write past either); False when the filesystem cannot do it."""
    lock = os.path.join(path, "lock")
    if os.geteuid() != 0:
        os.chmod(lock, 0o444)
        return True
    return subprocess.run(["chattr", "+i", lock], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def unfreeze(path):
    lock = os.path.join(path, "lock")
    if os.geteuid() == 0:
        subprocess.run(["chattr", "-i", lock], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        os.chmod(lock, 0o644)


def section_read_only(host, work):
    data = prepared.copy(host, work, "read-only", "commissioned")
    if not freeze(data):
        print("skip   the filesystem has no read-only flag for root")
        return
    def content(name):
        path = os.path.join(data, name)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read()

    kept = {name: content(name) for name in ("inputs", "clock-offset")}
    try:
        session = Session(host, ["--data", data, "--no-frames"])
        try:
            started = session.command("echo started")
            check(any("is read-only for this run" in line for line in started), "the start says the directory is"
                  " read-only", "\n".join(started))
            # A setting and a meter's carry are not kept; a reading was never to be.
            for command, line in (("set Heizung_Heizkreis3_TSommerNacht=16",
                                   "Heizung_Heizkreis3_TSommerNacht = 16.0 degC   [raw 160]   (for this run: not kept"
                                   " for the next start)"),
                                  ("set Wmz1_WertUebertrag=5", "(carried into the meter's totals)   (for this run: not"
                                   " kept for the next start)"),
                                  ("set Sensor_Regler_S1_Status=raw:1", "(a reading of the running controller: not"
                                   " stored, it lasts until the next start)"),
                                  # Nothing of the directory is written, the inputs and the clock's offset neither.
                                  ("input S1 45C", "(45.0 degC) (for this run: not kept for the next start)"),
                                  ("set Systemzeit=12:30", "(the controller's clock is set for this run only: the data"
                                   " directory is read-only, so a restart goes on from the clock kept before)")):
                lines = session.command(command)
                check(any(l.endswith(line) for l in lines), command + ": " + line, "\n".join(lines))
            lines = session.command("set Sensor_Regler_S1_Status=raw:2")
            check(not any("for this run" in l for l in lines), "a reading is not said to be kept for this run only",
                  "\n".join(lines))
        finally:
            session.close()
        status, out, err, _ = run(host, ["--data", data, "--get", "Heizung_Heizkreis3_TSommerNacht"])
        check("Heizung_Heizkreis3_TSommerNacht = 14.0" in out, "the next start has the setting as it was", out + err)
        for name, before in kept.items():
            after = content(name)
            check(after == before, "the read-only run left %s as it was" % name, "%r, now %r" % (before, after))
    finally:
        unfreeze(data)


SECTIONS = {
    "console": section_console,
    "commands": section_commands,
    "kept": section_kept,
    "read_only": section_read_only,
    "spaces": section_spaces,
}


if __name__ == "__main__":
    run_section(SECTIONS)
