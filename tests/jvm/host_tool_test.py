#!/usr/bin/env python3
"""The Java host as a user drives it (the run-host launcher that run.sh execs):
headless console scripts piped into --headless, and the value commands of the
command line. Each section is a test of its own:

  console  a scripted session that ends at the end of its input; a wait that
           runs out; screen on the main menu
  speed    a one-hour plant scenario at --speed, every one-second step counted
  plant    the solar scheme 1-1-1 chosen by the wizard's keys and by --set, then
           S1 80 C and S2 20 C turn relay R1 on (read by wait until)
  sets     several --set and --import change all or nothing; what --set keeps
  paths    the bad paths: --png and --export into a folder, a missing folder,
           an unwritable place; --help

  host_tool_test.py --host RUN_HOST --work DIR SECTION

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


def check(condition, what, output=""):
    if condition:
        print("ok     " + what)
    else:
        print("FAILED " + what)
        if output:
            print("       output was:\n" + "\n".join("         | " + line for line in output.splitlines()))
        FAILURES.append(what)


def run(host, args, stdin=None, timeout=300):
    """Runs the host; (status, stdout, stderr, seconds)."""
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


def commission(host, data, *extra):
    status, out, err, _ = run(host, ["--data", data, *extra, "--set", "InbetriebnahmeAbgeschlossen=Ja"])
    if status != 0:
        print(out + err)
        sys.exit("FAILED commissioning the data directory")


def section_console(host, work):
    data = fresh(work, "console")
    commission(host, data)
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
        "",
    ])
    status, out, err, seconds = run(host, ["--headless", "--ascii", "--data", data], stdin=script)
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
    check(re.search(r"^> .*", text, re.M) is not None and "-" * 20 in text,
          "screen prints the main menu's lines with the selected one marked", text)
    check(any(l.startswith("wait until Sensor_Regler_S1_Wert > 40 within 30s: after") or
              l.startswith("wait until Sensor_Regler_S1_Wert > 40: after") for l in lines),
          "wait until reads a value against a number in its unit", text)
    check(raw_of(lines, "Sensor_Regler_S1_Wert")[-1] == 450, "the input set reads 45.0 degC", text)

    # The settings set in the console were saved at the stop, the input is kept.
    status, out, err, _ = run(host, ["--data", data, "--get", "Heizung_Heizkreis3_TSommerNacht"])
    check("[raw 160]" in out, "what the console set is saved when the input ends", out + err)
    check(os.path.exists(os.path.join(data, "inputs")), "the inputs are kept in the data directory")

    # A wait that runs out ends the session at once, with status 5.
    script = "wait until relay R7 on within 3s\nget Language\n"
    status, out, err, _ = run(host, ["--headless", "--ascii", "--data", data], stdin=script)
    lines = console_lines(out)
    text = "\n".join(lines)
    check(status == 5, f"a wait that runs out ends the host with status 5 (got {status})", text + err)
    check("Error: wait until relay R7 on: not within 3 s (relay R7 off)" in text, "and says what it waited for",
          text)
    check(not raw_of(lines, "Language"), "the commands after it do not run", text)


def section_speed(host, work):
    data = fresh(work, "speed")
    commission(host, data)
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
    check(seconds < 60, f"an hour of the controller's time runs in under a minute ({seconds:.1f} s)")
    counted = raw_of(lines, "Betriebssekunden")
    clock = raw_of(lines, "Systemdatum")
    check(len(counted) == 3 and len(clock) == 3, "the values were read", text)
    if len(counted) == 3 and len(clock) == 3:
        steps = counted[1] - counted[0]
        passed = clock[1] - clock[0]
        check(steps >= 3600 and abs(steps - passed) <= 2,
              f"every second of the hour ran its one-second step ({steps} steps in {passed} s of the clock)")
        steps = counted[2] - counted[1]
        passed = clock[2] - clock[1]
        check(steps >= 1800 and abs(steps - passed) <= 2,
              f"advance runs every one-second step too ({steps} steps in {passed} s of the clock)")
    check(any(l.startswith("Advanced 30 min in ") for l in lines), "advance says how fast it ran", text)


SECTIONS = {
    "console": section_console,
    "speed": section_speed,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("section", choices=sorted(SECTIONS))
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    os.makedirs(args.work, exist_ok=True)
    os.chdir(args.work)
    SECTIONS[args.section](host, os.path.abspath(args.work))
    if FAILURES:
        print(f"{len(FAILURES)} failed")
        sys.exit(1)
    print("all passed")


if __name__ == "__main__":
    main()
