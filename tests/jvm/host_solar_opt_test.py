#!/usr/bin/env python3
"""A solar optional function as a user sets it up and runs it through the Java host's headless console:
on the solar scheme 1-1-1, frost protection is created by the keys (Solar > Wahlfunktionen > Neue
Wahlfunktion > Frostschutz), saved and confirmed on its set-up page; then the collector at 3.0 degC
with the store at 30 degC runs the solar pump (relay R1) until the collector reaches 6.0 degC.

  host_solar_opt_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

FAILURES = []
MARK = "Solar_SystemId = "


def check(condition, what, output=""):
    if condition:
        print("ok     " + what)
    else:
        print("FAILED " + what)
        if output:
            print("       output was:\n" + "\n".join("         | " + line for line in output.splitlines()))
        FAILURES.append(what)


def raw_of(lines, name):
    found = []
    for line in lines:
        m = re.match(re.escape(name) + r" = .*\[raw (-?\d+)\]", line)
        if m:
            found.append(int(m.group(1)))
    return found


class Session:
    """A headless host driven command by command; each command's output ends at a get of the system id
    sent after it."""

    def __init__(self, host, args):
        self.process = subprocess.Popen([host, "--headless", "--ascii"] + args, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.log = []

    def command(self, text, timeout=180):
        self.process.stdin.write(text + "\nget Solar_SystemId\n")
        self.process.stdin.flush()
        lines = []
        skip = False
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            line = self.process.stdout.readline()
            if line == "":
                break
            line = line.rstrip("\n")
            self.log.append(line)
            if line.startswith(MARK):
                return lines
            # The pictures of the frames are left out.
            if line.startswith("Display "):
                skip = True
                continue
            if skip and (line.startswith("|") or line.startswith("+")):
                continue
            skip = False
            lines.append(line)
        raise RuntimeError(f"no answer to {text!r}; output so far:\n" + "\n".join(self.log[-60:]))

    def screen(self):
        rows = [r for r in self.command("screen") if r.startswith("  ") or r.startswith("> ")]
        return rows

    def title(self):
        rows = self.screen()
        return rows[0].strip() if rows else ""

    def selected(self):
        return next((r[2:].strip() for r in self.screen() if r.startswith("> ")), "")

    def select(self, text, steps=40):
        """Moves down to the line that starts with text (a key the controller missed is pressed again)."""
        for _ in range(steps):
            if self.selected().startswith(text):
                return True
            self.command("tap down\nsleep 1")
        return False

    def enter(self, title, steps=4):
        """OK on the selected line until the page titled title (or a dialog) shows."""
        before = self.title()
        for _ in range(steps):
            self.command("tap ok\nsleep 1")
            now = self.title()
            if now.startswith(title) or (title == "" and now != before):
                return True
        return False

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.process.kill()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    data = os.path.join(os.path.abspath(args.work), "frost")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    result = subprocess.run([host, "--data", data, "--article", "1", "--set", "Solar_SystemId=1-1-1",
                             "--set", "InbetriebnahmeAbgeschlossen=Ja"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=300)
    if result.returncode != 0:
        print(result.stdout)
        sys.exit("FAILED commissioning the data directory")

    session = Session(host, ["--data", data, "--article", "1", "--speed", "10"])
    try:
        session.command("sleep 3")
        screen = "\n".join(session.screen())
        ok = (session.select("Solar") and session.enter("Solar") and session.select("Wahlfunktionen")
              and session.enter("Wahlfunktionen") and session.select("Neue Wahlfunktion")
              and session.enter("Neue Wahlfunktion") and session.select("Frostschutz")
              and session.enter("Frostschutz"))
        screen = "\n".join(session.screen())
        check(ok, "the keys open the set-up page of a new frost protection", screen)
        got = session.command("get Solar_Wf1_Type Solar_Wf1_NeueFunktion Solar_Wf1_MenuId")
        check(raw_of(got, "Solar_Wf1_Type") == [5] and raw_of(got, "Solar_Wf1_NeueFunktion") == [1]
              and raw_of(got, "Solar_Wf1_MenuId") == [484], "it stands in slot 1, new, with page 484",
              "\n".join(got))
        ok = session.select("Speichern") and session.enter("")
        check(ok, "its page offers to save it", "\n".join(session.screen()))
        session.command("tap ok\nsleep 2")
        got = session.command("get Solar_Wf1_Type Solar_Wf1_NeueFunktion Solar_SortierteWf1_Name")
        check(raw_of(got, "Solar_Wf1_Type") == [5] and raw_of(got, "Solar_Wf1_NeueFunktion") == [0]
              and raw_of(got, "Solar_SortierteWf1_Name") == [0x0105], "saving confirms it", "\n".join(got))

        session.command("input S1 3.0C\ninput S2 30C")
        got = session.command("wait until relay R1 on within 2m")
        check(any(l.startswith("wait until relay R1 on: after") for l in got),
              "collector 3.0 degC with the store at 30 degC runs the solar pump", "\n".join(got))
        got = session.command("get Solar_Wf1_Status Relais_Regler_R1_Wert")
        check(raw_of(got, "Solar_Wf1_Status") == [10] and raw_of(got, "Relais_Regler_R1_Wert") == [100],
              "the function is active and the pump at 100 %", "\n".join(got))
        session.command("input S1 6.0C")
        got = session.command("wait until relay R1 off within 2m")
        check(any(l.startswith("wait until relay R1 off: after") for l in got),
              "6.0 degC at the collector stops it", "\n".join(got))
    finally:
        session.close()

    # Confirmed, it is kept over a restart.
    result = subprocess.run([host, "--data", data, "--article", "1", "--get", "Solar_Wf1_Type"],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    check("[raw 5]" in result.stdout, "the confirmed function is kept for the next start", result.stdout)

    if FAILURES:
        print(f"{len(FAILURES)} failed")
        sys.exit(1)
    print("all passed")


if __name__ == "__main__":
    main()
