#!/usr/bin/env python3
"""run.sh's build as a user meets it, one table of cases, each in a checkout of run.sh of its own
whose build is a stand-in: a build.ninja of a few steps that the real ninja runs (one of them waits
until it is stopped), or no build files yet and a cmake on PATH that waits or fails. The checkout's
own build is not touched.

  - a stop at any moment before the host starts (a Ctrl-C to the group, as a terminal sends it, or
    SIGINT, SIGTERM or SIGHUP to run.sh alone or to its group; during the configuration, during the
    build's first step, as in its check that nothing changed, and after steps were done; also a
    Ctrl-C to the group of a run.sh that ignores SIGINT, as a script's background job does, which
    reaches CMake or ninja alone): the signal's status, one line that says where it stopped, that
    nothing was changed and where the build's log is; never "The build failed"; the waiting step
    ended with it, no host started and no data directory was made;
  - a stop during the package step (a scripts/ensure-deps.sh that waits): the signal's status, one
    line that says so and how to finish it, and that no settings were changed (not that nothing was:
    apt-get may have been halfway); nothing configured;
  - a step or a configuration that fails: its messages, "The build failed" or "could not be
    configured", status 1;
  - the count of the steps: into a pipe the first count, the last and at most one every 5 s between;
    at a terminal one line rewritten in place, which ends in a line of its own (also where a Ctrl-C
    typed at the terminal stops the build); nothing where nothing is to be built.

  launcher_build_test.py --host RUN_HOST --work DIR

Exit status 0 passes, 1 fails.
"""

import os
import pty
import re
import shutil
import signal
import subprocess
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from host_requests_test import drain
from host_status_test import launcher_checkout
from host_tool_test import arguments, check, fresh, report
from rpc_peer_test import eventually

HANG = 120
BUILDING = "Building the controller and its host: "
# A step that waits until it is stopped, as one process: the id it writes is its process group's
# too (ninja gives each step a group of its own).
WAITING = "echo $$ > {started} && exec sleep 3600"
# CMake ends on SIGINT even where it began with SIGINT ignored; so does its stand-in, which says it
# waits only once it takes SIGINT (a signal sent before would find it still ignored).
CMAKE_WAITING = ("echo '-- Configuring'\n"
                 "exec env --default-signal=INT sh -c 'echo $$ > {started} && exec sleep 3600'")


def checkout(host, work, name, steps=None, cmake=None, packages="exit 0"):
    """A checkout of run.sh whose build runs the shell commands STEPS one after the other, or that is
    not configured yet and finds a cmake that runs CMAKE (a shell script's body) first on PATH; its
    scripts/ensure-deps.sh runs PACKAGES: (run.sh, its build folder, the environment to run it in)."""
    run_sh = launcher_checkout(host, fresh(work, name))
    root = os.path.dirname(run_sh)
    build = os.path.join(root, "build")
    os.makedirs(os.path.join(root, "scripts"))
    # The packages are the machine's: the check of them is no part of these cases but their own.
    script(os.path.join(root, "scripts", "ensure-deps.sh"), packages)
    environment = dict(os.environ)
    if cmake is not None:
        os.remove(os.path.join(build, "build.ninja"))
        tools = os.path.join(root, "tools-on-path")
        os.makedirs(tools)
        script(os.path.join(tools, "cmake"), cmake)
        environment["PATH"] = tools + os.pathsep + environment["PATH"]
    else:
        rules = ["rule step\n  command = $cmd\n  description = $desc\n"]
        before = ""
        for number, command in enumerate(steps, 1):
            rules.append("build s%d: step%s\n  cmd = %s && touch s%d\n  desc = Step %d\n"
                         % (number, before, command.replace("$", "$$"), number, number))
            before = " | s%d" % number
        rules.append("build zorvovm: phony s%d\n" % len(steps))
        rules += ["build %s: phony zorvovm\n" % target for target in ("zorvovm_host", "zorvovm_host_archive")]
        with open(os.path.join(build, "build.ninja"), "w") as f:
            f.write("".join(rules))
    return run_sh, build, environment


def script(path, body):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, 0o755)


