#!/usr/bin/env python3
"""The host's exit status where several things end a run, one table of cases as a user meets
them, through the launcher run-host and through run.sh (a copy of the checkout's, whose build is
the host under test):

  - output lost on its way (standard output or error on a full device) fails a run that went
    well with status 4, said in one line on the other stream; a failure before it keeps its status;
  - a console script ends with its first failure's status, also when a later "wait until" runs out;
  - a Ctrl-C or SIGTERM while the stop waits for a program to read the picture's pipe ends that
    wait: the picture is refused, and the stop so cut short ends with 1, through either
    launcher; a signal that stops a
    running host still ends it with 130 or 143 through run.sh;
  - a SIGTERM to run.sh's group that its host ends on at once: run.sh ends with 143 every time,
    whether its trap finds the host still there or gone (a stand-in host, as the race is run.sh's).

  host_status_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""

import os
import shutil
import signal
import subprocess
import sys
import threading
from concurrent.futures import ThreadPoolExecutor

import prepared
from host_tool_test import arguments, check, fresh, report

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def launcher_checkout(host, work, runner=None):
    """A checkout of run.sh whose build is the host under test (and the RUNNER that starts it, by
    default the one built beside it), with nothing to build. Made before
    the test's threads start processes: a child forked while the copy of run.sh is still open for
    writing holds it open until the child execs, and meanwhile it cannot be run ("Text file busy")."""
    root = fresh(work, "checkout")
    shutil.copy(os.path.join(CHECKOUT, "run.sh"), os.path.join(root, "run.sh"))
    os.makedirs(os.path.join(root, "build", "host"))
    with open(os.path.join(root, "build", "build.ninja"), "w") as f:
        f.write("".join("build %s: phony\n" % target for target in ("zorvovm", "zorvovm_host",
                                                                     "zorvovm_host_archive")))
    with open(os.path.join(root, "build", "CMakeCache.txt"), "w") as f:
        f.write("ZVM_WITH_JAVA:BOOL=ON\n")
    os.symlink(host, os.path.join(root, "build", "host", "run-host"))
    os.symlink(runner or os.path.join(os.path.dirname(host), "host-runner"),
               os.path.join(root, "build", "host", "host-runner"))
    return os.path.join(root, "run.sh")


def run_case(launcher, args, stdin, lost, marker, signal_number):
    """(status, stdout, stderr) of one run; `lost` names the stream put on the full device; with a
    marker, the signal goes to the launcher once the marker's line came."""
    streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
    device = None
    if lost:
        device = open("/dev/full", "wb")
        streams[lost] = device
    process = subprocess.Popen([launcher] + args, stdin=subprocess.PIPE, **streams)
    told = {"stdout": [], "stderr": []}

    def drain(name, pipe):
        for line in iter(pipe.readline, b""):
            told[name].append(line.decode("utf-8", "backslashreplace"))
            if marker and name == "stdout" and marker in told[name][-1]:
                seen.set()

    seen = threading.Event()
    readers = [threading.Thread(target=drain, args=(name, getattr(process, name)))
               for name in ("stdout", "stderr") if streams[name] is subprocess.PIPE]
    for reader in readers:
        reader.start()
    if stdin is not None:
        process.stdin.write(stdin.encode())
        process.stdin.close()
    if marker:
        if seen.wait(120):
            process.send_signal(signal_number)
        else:
            process.kill()
    try:
        status = process.wait(120)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
    if stdin is None:
        process.stdin.close()
    for reader in readers:
        reader.join()
    if device:
        device.close()
    return status, "".join(told["stdout"]), "".join(told["stderr"])


def pipe(work, name):
    """A named pipe that no program reads."""
    path = os.path.join(work, name)
    os.mkfifo(path)
    return path


