#!/usr/bin/env python3
"""The host's stop and its saves hold as they are told. Each section is a test of its own:

  paused  the host stopped (SIGTSTP) for 20 s while its stop saves, then
        continued: the save is waited for, status 0, and the next start reads
        the values set; a --set whose writes each take 20 ms more tells its
        save in order before "Stopped." when a SIGTERM comes while it saves
  stuck  writes to storage area 1 the system keeps interrupting (EINTR) or
        refusing for now (EAGAIN): a SIGTERM ends the host with one line that
        says the settings were not saved and names one limit, status 1, and
        the next start reads the values as they were; a further SIGTERM ends
        it at once and says what may be lost
  faults  an area that cannot be opened is told once in a run; a data
        directory whose file system takes no locks (ENOLCK) runs read-only and
        says so, and a --set there is refused in one line: no host writes it
  order  --png into a pipe no program reads: the stop says at once that it
        waits for a reader, and the pipe's Error: line comes before "Stopped."

The faults are made with strace's fault injection; a section that needs it is
passed over where strace is missing or cannot trace.

  host_stop_test.py --host RUN_HOST --work DIR SECTION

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

from host_tool_test import FAILURES, check

# Wall-clock limits only bound a test that hangs.
DEADLINE = 300
VALUE = "Heizung_Heizkreis3_TSommerNacht"


def fresh(work, name):
    path = os.path.join(work, name)
    shutil.rmtree(path, ignore_errors=True)
    return path


def run(command, stdin=None):
    result = subprocess.run(command, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=DEADLINE)
    return result.returncode, result.stdout


def stored(host, data):
    """The value as the next start reads it (its raw number), and the start's output."""
    status, out = run([host, "--data", data, "--get", VALUE])
    for line in out.splitlines():
        if line.startswith(VALUE + " = "):
            return line.split("[raw ")[1].rstrip("]"), out
    return None, out


def strace_works():
    if shutil.which("strace") is None:
        return False
    return subprocess.run(["strace", "-f", "-o", "/dev/null", "true"]).returncode == 0


def traced(fault):
    return ["strace", "-f", "-o", "/dev/null"] + fault


def host_pid(process):
    """The host's process under strace (the launcher execs the JVM in the process strace starts)."""
    with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as children:
        return int(children.read().split()[0])


def read_until(process, text, lines):
    """Reads the process's lines until one holds the text; False at the end of its output."""
    for line in process.stdout:
        lines.append(line)
        if text in line:
            return True
    return False