def started_pid(path):
    """The id the waiting step wrote, once it is written whole; None before."""
    try:
        with open(path) as f:
            text = f.read()
    except FileNotFoundError:
        return None
    return int(text) if text.endswith("\n") else None


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def end_of(step):
    """Whether the waiting step (its id, or None) had ended; a step left running is ended now, as it
    holds run.sh's output open."""
    if step is None or gone(step):
        return True
    os.kill(step, signal.SIGKILL)
    return False


def piped(run_sh, args, environment, started=None, signal_number=None, to_group=False, ignoring=False):
    """(status, stdout, stderr, whether the waiting step had ended with run.sh) of run.sh with its
    output into pipes; with STARTED, the signal (if any) goes once the waiting step wrote its id there;
    IGNORING, run.sh starts with SIGINT ignored, as a job a script starts in the background."""
    command = [run_sh] + args
    if ignoring:
        command = ["bash", "-c", 'trap "" INT; exec "$0" "$@"'] + command
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=environment, start_new_session=True)
    told = {}
    readers = [threading.Thread(target=lambda name=name: told.__setitem__(name, getattr(process, name).read()))
               for name in ("stdout", "stderr")]
    for reader in readers:
        reader.start()
    step = None
    if started:
        step = eventually(lambda: started_pid(started), HANG)
        if step and signal_number:
            if to_group:
                os.killpg(process.pid, signal_number)
            else:
                process.send_signal(signal_number)
    try:
        status = process.wait(HANG)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
    ended = end_of(step)
    for reader in readers:
        reader.join()
    return status, told["stdout"].decode("utf-8", "replace"), told["stderr"].decode("utf-8", "replace"), ended


def at_terminal(run_sh, args, environment, started=None, ready=None):
    """(status, what the terminal showed, whether the waiting step had ended with run.sh) of run.sh
    started at a terminal;
    with STARTED, a Ctrl-C is typed once the waiting step wrote its id there and the terminal shows
    READY (a Ctrl-C drops what the terminal has not shown yet, as a person types it at what they see)."""
    pid, master = pty.fork()
    if pid == 0:
        os.execve(run_sh, [run_sh] + args, dict(environment, TERM="xterm"))
    closing = threading.Event()
    shown = []
    screen = threading.Thread(target=drain, args=(master, closing, shown), daemon=True)
    screen.start()
    step = None
    if started:
        step = eventually(lambda: started_pid(started), HANG)
        if step and eventually(lambda: ready.encode() in b"".join(shown), HANG):
            os.write(master, b"\x03")
    end = time.monotonic() + HANG
    status = None
    while status is None:
        done, raw = os.waitpid(pid, os.WNOHANG)
        if done:
            status = os.waitstatus_to_exitcode(raw)
        elif time.monotonic() > end:
            os.kill(pid, signal.SIGKILL)
        else:
            time.sleep(0.05)
    ended = end_of(step)
    # What the terminal still holds is read before it closes: the reader ends once every program
    # that had the terminal closed it.
    screen.join(HANG)
    closing.set()
    screen.join()
    os.close(master)
    return status, b"".join(shown).decode("utf-8", "replace"), ended


def lines_shown(screen):
    """The terminal's lines as they stand once each was rewritten: what follows the last carriage
    return of each, without the erase to the line's end."""
    return [line.split("\r")[-1].replace("\x1b[K", "") for line in screen.replace("\r\n", "\n").split("\n")]