def cases(work):
    console = ["--headless", "--no-frames", "--speed", "0"]
    # Said once the settings are saved and the stop waits on the pipe alone.
    waits = "The display goes to"
    runs = "The controller runs; Ctrl-C stops it."
    # (what, launcher, arguments, standard input, stream lost, marker, signal, status, a line said)
    on_pipe = []
    for number, (launcher, signal_number) in enumerate([("host", signal.SIGINT), ("run.sh", signal.SIGTERM),
                                                        ("run.sh", signal.SIGINT)]):
        fifo = pipe(work, "picture%d.fifo" % number)
        on_pipe.append(("%s while the stop waits on the picture's pipe (%s)" % (signal_number.name, launcher),
                        launcher, console + ["--png", fifo], "", None, waits, signal_number, 1,
                        "Error: --png %s: cannot write %s: the host was stopped meanwhile" % (fifo, fifo)))
    return on_pipe + [
        ("--get Language > /dev/full", "host", ["--get", "Language"], "", "stdout", None, None, 4,
         "Error: standard output could not be written (no space left on the device)"),
        ("--list 'Lang*' > /dev/full", "host", ["--list", "Lang*"], "", "stdout", None, None, 4,
         "Error: standard output could not be written"),
        ("--help > /dev/full", "host", ["--help"], "", "stdout", None, None, 4,
         "Error: standard output could not be written"),
        ("a console whose output is lost", "host", console, "get Language\n", "stdout", None, None, 4,
         "Error: standard output could not be written"),
        # Its refusal is lost, and told on the other stream; the refusal's status stays.
        ("--get Nope 2> /dev/full", "host", ["--get", "Nope"], "", "stderr", None, None, 2,
         "Error: standard error could not be written (no space left on the device)"),
        ("a script with foo, then a wait that runs out", "host", console,
         "foo\nwait until relay R1 on within 1s\n", None, None, None, 2, "Error: wait until relay R1 on: not within"),
        ("a script whose wait runs out", "host", console, "wait until relay R1 on within 1s\n", None, None, None, 5,
         "Error: wait until relay R1 on: not within"),
        ("SIGTERM to a running host (run.sh)", "run.sh", console, None, None, runs, signal.SIGTERM, 143, "Stopped."),
        ("Ctrl-C to a running host (run.sh)", "run.sh", console, None, None, runs, signal.SIGINT, 130, "Stopped."),
    ]


def one(host, run_sh, top, work, number, case):
    what, launcher, args, stdin, lost, marker, signal_number, status, says = case
    # No case is about a first start: each begins on a copy of a data directory set up once.
    data = prepared.copy(host, top, "case%d" % number, folder=work)
    got, out, err = run_case(host if launcher == "host" else run_sh, ["--data", data] + args, stdin, lost,
                             marker, signal_number)
    text = out + err
    errors = [line for line in text.splitlines() if line.startswith("Error:")]
    other = {"stdout": err, "stderr": out}.get(lost, text)
    check(got == status and says in other and "Exception" not in text and len(errors) <= 2,
          "%s: status %d, says %r (status %d)" % (what, status, says, got), text)
    if lost:
        check(sum(line.startswith("Error: standard ") for line in other.splitlines()) == 1,
              "%s: the lost output is told in one line" % what, text)


def group_ends_at_once(host, work):
    """run.sh's group stopped while its host ends on the same signal at once: 60 tries (the trap
    came after the host was gone in some 8 of 100 on an 8-core machine, and ended run.sh with 1)."""
    checkout = os.path.dirname(launcher_checkout(os.path.join(work, "quick-host"), fresh(work, "quick"),
                                                 os.path.join(os.path.dirname(host), "host-runner")))
    quick = os.path.join(checkout, "build", "host", "run-host")
    os.remove(quick)
    with open(quick, "w") as f:
        f.write("#!/bin/sh\ntrap 'exit 143' TERM\necho ready\nwhile :; do sleep 0.01; done\n")
    os.chmod(quick, 0o755)
    statuses = {}
    for _ in range(60):
        process = subprocess.Popen([os.path.join(checkout, "run.sh")], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   start_new_session=True)
        ready = process.stdout.readline()
        os.killpg(process.pid, signal.SIGTERM)
        out = ready + process.stdout.read()
        status = process.wait()
        statuses.setdefault(status, out)
    check(list(statuses) == [143], "a SIGTERM to run.sh's group that its host ends on at once: status 143 every"
          " time (%s)" % ", ".join(map(str, sorted(statuses))), "".join(statuses.values()))


def main():
    host, top, _ = arguments()
    work = fresh(top, "cases")
    os.chdir(work)
    run_sh = launcher_checkout(host, work)
    group_ends_at_once(host, work)
    table = cases(work)
    if not os.path.exists("/dev/full"):
        print("skip   the cases of lost output: this system has no /dev/full")
        table = [case for case in table if not case[4]]
    with ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(one, host, run_sh, top, work, number, case) for number, case in enumerate(table)]:
            done.result()
    report()


if __name__ == "__main__":
    main()