def console(command, data, extra=()):
    return subprocess.Popen(command + ["--headless", "--no-frames", "--data", data] + list(extra),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def section_paused(host, work):
    data = fresh(work, "paused")
    process = console([host], data)
    lines = []
    process.stdin.write("set %s=23\n" % VALUE)
    process.stdin.flush()
    check(read_until(process, VALUE + " = 23", lines), "the console set the value", "".join(lines))
    # The end of the input stops the host; it is held while its stop saves.
    process.stdin.close()
    time.sleep(0.05)
    process.send_signal(signal.SIGTSTP)
    time.sleep(20)
    process.send_signal(signal.SIGCONT)
    out = "".join(lines) + process.stdout.read()
    status = process.wait(timeout=DEADLINE)
    check(status == 0 and "not saved" not in out, "a stop held for 20 s while it saves waits for the save",
          out + "\nstatus %d" % status)
    raw, start = stored(host, data)
    check(raw == "230" and "damaged" not in start, "the next start reads what the stop saved", start)

    if not strace_works():
        print("strace is missing or cannot trace: the slow save's order is not looked at")
        return
    data = fresh(work, "slow")
    # A save syncs a handful of times: 0.4 s each keeps it going for seconds.
    process = subprocess.Popen(traced(["-e", "trace=fdatasync", "-e", "inject=fdatasync:delay_exit=400000"])
                               + [host, "--data", data, "--set", VALUE + "=22"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    lines = []
    check(read_until(process, "Saving the settings...", lines), "the --set saves", "".join(lines))
    time.sleep(1)
    os.kill(host_pid(process), signal.SIGTERM)
    out = "".join(lines) + process.stdout.read()
    process.wait(timeout=DEADLINE)
    told = [line for line in out.splitlines() if line in ("The settings are saved.", "Stopped.")]
    check(told == ["The settings are saved.", "Stopped."], "a SIGTERM during a save: the save is told before "
          "\"Stopped.\"", out)


def section_stuck(host, work):
    if not strace_works():
        print("strace is missing or cannot trace: nothing to look at")
        return
    def case(fault, signals):
        data = fresh(work, "stuck-%s-%d" % (fault, signals))
        run([host, "--data", data, "--get", VALUE])
        area = os.path.join(data, "storage", "area-1.bin")
        process = subprocess.Popen(traced(["-P", area, "-e", "trace=pwrite64", "-e",
                                           "inject=pwrite64:error=%s:when=1+" % fault])
                                   + [host, "--headless", "--no-frames", "--data", data], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        lines = []
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.flush()
        read_until(process, VALUE + " = 23", lines)
        # The controller writes the change within its next seconds, and that write hangs.
        time.sleep(3)
        pid = host_pid(process)
        os.kill(pid, signal.SIGTERM)
        if signals == 2:
            time.sleep(2)
            os.kill(pid, signal.SIGTERM)
        # The input stays open: its end would stop the host by itself.
        reader = threading.Thread(target=lambda: lines.append(process.stdout.read()))
        reader.start()
        reader.join(120)
        if reader.is_alive():
            os.kill(pid, signal.SIGKILL)
            process.kill()
            reader.join()
            lines.append("(did not end within 120 s)")
        status = process.wait()
        process.stdin.close()
        out = "".join(lines)
        what = "writes to area 1 failing with %s, %d SIGTERM(s)" % (fault, signals)
        if signals == 1:
            told = [line for line in out.splitlines() if "not saved" in line]
            check(status == 1 and len(told) == 1 and len(re.findall(r"\d+ s\b", told[0])) == 1,
                  what + ": ends, status 1, one line that names one limit", out + "\nstatus %s" % status)
        else:
            check(status == 1 and "Stopped again while the settings were being saved" in out,
                  what + ": the second ends it at once and says what may be lost", out + "\nstatus %s" % status)
        raw, start = stored(host, data)
        check(signals == 2 or raw == "140" and "damaged" not in start,
              what + ": the next start reads the values as they were told", start)

    # Each case waits out the stop's limit of writes that hang: the four side by side.
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(case, fault, signals) for fault in ("EINTR", "EAGAIN") for signals in (1, 2)]:
            done.result()


def section_faults(host, work):
    if not strace_works():
        print("strace is missing or cannot trace: nothing to look at")
        return
    data = fresh(work, "unopened")
    run([host, "--data", data, "--get", VALUE])
    area = os.path.join(data, "storage", "area-1.bin")
    status, out = run(traced(["-P", area, "-e", "trace=openat", "-e", "inject=openat:error=EACCES"])
                      + [host, "--data", data, "--get", VALUE])
    told = [line for line in out.splitlines() if line.startswith("Storage area 1 (")]
    check(len(told) == 1 and "permission denied" in told[0], "an area that cannot be opened is told once, with its "
          "cause", out)

    data = fresh(work, "nolocks")
    run([host, "--data", data, "--get", VALUE])
    lock = os.path.join(data, "lock")
    nolocks = traced(["-P", lock, "-e", "trace=fcntl", "-e", "inject=fcntl:error=ENOLCK:when=1+"])
    status, out = run(nolocks + [host, "--data", data, "--get", VALUE])
    check(status == 0 and "Another host" not in out and "takes no locks" in out and "read-only for this run" in out,
          "a file system without locks: the run reads the directory and says why", out)
    status, out = run(nolocks + [host, "--data", data, "--set", VALUE + "=23"])
    errors = [line for line in out.splitlines() if line.startswith("Error:")]
    check(status == 1 and len(errors) == 1 and "takes no locks" in errors[0] and "Another host" not in out,
          "a file system without locks: a --set is refused in one line that says why", out)
    raw, start = stored(host, data)
    check(raw == "140", "a file system without locks: nothing was written", start)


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("section", choices=["paused", "stuck", "faults", "order"])
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    host = os.path.abspath(args.host)
    {"paused": section_paused, "stuck": section_stuck, "faults": section_faults,
     "order": section_order}[args.section](host, args.work)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