STOPS = [
    # (what, phase, signal, to the group, status, run.sh started with SIGINT ignored)
    ("Ctrl-C during the configuration", "configure", signal.SIGINT, True, 130, False),
    ("SIGTERM to run.sh during the configuration", "configure", signal.SIGTERM, False, 143, False),
    ("Ctrl-C to a script's background job (SIGINT ignored) during the configuration", "configure", signal.SIGINT,
     True, 130, True),
    ("Ctrl-C during the build's first step (its check that nothing changed)", "first", signal.SIGINT, True, 130,
     False),
    ("SIGINT to run.sh during the build's first step", "first", signal.SIGINT, False, 130, False),
    ("Ctrl-C during the build", "later", signal.SIGINT, True, 130, False),
    ("SIGTERM to run.sh during the build", "later", signal.SIGTERM, False, 143, False),
    ("SIGTERM to run.sh's group during the build", "later", signal.SIGTERM, True, 143, False),
    ("a closed terminal (SIGHUP to the group) during the build", "later", signal.SIGHUP, True, 129, False),
    ("SIGHUP to run.sh during the build", "later", signal.SIGHUP, False, 129, False),
    ("Ctrl-C to a script's background job (SIGINT ignored) during the build", "later", signal.SIGINT, True, 130,
     True),
    ("Ctrl-C during the package step", "packages", signal.SIGINT, True, 130, False),
    ("SIGTERM to run.sh's group during the package step", "packages", signal.SIGTERM, True, 143, False),
    # The step sends it, and then ends well: run.sh waits for the step to end, as apt-get is never cut
    # short from run.sh.
    ("SIGTERM to run.sh alone during the package step", "packages done", signal.SIGTERM, False, 143, False),
]
# What run.sh's line says after "Error: stopped at the start, ", by the phase.
STOPPED = {
    "configure": "during the build's configuration (CMake's output so far is in {log}). Nothing was changed.",
    "first": "during the build (its output so far is in {log}). Nothing was changed.",
    "later": "during the build (its output so far is in {log}). Nothing was changed.",
    "packages": "during the package step; run ./run.sh again to finish it. No settings were changed.",
    "packages done": "once the package step was done. No settings were changed.",
}


def stop(host, work, number, row):
    """Writes the case's checkout; returns its run."""
    what, phase, signal_number, to_group, status, ignoring = row
    name = "stop%d" % number
    started = os.path.join(work, name + ".started")
    wait = WAITING.format(started=started)
    configured = os.path.join(work, name + ".configured")
    if phase == "configure":
        run_sh, build, environment = checkout(host, work, name, cmake=CMAKE_WAITING.format(started=started))
    elif phase == "packages":
        run_sh, build, environment = checkout(host, work, name, cmake="touch %s" % configured, packages=wait)
    elif phase == "packages done":
        run_sh, build, environment = checkout(host, work, name, cmake="touch %s" % configured,
                                              packages="kill -%d $PPID && echo $$ > %s" % (signal_number, started))
    else:
        run_sh, build, environment = checkout(host, work, name, steps=(["true", "true"]
                                                                        if phase == "later" else []) + [wait])
    data = os.path.join(work, name + "-data")

    def run():
        got, out, err, ended = piped(run_sh, ["--data", data, "--set", "Language=English"], environment, started,
                                     None if phase == "packages done" else signal_number, to_group, ignoring)
        log = os.path.join(build, "run-build.log")
        line = "Error: stopped at the start, " + STOPPED[phase].format(log=log) + "\n"
        check(started_pid(started) is not None, "%s: the step that waits began" % what, out + err)
        check(got == status and err.endswith(line) and (out + err).count("Error:") == 1
              and "failed" not in err and "could not" not in err,
              "%s: status %d, one line that it stopped, where and what was not changed (status %d)"
              % (what, status, got), out + err)
        if phase == "later":
            check(err.startswith(BUILDING + "1/3\n"), "%s: the count shown before" % what, err)
        check(out == "" and not os.path.exists(data), "%s: no host started, no data directory made" % what,
              out + "\n".join(os.listdir(work)))
        check(ended, "%s: the waiting step ended with run.sh" % what)
        if phase.startswith("packages"):
            check(not os.path.exists(configured) and not os.path.exists(log), "%s: nothing configured" % what)
        else:
            check(os.path.isfile(log) and (phase == "configure" or "build stopped" in open(log).read()),
                  "%s: the log kept, which says that the build stopped" % what)

    return run

