#!/usr/bin/env python3
"""The Java host as a user drives it (the run-host launcher that run.sh execs):
headless console scripts piped into --headless, and the value commands of the
command line. Each section is a test of its own:

  console  a scripted session that ends at the end of its input; a wait that
           runs out; screen on the main menu
  speed    a one-hour plant scenario at --speed, every one-second step counted
  held     --speed 0: the time runs only in the commands, as long as they say
  sysopt   a heat exchange added from the menus' keys, saved, given its sensors,
           runs its relay when the source is warmer than the sink
  plant    the solar scheme 1-1-1 chosen by the wizard's keys, then S1 80 C and
           S2 20 C turn relay R1 on (read by wait until); the default article
           refuses it
  plantset the same by --set; the system's and the scheme's editors by the keys
  sets     several --set and --import change all or nothing; what --set keeps
  article  the data directory keeps the article its settings were made for
  clock    a time set goes on after a restart; an input outside its range
  paths    the bad paths: --png and --export into a folder, a missing folder,
           an unwritable place, a --data past a missing folder; a new data
           directory named by a value command, and the console's card, as the
           start spells them; --help
  terminal on a terminal a long advance shows how far it got, at most once a
           second, and Ctrl-C in it says how far it got; a script on a terminal
           and a pipe get no such line

  host_tool_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import hashlib
import os
import pty
import re
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

import prestart
import tree_prepared

FAILURES = []


def check(condition, what, output=""):
    if condition:
        print("ok     " + what)
    else:
        print("FAILED " + what)
        if output:
            print("       output was:\n" + "\n".join("         | " + line for line in output.splitlines()))
        FAILURES.append(what)


def run(host, args, stdin=None, timeout=300):
    """Runs the host (its launcher, or the refusals' JVM of prestart.py); (status, stdout, stderr, seconds)."""
    if isinstance(host, prestart.Refusals):
        return host.run(args, stdin, timeout)
    begin = time.monotonic()
    result = subprocess.run([host] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr, time.monotonic() - begin


def console_lines(output):
    """The lines of a headless session without the frames' pictures."""
    lines = []
    skip = False
    for line in output.splitlines():
        if line.startswith("Display "):
            skip = True
            continue
        if skip and (line.startswith("|") or line.startswith("+")):
            continue
        skip = False
        lines.append(line)
    return lines


def raw_of(lines, name):
    """The raw numbers a get printed for the value, in order."""
    found = []
    for line in lines:
        m = re.match(re.escape(name) + r" = .*\[raw (-?\d+)\]", line)
        if m:
            found.append(int(m.group(1)))
    return found


def fresh(work, name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def tree(root):
    """Everything under root as the PC holds it: each entry's path, mode, size and content."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            content = None
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as handle:
                    content = hashlib.sha256(handle.read()).hexdigest()
            elif stat.S_ISLNK(info.st_mode):
                content = os.readlink(path)
            found[os.path.relpath(path, root)] = (info.st_mode, info.st_size if content is not None else 0, content)
    return found


def commission(host, data, *extra):
    status, out, err, _ = run(host, ["--data", data, *extra, "--set", "InbetriebnahmeAbgeschlossen=Ja"])
    if status != 0:
        print(out + err)
        sys.exit("FAILED commissioning the data directory")


def section_console(host, work):
    data = tree_prepared.copy(host, work, "console")
    script = "\n".join([
        "# a comment and an empty line are passed over",
        "",
        "help",
        "get Sensor_Regler_S1_Type Heizung_Heizkreis3_TSommerNacht",
        "set Heizung_Heizkreis3_TSommerNacht=16",
        "get Heizung_Heizkreis3_TSommerNacht",
        "list heizkreis3_tsommernacht",
        "input S1 45.0C",
        "frobnicate now",
        "set Bedienercode=99999",
        "sleep 8",
        "screen",
        "wait until Sensor_Regler_S1_Wert > 40 within 30s",
        "get Sensor_Regler_S1_Wert",
        # A heating circuit's Type is not set alone (adding the circuit gives its number and
        # relays): refused with a sentence; its other settings are set.
        "set Heizung_Heizkreis2_Type=Ja",
        "set Heizung_Heizkreis2_OSchornsteinfeger=Nein",
        "set Heizung_Heizkreis2_Aktiviert_Modus=Deaktiviert",
        "sleep 3",
        "get Heizung_Wf1_NhRelais1_TemperaturAktorWert",
        "",
    ])
    status, out, err, seconds = run(host, ["--headless", "--ascii", "--data", data, "--speed", "0"], stdin=script)
    first = out + err
    lines = console_lines(out)
    text = "\n".join(lines)
    check(text.rstrip().endswith("Stopped."), "the end of the input stops the host as Ctrl-C does", text + err)
    check(status == 2, f"it ends with the status of the first failed command (2, got {status})", text)
    check("wait until relay R1 on|off" in text or "wait until CONDITION" in text, "help lists the commands", text)
    check("Sensor_Regler_S1_Type = Pt1000   [raw 3]" in text, "get prints a value as --get does", text)
    check(raw_of(lines, "Heizung_Heizkreis3_TSommerNacht")[-1] == 160, "set writes a setting as --set does", text)
    check(re.search(r"Heizung_Heizkreis3_TSommerNacht_C\s+i16\s+setting", text) is not None,
          "list finds a value by a part of its name, any case", text)
    check("Error: frobnicate now: unknown command \"frobnicate\"" in text, "an unknown command says so", text)
    check("Error: set Bedienercode=99999: 99999 for Bedienercode: above its maximum" in text,
          "a refused set says why", text)
    check(re.search(r"^  Hauptmenue\s+\d+:\d\d\n  -{20,}\n> Status\s+>>\n  Anlage\s+>>\n", text, re.M) is not None,
          "screen prints the main menu: its title and clock, the rule, the lines, the selected one marked", text)
    check(any(l.startswith("wait until Sensor_Regler_S1_Wert > 40 within 30s: after") or
              l.startswith("wait until Sensor_Regler_S1_Wert > 40: after") for l in lines),
          "wait until reads a value against a number in its unit", text)
    check(raw_of(lines, "Sensor_Regler_S1_Wert")[-1] == 450, "the input set reads 45.0 degC", text)
    check("Error: set Heizung_Heizkreis2_Type=Ja: Ja for Heizung_Heizkreis2_Type: a heating circuit" in text
          and "its Type is not set alone" in text, "a function's Type set alone is refused with a sentence", text)
    check("Heizung_Heizkreis2_Aktiviert_Modus = Deaktiviert" in text, "the circuit's other settings are set", text)
    check("Heizung_Wf1_NhRelais1_TemperaturAktorWert = ---   [no value]" in text,
          "a reading without its object shows no raw marker", text)

    # The settings set in the console were saved at the stop (read at the next start, before the
    # Types written raw below), the input is kept.
    check(os.path.exists(os.path.join(data, "inputs")), "the inputs are kept in the data directory")
    status, out, err, _ = run(host, ["--data", data, "--get", "Heizung_Heizkreis3_TSommerNacht",
                                     "--set-raw", "Heizung_Heizkreis2_Type=1", "--set-raw", "Anlage_Wf2_Type=2"])
    check(raw_of(out.splitlines(), "Heizung_Heizkreis3_TSommerNacht") == [160],
          "what the console set is saved when the input ends", out + err)

    # A Type written raw without the number is no circuit: no line of the controller's framework
    # errors shows. Then a wait that runs out ends the session at once, with status 5. Held: the
    # sleep and the wait run their seconds of the controller's time, not the PC's.
    script = "sleep 3\nwait until relay R7 on within 3s\nget Language\n"
    status, out, err, _ = run(host, ["--headless", "--ascii", "--data", data, "--speed", "0"], stdin=script)
    lines = console_lines(out)
    text = "\n".join(lines)
    check("Zcc_" not in first + out + err, "no framework error line", first + out + err)
    check(status == 5, f"a wait that runs out ends the host with status 5 (got {status})", text + err)
    check("Error: wait until relay R7 on: not within 3 s (relay R7 off)" in text, "and says what it waited for",
          text)
    check(not raw_of(lines, "Language"), "the commands after it do not run", text)


def section_speed(host, work):
    data = tree_prepared.copy(host, work, "speed")
    script = "\n".join([
        "get Betriebssekunden Systemdatum",
        "sleep 1h",
        "get Betriebssekunden Systemdatum",
        "advance 30m",
        "get Betriebssekunden Systemdatum",
        "",
    ])
    status, out, err, seconds = run(host, ["--headless", "--ascii", "--data", data, "--speed", "500"], stdin=script)
    lines = console_lines(out)
    text = "\n".join(lines)
    check(status == 0, f"the scenario runs (status {status})", text + err)
    check(seconds < 300, f"an hour of the controller's time runs in minutes, not an hour ({seconds:.1f} s)")
    counted = raw_of(lines, "Betriebssekunden")
    clock = raw_of(lines, "Systemdatum")
    check(len(counted) == 3 and len(clock) == 3, "the values were read", text)
    if len(counted) == 3 and len(clock) == 3:
        steps = counted[1] - counted[0]
        passed = clock[1] - clock[0]
        # The step of the last second may still be on its way when the values are read: the same
        # two seconds of leeway as between the steps and the clock.
        check(steps >= 3600 - 2 and abs(steps - passed) <= 2,
              f"every second of the hour ran its one-second step ({steps} steps in {passed} s of the clock)")
        steps = counted[2] - counted[1]
        passed = clock[2] - clock[1]
        check(steps >= 1800 - 2 and abs(steps - passed) <= 2,
              f"advance runs every one-second step too ({steps} steps in {passed} s of the clock)")
    check(any(l.startswith("Advanced 30 min in ") for l in lines), "advance says how fast it ran", text)


def section_held(host, work):
    data = tree_prepared.copy(host, work, "held")
    # Held (--speed 0): the time runs only in the commands, exactly as long as they say.
    session = Session(host, ["--data", data])
    try:
        lines = session.command("get Betriebssekunden Systemdatum\nsleep 2m\nget Betriebssekunden Systemdatum")
        text = "\n".join(lines)
        counted = raw_of(lines, "Betriebssekunden")
        clock = raw_of(lines, "Systemdatum")
        # The last second's step may still be on its way when the values are read, and the clock read at
        # the start counts from a PC's second begun: one second of leeway.
        check(len(counted) == 2 and len(clock) == 2 and 119 <= counted[1] - counted[0] <= 120
              and 119 <= clock[1] - clock[0] <= 120, "a held time runs the two minutes of sleep: 120 s of the clock"
              " and their one-second steps", text)
        before = raw_of(session.command("get Systemdatum"), "Systemdatum")
        # The PC's time passes; a held controller's clock does not (a slower machine only makes the
        # pause longer).
        time.sleep(1.5)
        after = raw_of(session.command("get Systemdatum"), "Systemdatum")
        # Advances of less than a tick, or not of whole ticks: together they move the clock as far as
        # they ask, the rest of a tick carried to the next; each line says what ran. {count, step, seconds}
        advances = []
        for count, step, seconds in ((100, "10ms", 1), (100, "30ms", 3)):
            lines = session.command("get Systemdatum\n" + f"advance {step}\n" * count + "get Systemdatum")
            ran = [l for l in lines if l.startswith("Advanced ")]
            advances.append((count, step, seconds, raw_of(lines, "Systemdatum"), ran))
        # The wait that runs out ends the host.
        status, lines = session.close_after("wait until relay R7 on within 15s")
    finally:
        session.close()
    text = "\n".join(lines)
    check(status == 5 and "Error: wait until relay R7 on: not within 15 s" in text,
          "and a wait runs out after its time", text)
    check(len(before) == 1 and before == after, f"between the commands a held time stands still ({before}, {after})")
    for count, step, seconds, clock, ran in advances:
        said = sum(float(m.group(1)) / (1000 if m.group(2) == "ms" else 1) for m in
                   (re.match(r"Advanced (\d+(?:\.\d+)?) (ms|s) in ", l) for l in ran) if m)
        check(len(clock) == 2 and clock[1] - clock[0] == seconds, f"{count} x advance {step} move the clock "
              f"{seconds} s ({clock})")
        check(len(ran) == count and abs(said - seconds) < 1e-9, f"and their lines say what ran, {seconds} s in all "
              f"({said} s)", "\n".join(ran[:4]))
    first = advances[0][4][:2]
    check(len(first) == 2 and re.fullmatch(r"Advanced 0 s in \d+\.\d s \(\d+ times real time\)\. The time runs in "
                                           r"ticks of 20 ms: 10 ms is left for the next advance\.", first[0])
          and re.fullmatch(r"Advanced 20 ms in \d+\.\d s \(\d+ times real time\)\.", first[1]),
          "an advance of half a tick runs none and says what is left; the next one runs the tick", "\n".join(first))
    status, out, err, _ = run(host, ["--data", data, "--speed", "0"])
    check(status == 2 and err.startswith("Error: --speed 0 goes with the console of --headless"),
          "a held time without the console is refused", out + err)


def section_sysopt(host, work):
    data = tree_prepared.copy(host, work, "sysopt")
    cmds = []

    def tap(*keys):
        for key in keys:
            cmds.extend(["tap " + key, "sleep 200ms"])

    # Main menu > Anlage > Wahlfunktionen > Neue Wahlfunktion > Waermeaustausch.
    tap("down", "ok", "ok", "ok", "down", "down", "down", "down", "ok")
    cmds.append("screen")
    cmds.append("get Anlage_Wf1_Type Anlage_Wf1_NeueFunktion Anlage_Wf1_Relais1_Funktion")
    # Its sensors, then to the page's end, up to "save", and confirm.
    cmds += ["set Anlage_Wf1_Sensor1_Nr=raw:3", "set Anlage_Wf1_Sensor2_Nr=raw:4"]
    tap(*(["down"] * 25), "up", "ok", "ok")
    cmds.append("screen")
    cmds += ["get Anlage_Wf1_NeueFunktion", "input S3 60C", "input S4 40C", "wait until Anlage_Wf1_Status = Aktiv within 30s",
             "wait until relay R1 on within 5s", "input S3 42C", "wait until relay R1 off within 30s",
             "get Anlage_Wf1_Status"]
    # The keys from the main menu on, once the start-up screen has given way to it.
    session = Session(host, ["--data", data])
    try:
        session.wait_started()
        lines = session.command("\n".join(cmds))
    finally:
        status = session.close()
    text = "\n".join(lines)
    check(status == 0, f"the session runs (status {status})", "\n".join(session.log))
    check(any(re.fullmatch(r"  Waermeaustausch ?1", l) for l in lines), "the new function's page opens", text)
    check(raw_of(lines, "Anlage_Wf1_Type") == [5], "the slot holds a heat exchange", text)
    check(raw_of(lines, "Anlage_Wf1_Relais1_Funktion") == [0x118], "with its relay function claimed", text)
    check(raw_of(lines, "Anlage_Wf1_NeueFunktion") == [1, 0], "saving confirms the new function", text)
    check(any(l.startswith("wait until relay R1 on: after") for l in lines), "a warm source runs its relay", text)
    check(any(l.startswith("wait until relay R1 off: after") for l in lines),
          "below the switch-off difference it stops", text)
    check(raw_of(lines, "Anlage_Wf1_Status") == [9], "and shows inactive", text)

    # The function is kept with the settings.
    status, out, err, _ = run(host, ["--data", data, "--get", "Anlage_Wf1_Type", "--get", "Anlage_Wf1_Sensor2_Nr"])
    check("[raw 5]" in out and "[raw 4]" in out, "the function and its sensors are saved", out + err)


class Session:
    """A headless host driven command by command, its time held (--speed 0): the controller's
    time runs only in the commands that run it (tap, sleep, wait until, advance), so the menus'
    time-outs and the plant see the same time however slowly this machine answers. Each
    command's output is read up to a mark that the console's echo prints after it."""

    def __init__(self, host, args):
        self.process = subprocess.Popen([host, "--headless", "--ascii", "--speed", "0"] + args, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.count = 0
        self.log = []

    def command(self, text, timeout=600):
        self.count += 1
        mark = f"@@done {self.count}"
        self.process.stdin.write(text + "\necho " + mark + "\n")
        self.process.stdin.flush()
        lines = []
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.process.stdout.readline()
            if line == "":
                break
            line = line.rstrip("\n")
            self.log.append(line)
            if line == mark:
                return console_lines("\n".join(lines))
            lines.append(line)
        raise RuntimeError(f"no answer to {text!r}; output so far:\n" + "\n".join(self.log[-80:]))

    def screen(self):
        return self.command("screen")

    def wait_started(self, seconds=30):
        """Runs the controller's time a second at a time until the start-up screen has given way to
        a page (a title over a rule)."""
        rows = []
        for _ in range(seconds):
            rows = self.screen()
            if len(rows) > 1 and rows[1].strip().startswith("---"):
                return rows
            self.command("sleep 1s")
        raise RuntimeError("the start-up screen did not end; the screen:\n" + "\n".join(rows))

    def title(self):
        rows = self.screen()
        return rows[0].strip() if rows else ""

    @staticmethod
    def selected_of(rows):
        return next((r[2:] for r in rows if r.startswith("> ")), "")

    def selected(self):
        return self.selected_of(self.screen())

    def select(self, label, limit=24):
        """Selects the line that starts with the label: from where the cursor is down to the
        last line, then from the first line down. Each tap and the screen after it are one
        exchange."""
        for direction in ("down", "up", "down"):
            before = None
            rows = self.screen()
            for _ in range(limit):
                now = self.selected_of(rows)
                if direction == "down" and now.startswith(label):
                    return True
                if now == before:
                    break
                before = now
                rows = self.command("tap " + direction + "\nscreen")
        return False

    def close(self):
        self.process.stdin.close()
        status = self.process.wait(timeout=600)
        rest = self.process.stdout.read()
        self.log.extend(rest.splitlines())
        return status

    def close_after(self, text):
        """Sends the last commands, those that end the host themselves (a wait that runs out), and
        ends the input: (the host's status, the lines they printed)."""
        self.process.stdin.write(text + "\n")
        self.process.stdin.flush()
        start = len(self.log)
        status = self.close()
        return status, console_lines("\n".join(self.log[start:]))


class Terminal:
    """A headless host on a pseudo-terminal, as a person runs it in a terminal window: what it
    prints there is read as it comes, by a thread, with the time each piece came. Its standard
    input may be a file instead (a script run on a terminal), its standard output a pipe (read
    as it comes too)."""

    def __init__(self, host, args, script=None, piped=False):
        self.chunks = []
        self.changed = threading.Condition()
        # The output looked at reached its end.
        self.ended = False
        out = os.pipe() if piped else None
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                if script:
                    os.dup2(os.open(script, os.O_RDONLY), 0)
                if out:
                    os.dup2(out[1], 1)
                os.execv(host, [host] + args)
            finally:
                os._exit(127)
        readers = [self.fd]
        if out:
            os.close(out[1])
            readers = [out[0], self.fd]
        # What is read is the output looked at: the pipe's where there is one, else the terminal's.
        for number, source in enumerate(readers):
            threading.Thread(target=self._read, args=(source, number == 0), daemon=True).start()

    def _read(self, source, kept):
        while True:
            try:
                chunk = os.read(source, 65536)
            except OSError:
                chunk = b""
            with self.changed:
                if chunk and kept:
                    self.chunks.append((time.monotonic(), chunk))
                if not chunk and kept:
                    self.ended = True
                self.changed.notify_all()
            if not chunk:
                return

    def text(self):
        with self.changed:
            return b"".join(chunk for _, chunk in self.chunks)

    def until(self, test, timeout=300):
        """Waits until test(output) holds; the time (monotonic) of the piece that made it hold."""
        end = time.monotonic() + timeout
        with self.changed:
            while True:
                output = b"".join(chunk for _, chunk in self.chunks)
                if test(output):
                    return self.chunks[-1][0] if self.chunks else time.monotonic()
                left = end - time.monotonic()
                if left <= 0 or self.ended:
                    raise RuntimeError("not seen; the output so far:\n" + output.decode(errors="replace")[-3000:])
                self.changed.wait(left)

    def type(self, text):
        os.write(self.fd, text)

    def end(self, timeout=300):
        """Waits for the host's end: its exit status (a signal's as 128 + its number)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                with self.changed:
                    self.changed.wait_for(lambda: self.ended, timeout)
                os.close(self.fd)
                return os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + os.WTERMSIG(status)
            with self.changed:
                self.changed.wait(0.1)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return None


def seconds_of(text):
    """A length of time as the host writes it ("2 h 3 min 5 s", "1.52 s") in seconds."""
    units = {"d": 86400, "h": 3600, "min": 60, "s": 1, "ms": 0.001}
    return sum(float(number) * units[unit] for number, unit in re.findall(r"([\d.]+) (d|h|min|s|ms)\b", text))


PROGRESS = re.compile(rb"\rAdvancing: (.+?) of 30 d \((\d+) %\) *")
CUT = re.compile(rb"\r +\rAdvanced (.+?) of 30 d \((\d+) %\) in ([\d.]+) s: the host stops\.\r?\n")


def section_terminal(host, work):
    # On a terminal a long advance shows how far it got, a line in place at most once a second;
    # Ctrl-C there stops the host and says how far the advance got, the line blanked first.
    data = tree_prepared.copy(host, work, "terminal")
    args = ["--headless", "--ascii", "--no-frames", "--speed", "0", "--data", data]
    terminal = Terminal(host, args)
    terminal.until(lambda out: b"Ctrl-C stops it." in out)
    start = len(terminal.text())
    typed = time.monotonic()
    terminal.type(b"advance 30d\n")
    terminal.until(lambda out: len(PROGRESS.findall(out[start:])) >= 2)
    terminal.type(b"\x03")
    told = terminal.until(lambda out: CUT.search(out[start:]) is not None)
    status = terminal.end()
    out = terminal.text()[start:]
    shown = PROGRESS.findall(out)
    cut = CUT.search(out)
    text = out.decode(errors="replace")
    check(status == 130 and cut is not None, f"Ctrl-C in an advance stops the host and says how far it got, the "
          f"progress line blanked first (status {status})", text)
    check(len(shown) >= 2 and [int(p) for _, p in shown] == sorted(int(p) for _, p in shown)
          and len(shown) <= told - typed, f"the progress shows at most once a second ({len(shown)} lines in "
          f"{told - typed:.1f} s), on and on", text)
    rate = 0
    if cut:
        check(int(cut.group(2)) >= int(shown[-1][1]) and seconds_of(cut.group(1).decode()) > 0,
              "the stop's line tells the time run, no less than the last progress line", text)
        rate = seconds_of(cut.group(1).decode()) / max(0.1, float(cut.group(3)))
    # A script on a terminal and a pipe get no progress line: an advance that runs about two seconds
    # (by the speed just seen), past the second a terminal's first line waits, prints its one line.
    length = f"{max(1, int(rate * 2 / 60))}m"
    script = os.path.join(work, "advance.txt")
    with open(script, "w") as f:
        f.write(f"advance {length}\n")
    for what, kind in (("a script on a terminal", "script"), ("a pipe", "pipe")):
        data = tree_prepared.copy(host, work, "terminal-" + kind)
        args = ["--headless", "--ascii", "--no-frames", "--speed", "0", "--data", data]
        if kind == "script":
            terminal = Terminal(host, args, script=script)
        else:
            terminal = Terminal(host, args, piped=True)
            terminal.until(lambda out: b"Ctrl-C stops it." in out)
            terminal.type(f"advance {length}\nquit\n".encode())
        status = terminal.end()
        text = terminal.text().decode(errors="replace")
        ran = re.search(r"^Advanced .* in ([\d.]+) s \(", text, re.M)
        check(status == 0 and ran is not None and "Advancing" not in text and "\r " not in text,
              f"{what}: no progress line, the advance's own line alone (advance {length} in "
              f"{ran.group(1) if ran else '?'} s, status {status})", text)


def enter_operator_code(session, code):
    """The operator code by the keys: main menu, the code's page, each digit from 0 up, the keys
    in one piece."""
    session.select("Bedienercode")
    taps = ["tap ok"]
    for digit in code:
        taps += ["tap up"] * int(digit) + ["tap ok"]
    session.command("\n".join(taps))


def section_plant(host, work):
    # By the wizard's keys, on an article whose presets keep a solar scheme.
    data = fresh(work, "wizard")
    session = Session(host, ["--data", data, "--article", "1"])
    try:
        session.wait_started()
        seen = []
        for _ in range(40):
            title = session.title()
            seen.append(title)
            if title.startswith("Hauptmen"):
                break
            if title.startswith("System oder Schema"):
                check(session.select("[x] System") or session.selected().startswith("[ ] System"),
                      "the wizard asks for a system or a scheme", "\n".join(session.screen()))
                session.select("[")  # the line of the answer offered
                while not session.selected().endswith("System"):
                    session.command("tap down")
                session.command("tap ok")
            elif title.startswith("System"):
                # The system editor offers the rows of the scheme table: 2-1-1 up, 1-1-1 down, the
                # field under the cursor in brackets.
                session.command("tap up")
                up = session.screen()
                session.command("tap down")
                down = session.screen()
                check(any("[2]-1-1" in r for r in up) and any("[1]-1-1" in r for r in down),
                      "the system editor steps through the schemes by the keys", "\n".join(up + down))
                for _ in range(3):
                    session.command("tap ok")
            else:
                session.command("tap ok")
        check(seen[-1].startswith("Hauptmen"), "the wizard ends in the main menu", "\n".join(seen))
        got = session.command("get Solar_SystemId InbetriebnahmeAbgeschlossen")
        check(raw_of(got, "Solar_SystemId") == [10101] and raw_of(got, "InbetriebnahmeAbgeschlossen") == [1],
              "the wizard's keys chose the system 1-1-1 and completed the commissioning", "\n".join(got))
        session.command("input S1 80C")
        session.command("input S2 20C")
        got = session.command("wait until relay R1 on within 2m")
        check(any(l.startswith("wait until relay R1 on: after") for l in got),
              "S1 80 degC and S2 20 degC turn relay R1 on", "\n".join(got))
    finally:
        session.close()


def section_plantset(host, work):
    # By --set in the form --get prints: a new data directory's run of --article 1 --set
    # Solar_SystemId=1-1-1 --set InbetriebnahmeAbgeschlossen=Ja, made once for the tests (it ended with
    # status 0), and a copy of what it left.
    data, said = tree_prepared.made(host, work, "set", tree_prepared.SOLAR)
    check("Solar_SystemId = 1-1-1   [raw 10101]" in said, "--set takes 1-1-1 as --get prints it", said)
    # The menu's lines at user level 4: the operator code by the keys, then the system's and the
    # scheme's editors open on OK.
    session = Session(host, ["--data", data, "--article", "1"])
    try:
        session.wait_started()
        enter_operator_code(session, "7315")
        check(session.select("Solar"), "the main menu has the solar part", "\n".join(session.screen()))
        session.command("tap ok")
        session.select("Grundeinstellungen")
        session.command("tap ok")
        session.select("Solarsystem")
        session.command("tap ok")
        rows = session.screen()
        check(rows and rows[0].strip().startswith("Solarsystem") and any("[1]-1-1" in r for r in rows),
              "OK on the solar system's line opens its editor, its first field under the cursor", "\n".join(rows))
        for _ in range(4):
            session.command("tap back")
        session.select("Grundeinstellungen")
        session.command("tap ok")
        session.select("Schema")
        session.command("tap ok")
        rows = session.screen()
        check(rows and rows[0].strip().startswith("Schema") and not any(r.startswith("> ") for r in rows),
              "OK on the scheme's line opens its editor", "\n".join(rows))
        # Last, as the wait may end the host.
        status, got = session.close_after("input S1 80C\ninput S2 20C\nwait until relay R1 on within 2m")
    finally:
        session.close()
    check(status == 0 and any(l.startswith("wait until relay R1 on: after") for l in got),
          "and the plant runs its collector pump", "\n".join(got))


def section_sets(host, work):
    data = tree_prepared.copy(host, work, "sets")
    name = "Heizung_Heizkreis3_TSommerNacht"

    def values(out):
        lines = out.splitlines()
        return raw_of(lines, name) + raw_of(lines, "Language")

    status, out, err, _ = run(host, ["--data", data, "--set", name + "=16", "--set", "Language=English",
                                     "--set", "Bedienercode=99999"])
    check(status == 3 and "--set Bedienercode=99999: 99999 for Bedienercode: above its maximum" in err
          and "Nothing was changed." in err and "Saving" not in out and name not in out,
          "a refusal after two good --set changes nothing and names the one refused", out + err)
    check(re.search(r"[.!?] Nothing was changed\.", err) is not None, "the refusal and \"Nothing was changed.\" are"
          " two sentences", err)
    # Read at the next start; the settings exported as they were then; a good --set after them.
    export = os.path.join(data, "mine.set")
    status, out, err, _ = run(host, ["--data", data, "--get", name, "--get", "Language", "--export", export,
                                     "--set", name + "=17"])
    lines = out.splitlines()
    check(status == 0 and raw_of(lines, name) == [140, 170] and raw_of(lines, "Language") == [0],
          "the values set before the refusal are not kept", out + err)
    with open(export, "rb") as f:
        whole = f.read()
    cut = os.path.join(data, "cut.set")
    with open(cut, "wb") as f:
        f.write(whole[:5120])
    status, out, err, _ = run(host, ["--data", data, "--set", name + "=16", "--import", cut])
    check(status == 3 and "not a whole settings file" in err, "an --import that is not whole is refused", out + err)
    status, out, err, _ = run(host, ["--data", data, "--import", export, "--set", "Language=Klingon"])
    check(status == 3 and "is none of the choices of Language" in err, "a --set after an --import is refused",
          out + err)
    # Read at the next start, before its good --set (a line's commands run in their order, and what a
    # --get before the first change prints shows at once).
    status, out, err, _ = run(host, ["--data", data, "--get", name, "--get", "Language", "--set", name + "=16",
                                     "--set", "Language=English"])
    lines = out.splitlines()
    check(raw_of(lines, name)[:1] + raw_of(lines, "Language")[:1] == [170, 0],
          "neither the --set before the refused import nor the import before the refused"
          " --set changed anything", out + err)
    check(status == 0 and out.count("Saving the settings...") == 1 and out.count("The settings are saved.") == 1,
          "good --set are written and saved once", out + err)

    # The reading commands in one line, each --list's lines apart, and last a --set between two
    # steps: the reads print at once, the refusal is the line's one Error: line. Limits and steps in
    # the value's own unit; the step named is the step enforced.
    status, out, err, _ = run(host, ["--data", data, "--get", name, "--get", "Language", "--list", "heizkreis1_",
                                     "--list", "language", "--list", "Betriebssekunden", "--list", "SystemdatumLevel",
                                     "--get", "SystemdatumLevel", "--set", name + "=16.5"])
    check(status == 3 and "between two steps of its grid" in err and "in steps of 1.0 K" in err,
          "the step is told in the value's unit", out + err)
    # The reads failed nothing: the one Error: line is the step's.
    errors = [line for line in (out + err).splitlines() if line.startswith("Error:")]
    read = status == 3 and len(errors) == 1 and errors[0].startswith("Error: --set %s=16.5: " % name)
    parts = listings(out) + [""] * 4
    check(values(out) == [160, 1], "and kept", out + err)
    check(read and "Heizung_Heizkreis1_Betriebsart" in parts[0] and "choices: Deutsch (0), English (1)"
          in parts[1], "a pattern without wildcards finds the names that hold it; a choice value lists its choices",
          out + err)
    check(read and "counted by the controller" in parts[2] and "constant 0 h" not in parts[2],
          "a running counter is listed as counted, not as a constant", out + err)
    check(read and "set by the controller" in parts[3] and "constant" not in parts[3]
          and "SystemdatumLevel = 6" in out, "a reading without a range is listed as set by the controller", out + err)


def listings(out):
    """The lines of each --list of a run, in order: from under its heading to its count of values."""
    parts, current = [], None
    for line in out.splitlines():
        if line.startswith("   id  name "):
            current = []
            parts.append(current)
        elif current is not None and re.fullmatch(r"\d+ values?", line):
            current = None
        elif current is not None:
            current.append(line)
    return ["\n".join(part) for part in parts]


def section_article(host, work):
    """The data directory keeps the article its settings were made for."""
    def solar(data):
        # As a first run of --article 1 --set Solar_SystemId=1-1-1 (and commissioned) leaves it: a
        # copy of one made so.
        tree_prepared.copy(host, os.path.dirname(data), os.path.basename(data), tree_prepared.SOLAR)

    def without_article_file(data):
        path = os.path.join(data, "article")
        if os.path.exists(path):
            os.remove(path)

    def article_file(text):
        def write(data):
            with open(os.path.join(data, "article"), "w", encoding="ascii") as f:
                f.write(text)
        return write

    # What, the runs (or changes) that set the directory up, the run tried, its status, what it
    # prints (a refusal: all it prints on its standard error) and the article kept after it.
    cases = [
        ("a run without --article takes the one kept", [solar], ["--set", "Solar_SystemId=1-2-1"], 0,
         "Solar_SystemId = 1-2-1   [raw 10201]", "1"),
        ("another --article is refused", [solar], ["--article", "10386247", "--list", "Schema"], 2,
         "Error: --article 10386247: the data directory {data} keeps article 1, which its settings were made for;"
         " leave --article out, or give another directory with --data\nSee run.sh --help.\n", "1"),
        ("a new directory's first save keeps the default", [["--set", "Language=Deutsch"]],
         ["--article", "1", "--list", "Schema"],
         2, "Error: --article 1: the data directory {data} keeps article 10386247, which its settings were made for;"
         " leave --article out, or give another directory with --data\nSee run.sh --help.\n", "10386247"),
        ("a read keeps none", [["--list", "Schema"]], ["--article", "1", "--set", "Solar_SystemId=1-1-1"], 0,
         "Solar_SystemId = 1-1-1   [raw 10101]", "1"),
        ("a directory set up before its article was kept runs the default without --article",
         [solar, without_article_file], ["--list", "Schema"], 0, "presets of article 10386247:", None),
        ("and keeps the first --article given to a line that saves", [solar, without_article_file],
         ["--article", "1", "--set", "Language=Deutsch"], 0, "Language = Deutsch", "1"),
        ("a read runs it, and keeps none", [solar, without_article_file], ["--article", "1", "--list", "Schema"], 0,
         "presets of article 1:", None),
        ("a file that holds no article number is refused", [article_file("10386247 or so\n")], ["--list", "Schema"], 4,
         "Error: --data {data}: {data}/article, the article the data directory keeps, does not hold an article number"
         " (1 to 2147483647); write the article's number into it, or remove it to keep the one --article gives\n",
         "10386247 or so"),
    ]

    # The refused runs in one JVM.
    refusals = prestart.Refusals(host)

    def try_case(number, case):
        what, steps, args, status, says, kept = case
        data = fresh(work, "article%d" % number)
        for step in steps:
            if callable(step):
                step(data)
            elif run(host, ["--data", data] + step)[0] != 0:
                return [(False, what + ": the directory is set up", "")]
        got, out, err, _ = run(refusals if status else host, ["--data", data] + args)
        says = says.format(data=data)
        path = os.path.join(data, "article")
        held = open(path, encoding="ascii").read().strip() if os.path.exists(path) else None
        return [(got == status and (err == says if status else says in out), what, out + err),
                (held == kept, what + ": the directory keeps %s" % (kept or "no article"), "it keeps %s" % held)]

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
        outcomes = list(pool.map(lambda item: try_case(*item), enumerate(cases)))
    for outcome in outcomes:
        for passed, what, output in outcome:
            check(passed, what, output)


def section_clock(host, work):
    data = tree_prepared.copy(host, work, "clock")
    # --ascii keeps every line of the console to ASCII, by one rule.
    status, out, err, _ = run(host, ["--data", data, "--headless", "--ascii"],
                              stdin="input S1 45C\nlist language\nget Sensor_Regler_S1_Wert\n")
    check(status == 0 and out.isascii() and "Francais (2)" in out and "Ohm (45.0 degC)" in out
          and "Cesky (7)" in out, "--ascii: every line in ASCII, accents dropped, Ohm and deg spelled out", out + err)
    # A time set on a line that is refused later is not kept: the clock is part of the all or nothing.
    # The line's reads and its refusal in ASCII too.
    away = "%d:30" % ((time.gmtime().tm_hour + 12) % 24)
    status, out, err, _ = run(host, ["--data", data, "--ascii", "--list", "Language", "--get", "Sensor_Regler_S1_Wert",
                                     "--set", "Systemzeit=" + away, "--set", "Language=Klingon"])
    check(status == 3 and "Nothing was changed." in err and not os.path.exists(os.path.join(data, "clock-offset")),
          "a refused --set takes back the time set before it (no clock-offset kept)", out + err)
    check(status == 3 and (out + err).isascii() and "Francais (2)" in out and "= 45.0 degC" in out
          and "Balgarski (9)" in out and "Russkiy (13)" in out and "Tuerkce (15)" in out
          and "Francais" in err, "--ascii: the value commands' lines and errors in ASCII too", out + err)
    # Read at the next start, before its own --set (a line's commands run in their order).
    # Leading zeros in times and dates.
    # The clock: a time set goes on after a restart; the line's first says so and how to return.
    # Each set prints the value it set, in the order given.
    status, out, err, _ = run(host, ["--data", data, "--get", "Systemzeit", "--set", "Systemzeit=08:05",
                                     "--set", "Systemdatum=03.02.2027", "--set", "Systemzeit=12:30",
                                     "--set", "Systemdatum=13.12.2026"])
    times = re.findall(r"^Systemzeit = (\S+)", out, re.M)
    dates = re.findall(r"^Systemdatum = (\S+)", out, re.M)
    check(status == 0 and len(times) == 3 and times[0] != away, "and the clock reads as before", out + err)
    check(status == 0 and len(times) == 3 and len(dates) == 2 and re.fullmatch(r"0?8:0[5-9]", times[1]) is not None
          and re.fullmatch(r"0?3\.0?2\.2027", dates[0]) is not None,
          "times and dates with leading zeros are taken", out + err)
    check(status == 0 and re.search(r"^Systemzeit = 0?8:0[5-9] .*the controller's clock is set.*clock-offset", out,
                                    re.M) is not None, "a time set says what happens to it", out + err)

    # The next start, held.
    session = Session(host, ["--data", data])
    try:
        lines = session.command("get Systemdatum Systemzeit")
        text = "\n".join(lines)
        check("Systemdatum = 13.12.2026" in text and re.search(r"Systemzeit = 12:3\d", text) is not None,
              "and the clock goes on from it at the next start", text)
        # An input outside its electrical range: refused in the console with the status of a refused
        # value (the first failed command's, which the session ends with).
        lines = session.command("input S1 2000000")
        refused = "\n".join(lines)
        # The clock run past the last date the controller takes (01.01.2052 23:59:59): the date
        # stands there, as a date that a set takes, and the clock counts as not valid until it is set
        # back.
        lines = session.command("set Systemdatum=01.01.2052\nset Systemzeit=23:50")
        text = "\n".join(lines)
        check("Error" not in text and text.count("the controller's clock is set") == 2,
              "the clock is set to 01.01.2052 23:50", text)
        session.command("advance 20m")
        lines = session.command("get Systemdatum Systemzeit SystemdatumLevel")
        text = "\n".join(lines)
        check(raw_of(lines, "Systemdatum") == [1609459199] and "Systemzeit = 23:59" in text
              and raw_of(lines, "SystemdatumLevel") == [3],
              "20 minutes on, the date stands at 01.01.2052 23:59:59 and the clock counts as not valid", text)
        shown = re.search(r"Systemdatum = (\S+)", text)
        lines = session.command("set Systemdatum=" + (shown.group(1) if shown else "?"))
        text = "\n".join(lines)
        check(shown is not None and shown.group(1) == "01.01.2052" and "Error" not in text
              and "the controller's clock is set" in text, "the date shown is one that a set takes", text)
        lines = session.command("set Systemdatum=02.01.2052")
        text = "\n".join(lines)
        check("above its maximum; Systemdatum takes 01.01.2001 .. 01.01.2052" in text,
              "the day after it is refused with the range", text)
        session.command("set Systemzeit=12:00")
        session.command("advance 1m")
        lines = session.command("get Systemdatum SystemdatumLevel")
        noon = 1609459200 - 12 * 3600
        clock = raw_of(lines, "Systemdatum")
        # The clock set counts from a second begun: one second of leeway.
        check(len(clock) == 1 and noon + 59 <= clock[0] <= noon + 60 and raw_of(lines, "SystemdatumLevel") == [6],
              "set back to 12:00, the clock runs and is valid again", "\n".join(lines))
    finally:
        status = session.close()
    check(status == 3 and "Error: input S1 2000000:" in refused, "the console refuses an input outside its range with"
          " status 3", refused)
    refusals = prestart.Refusals(host)
    status, out, err, _ = run(refusals, ["--data", data, "--png", os.path.join(data, "shot.png"), "--get", "Language"])
    check(status == 2 and "Error: --png has no effect with --get" in err
          and not os.path.exists(os.path.join(data, "shot.png")), "--png beside --get is refused, no blank image",
          out + err)
    # A file where the data directory should be.
    afile = os.path.join(data, "a-file")
    with open(afile, "w") as f:
        f.write("x\n")
    status, out, err, _ = run(refusals, ["--data", afile, "--get", "Language"])
    check(status == 4 and "it is a file, not a folder" in err, "--data FILE says it is a file", out + err)
    # An input outside its electrical range.
    status, out, err, _ = run(refusals, ["--data", data, "--input", "Ga1=15V", "--get", "Language"])
    check(status == 3 and "Ga1 takes 0 to 10 V, not 15V" in err, "an input outside its range is refused", out + err)


def section_paths(host, work):
    data = tree_prepared.copy(host, work, "paths")
    folder = os.path.join(data, "pictures")
    os.makedirs(folder)
    missing = os.path.join(data, "nowhere", "deeper")
    afile = os.path.join(data, "notes.txt")
    with open(afile, "w") as f:
        f.write("a file, not a folder\n")
    cases = [
        (["--png", folder], "is a folder"),
        (["--png", os.path.join(missing, "shot.png")], "does not exist"),
        (["--export", folder], "is a folder"),
        (["--export", os.path.join(missing, "mine.set")], "does not exist"),
        (["--export", os.path.join(afile, "mine.set")], "is not a folder"),
    ]
    if os.geteuid() != 0:
        locked = os.path.join(data, "locked")
        os.makedirs(locked)
        os.chmod(locked, 0o555)
        cases.append((["--export", os.path.join(locked, "mine.set")], "permission denied"))
        cases.append((["--png", os.path.join(locked, "shot.png")], "permission denied"))
    refusals = prestart.Refusals(host)
    for args, says in cases:
        status, out, err, _ = run(refusals, ["--data", data] + args)
        what = " ".join(args[:1]) + " " + os.path.relpath(args[1], data)
        check(status == 4 and says in err and err.count("\n") == 1 and "Exception" not in err,
              f"{what}: one line and status 4 ({status})", out + err)
    check(not os.path.exists(os.path.join(data, "nowhere")), "no folder the user did not name is made")

    # Each option quotes its word as typed (here relative to the work directory); the path it names
    # may follow. The data directory's line names it as the system reaches it, ".." gone up.
    # (The last starts the controller: in the refusals' JVM it is not started, by the launcher it ends.)
    for args, status, says in (
            (["--data", "paths/notes.txt", "--get", "Language"], (4,), "Error: --data paths/notes.txt: it is a file,"
             " not a folder\n"),
            (["--data", data, "--headless", "--png", "paths/nowhere/shot.png"], (4,), "Error: --png paths/nowhere/"
             f"shot.png: cannot write {data}/nowhere/shot.png: its folder {data}/nowhere does not exist\n"),
            (["--data", data, "--export", "paths/nowhere/mine.set"], (4,), "Error: --export paths/nowhere/mine.set:"
             f" cannot write {data}/nowhere/mine.set: "),
            (["--data", "paths/pictures/../typed", "--headless"], (prestart.STARTS, 0),
             f"Data directory: {data}/typed\n  storage areas: {data}/typed/storage\n"),
            # The path is taken as written: a ".." goes up from a folder only where that folder is.
            (["--data", "paths/nowhere/../past", "--get", "Language"], (4,), f"Error: --data paths/nowhere/../past:"
             f" the folder {data}/nowhere does not exist, and the path goes up from it with \"..\""),
            (["--data", "paths/nowhere/../held", "--get", "Language"], (4,), f"Error: --data paths/nowhere/../held:"
             f" the folder {data}/nowhere does not exist"),
            # A missing folder on the way is refused as --export and --png refuse it: the first write
            # makes the data directory itself, no folder before it.
            (["--data", "paths/nowhere/sub", "--set", "Language=English"], (4,), "Error: --data paths/nowhere/sub:"
             f" the folder {data}/nowhere does not exist; make it, or give another directory with --data")):
        if args[1].endswith("/held"):
            # A data directory that holds settings, where the path leads once the folder is made.
            held = tree_prepared.copy(host, work, "held", folder=data)
            before = tree(held)
        got, out, err, _ = run(refusals, args, stdin="")
        check(got in status and says in out + err and "holds no settings" not in out + err,
              f"{' '.join(args)}: {says.strip()} (status {got})", out + err)
    check(not os.path.exists(os.path.join(data, "nowhere")) and not os.path.exists(os.path.join(data, "past"))
          and tree(held) == before, "a --data past a missing folder makes nothing, and changes nothing where it leads")

    # A way through a file leads to no folder: refused as a missing folder is, in one line that names
    # the file, for a read, a change and the console alike; nothing runs and the file stays as it was.
    kept = tree(data)
    through = f"{data}/notes.txt is a file, not a folder; give another directory with --data"
    for args, says in ((["--data", "paths/notes.txt/sub", "--get", "Language"], through),
                       (["--data", "paths/notes.txt/sub", "--set", "Language=English"], through + ". Nothing was changed."),
                       (["--data", "paths/notes.txt/../sub", "--headless", "--no-frames"], through)):
        got, out, err, _ = run(refusals, args, stdin="get Language\n")
        check(got == 4 and out == "" and err == f"Error: --data {args[1]}: {says}\n",
              f"{' '.join(args)}: status 4, one line that names the file (status {got})", out + err)
    check(tree(data) == kept, "a --data through a file makes nothing and leaves the file as it was")

    # A value command that begins a data directory names it in one line, as the start spells it; the
    # console spells the data directory's paths as the start does.
    begun = os.path.join(data, "begun")
    status, out, err, _ = run(host, ["--data", "paths/pictures/../begun", "--set", "Language=Deutsch"])
    check(status == 0 and out.startswith(f"Data directory: {begun}\n") and (out + err).count(begun) == 1,
          "a value command on a new data directory names it in its first line", out + err)
    status, out, err, _ = run(host, ["--data", "paths/pictures/../begun", "--get", "Language"])
    check(status == 0 and "Data directory" not in out + err, "and says nothing of it once it holds settings", out + err)
    status, out, err, _ = run(host, ["--data", "paths/pictures/../begun", "--headless", "--no-frames", "--speed", "0"],
                              stdin="card\n")
    check(status == 0 and f"; its files are in {begun}/card" in out and "/../" not in out + err,
          "the console's card names its folder as the start does", out + err)

    status, out, err, _ = refusals.run(["--help"], agree=check)
    check(status == 0 and "130" in out and "143" in out and "10386247" in out and "10387739" in out
          and "7315" in out, "--help lists the exit statuses, the article numbers and the built-in codes", out)
    check("75 the controller asked for a reset" in out and "also without" in out and "reset lets" in out,
          "--help names the restart status and how reset and update combine", out)
    # Every option --help lists is told as taken beside the value options or refused beside them,
    # but for the value options themselves.
    listed = set(re.findall(r"^  (--[a-z-]+|-h)\b", out, re.M))
    taken = re.search(r"^The value options take these options beside them:\n(.*?)^those of a host that runs on[^\n]*\n"
                      r"(.*?)^\S", out, re.M | re.S)
    beside = set(re.findall(r"--[a-z-]+", taken.group(1))) if taken else set()
    refused = set(re.findall(r"--[a-z-]+", taken.group(2))) if taken else set()
    commands = {"--list", "--get", "--set", "--set-raw", "--export", "--import", "--help", "-h"}
    check(taken is not None and "--storage-limit" in beside and not beside & refused
          and listed - commands == beside | refused, "--help tells of each option whether the value options take it "
          f"(not told: {sorted(listed - commands - beside - refused)})", out)
    check("Several --set, --set-raw and --import are all or nothing" in " ".join(out.split()),
          "--help counts --set-raw among the commands that are all or nothing", out)

    # The remote procedure server has a port of its own: the bus's are refused, as is a port that is none.
    for args, says in ((["--rpc", "0"], "carries the device bus"), (["--rpc", "1"], "carries the device bus"),
                       (["--rpc", "2"], "serial port is 4"), (["--uart", "3=0"], "no serial port 3")):
        status, out, err, _ = run(refusals, ["--data", data] + args + ["--headless"], stdin="")
        check(status == 2 and says in err and err.startswith("Error: "), " ".join(args) + " is refused", out + err)

    # The refusals' JVM keeps nothing of one case for the next, which the launcher runs too: not the
    # ASCII of --ascii, which escapes the name given (the next prints its accent), nor the data directory that a refusal
    # took (the launcher's host is not told that another host uses it).
    kept = fresh(work, "kept")
    with open(os.path.join(kept, "article"), "w", encoding="ascii") as f:
        f.write("1\n")
    for args, says in ((["--ascii", "--get", "Temp\u00e9"], "no value named Temp\\xc3\\xa9 "),
                       (["--get", "Temp\u00e9"], "no value named Temp\u00e9 "),
                       (["--article", "5", "--list", "Schema"], "keeps article 1"),
                       (["--article", "7", "--list", "Schema"], "keeps article 1")):
        agree = check if args[0] != "--article" or args[1] == "7" else None
        status, out, err, _ = refusals.run(["--data", kept] + args, agree=agree)
        check(status == 2 and says in err, " ".join(args) + ": refused", out + err)

    # The peers of tools/ without a host: one Error: line, the status of their kind. By this test's
    # interpreter: the shebang's may be a slow wrapper (pyenv's shim).
    tools = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
    for command, expected in (([os.path.join(tools, "rpcpeer.py"), "--port", "1", "get", "70"], 1),
                              ([os.path.join(tools, "rpcpeer.py"), "--port", "1", "frob"], 2),
                              ([os.path.join(tools, "buspeer.py"), "read", "70", "--port", "1"], 1)):
        result = subprocess.run([sys.executable, "-B"] + command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True, timeout=60)
        check(result.returncode == expected and result.stderr.startswith("Error: ") and result.stderr.count("\n") == 1
              and "Traceback" not in result.stderr, " ".join(os.path.basename(c) for c in command[:1]) + " "
              + " ".join(command[1:]) + ": one Error: line, status %d" % expected, result.stdout + result.stderr)


SECTIONS = {
    "console": section_console,
    "speed": section_speed,
    "held": section_held,
    "sysopt": section_sysopt,
    "plant": section_plant,
    "plantset": section_plantset,
    "sets": section_sets,
    "article": section_article,
    "clock": section_clock,
    "paths": section_paths,
    "terminal": section_terminal,
}


def arguments(sections=None):
    """The host and the work directory (made) of the command line, and the section when sections
    are named."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    if sections:
        parser.add_argument("section", choices=sorted(sections))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    return os.path.abspath(args.host), os.path.abspath(args.work), getattr(args, "section", None)


def report():
    """Ends the test: status 1 with the count of failed checks, else 0."""
    if FAILURES:
        print(f"{len(FAILURES)} failed")
        sys.exit(1)
    print("all passed")


def run_section(sections):
    """Runs the section the command line names (from its work directory) and ends with the
    report."""
    host, work, section = arguments(sections)
    os.chdir(work)
    sections[section](host, work)
    report()


if __name__ == "__main__":
    run_section(SECTIONS)