def failures(host, work):
    """A step and a configuration that fail: their messages and status 1, no host. Writes the
    checkouts; returns the run."""
    message = "heating_circuits.cpp:12:3: error: expected ';' before '}' token"
    step = checkout(host, work, "failing-step", steps=["true", "echo \"%s\"; exit 1" % message])
    cmake_message = "CMake Error at CMakeLists.txt:3 (project): no compiler"
    configuration = checkout(host, work, "failing-configuration", cmake="echo '%s' >&2\nexit 1" % cmake_message)
    data = os.path.join(work, "failing-step-data")

    def run():
        run_sh, build, environment = step
        got, out, err, _ = piped(run_sh, ["--data", data], environment)
        log = os.path.join(build, "run-build.log")
        check(got == 1 and message + "\n" in err and "FAILED: s2" in err
              and err.endswith("The build failed: its messages are above (all of the build's output in %s).\n" % log)
              and "Error:" not in err and out == "" and not os.path.exists(data),
              "a step that fails: its messages, the build failed, status 1 (status %d)" % got, out + err)

        run_sh, build, environment = configuration
        got, out, err, _ = piped(run_sh, ["--data", data], environment)
        check(got == 1 and err == "Configuring the build...\n%s\nThe build could not be configured (CMake's "
              "messages are above).\n" % cmake_message and out == "" and not os.path.exists(data),
              "a configuration that fails: its messages, status 1 (status %d)" % got, out + err)

    return run


def progress(host, work):
    """The count of the steps into a pipe, and at a terminal; nothing once nothing is to be built.
    Writes the checkouts; returns the run."""
    steps = 30
    into_pipe = checkout(host, work, "piped", steps=["true"] * steps)
    terminal = checkout(host, work, "terminal", steps=["true"] * 3)
    started = os.path.join(work, "typed.started")
    typed = checkout(host, work, "typed", steps=["true", WAITING.format(started=started)])
    data = os.path.join(work, "typed-data")

    def run():
        run_sh, build, environment = into_pipe
        began = time.monotonic()
        got, out, err, _ = piped(run_sh, ["--help"], environment)
        seconds = time.monotonic() - began
        counts = re.findall(r"^%s(\d+)/%d$" % (BUILDING, steps), err, re.M)
        check(got == 0 and out.startswith("Usage:") and err == "".join("%s%s/%d\n" % (BUILDING, count, steps)
                                                                        for count in counts),
              "into a pipe: lines of the count alone, then the host (status %d)" % got, out[:200] + err)
        # The first count, the last, and between them one line at most every 5 s of the run.
        numbers = [int(count) for count in counts]
        check(numbers[:1] == [1] and numbers[-1:] == [steps] and numbers == sorted(set(numbers))
              and len(numbers) <= 2 + seconds // 5,
              "into a pipe: the first count, the last, no line a step (%d lines in %.1f s)" % (len(numbers), seconds),
              err)
        got, out, err, _ = piped(run_sh, ["--help"], environment)
        check(got == 0 and err == "", "nothing to build: nothing said (status %d)" % got, err)

        run_sh, build, environment = terminal
        got, screen, _ = at_terminal(run_sh, ["--help"], environment)
        shown = lines_shown(screen)
        check(got == 0 and "\r%s1/3\x1b[K" % BUILDING in screen and shown[0] == BUILDING + "3/3"
              and shown[1].startswith("Usage:"),
              "at a terminal: the count rewritten on one line, which ends before the host's output (status %d)" % got,
              screen[:300])

        run_sh, build, environment = typed
        got, screen, ended = at_terminal(run_sh, ["--data", data], environment, started, BUILDING + "1/2")
        shown = [line for line in lines_shown(screen) if line]
        check(got == 130 and len(shown) == 2
              and re.fullmatch(re.escape(BUILDING) + r"1/2(\^C)?", shown[0]) is not None
              and shown[1].startswith("Error: stopped at the start, during the build (")
              and not os.path.exists(data) and ended,
              "at a terminal, a Ctrl-C typed during the build: the count's line, then the stop's (status %d)" % got,
              screen)

    return run


def main():
    host, top, _ = arguments()
    work = fresh(top, "cases")
    # Every checkout is written before any case starts a process: a child forked while another
    # thread still has one of its scripts open for writing holds it open until the child execs, and
    # meanwhile the script cannot be run ("Text file busy").
    runs = [stop(host, work, number, row) for number, row in enumerate(STOPS)]
    runs += [failures(host, work), progress(host, work)]
    with ThreadPoolExecutor(4) as pool:
        for job in [pool.submit(run) for run in runs]:
            job.result()
    report()


if __name__ == "__main__":
    main()
