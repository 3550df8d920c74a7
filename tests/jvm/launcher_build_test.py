#!/usr/bin/env python3
"""run.sh's build as a user meets it, one table of cases, each in a checkout of run.sh of its own
whose build is a stand-in: a build.ninja of a few steps that the real ninja runs (one of them waits
until it is stopped, or ends ninja), or no build files yet and a cmake on PATH that waits, fails or
is killed. The checkout's own build is not touched.

  - a stop at any moment before the host starts (a Ctrl-C to the group, as a terminal sends it, or
    SIGINT, SIGTERM or SIGHUP to run.sh alone or to its group; during the configuration, during the
    build's first step, before any was done, and after steps were done; also a Ctrl-C to the group
    of a run.sh that ignores SIGINT, as a script's background job does, which reaches CMake or
    ninja alone): the signal's status, one line that says where it stopped, that nothing was
    changed and where the build's log is; never "The build failed"; the waiting step ended with it,
    no host started and no data directory was made;
  - a stop during ninja's check of the globbed folders, with nothing to build, or while run.sh reads
    whether the build is configured (a Ctrl-C ends that read too): the signal's status and one line
    that names no step, "Error: stopped at the start. Nothing was changed."; nothing configured;
  - a stop during the package step (a scripts/ensure-deps.sh that waits): the signal's status, one
    line that says so and how to finish it, and that no settings were changed (not that nothing was:
    apt-get may have been halfway); nothing configured;
  - a step or a configuration that fails: its messages, "The build failed" or "could not be
    configured", status 1;
  - ninja, CMake or the package step ended by a signal that stopped nothing (SIGKILL, as the
    out-of-memory killer sends it, or a SIGTERM to CMake alone): its messages, a line that names the
    signal and says it was no stop, status 1;
  - run.sh's --help in a fresh clone (a copy without build/, in a folder whose name holds &, a
    backslash, a space and a letter beyond ASCII): the whole help and an option's part (--set
    --help, -h -h), in UTF-8 and in ASCII, are the host's text with the clone's data directory,
    status 0, with no package step, cmake, ninja or java run and no build/ made; into a full device
    one line, status 4; a mistyped option there (--data x --sett 1, and others) is refused in the
    host's lines, status 2, with nothing run and no build/ made;
  - test.sh's --help and an argument it does not take, in a copy of the checkout whose package
    step, cmake, ctest and ninja record that they ran: its text and status 0, or one line and status
    2, and nothing ran;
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
from host_status_test import CHECKOUT, launcher_checkout
from host_tool_test import arguments, check, fresh, report
from rpc_peer_test import eventually

HANG = 120
BUILDING = "Building the controller and its host: "
# A step that waits until it is stopped, as one process: the id it writes is its process group's
# too (ninja gives each step a group of its own).
WAITING = "echo $$ > {started} && exec sleep 3600"
# ninja's check of the globbed folders as CMake writes it: build.ninja is made again from a step in
# the console's pool, which ninja shows as it begins and leaves in its own process group. A stop of
# the group ends it; one of ninja alone waits for it (the real one ends in a moment by itself).
CHECK = ("rule check\n  command = {command}\n  description = Re-checking globbed directories...\n"
         "  pool = console\n  restat = 1\n"
         "rule generate\n  command = true\n  generator = 1\n"
         "build checked: check | always\nbuild always: phony\nbuild build.ninja: generate checked\n")
# CMake ends on SIGINT even where it began with SIGINT ignored; so does its stand-in, which says it
# waits only once it takes SIGINT (a signal sent before would find it still ignored).
CMAKE_WAITING = ("echo '-- Configuring'\n"
                 "exec env --default-signal=INT sh -c 'echo $$ > {started} && exec sleep 3600'")


def checkout(host, work, name, steps=None, cmake=None, packages="exit 0", check_folders=None):
    """A checkout of run.sh whose build runs the shell commands STEPS one after the other (after
    ninja's check of the globbed folders, which runs CHECK_FOLDERS, where that is given), or that is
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
        if check_folders:
            rules.append(CHECK.format(command=check_folders.replace("$", "$$")))
        before = ""
        for number, command in enumerate(steps, 1):
            rules.append("build s%d: step%s\n  cmd = %s && touch s%d\n  desc = Step %d\n"
                         % (number, before, command.replace("$", "$$"), number, number))
            before = " | s%d" % number
        rules.append("build zorvovm: phony%s\n" % before.replace(" |", ""))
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
    ("Ctrl-C during the build's first step, before any was done", "first", signal.SIGINT, True, 130, False),
    ("SIGINT to run.sh during the build's first step", "first", signal.SIGINT, False, 130, False),
    ("Ctrl-C during the build", "later", signal.SIGINT, True, 130, False),
    ("SIGTERM to run.sh during the build", "later", signal.SIGTERM, False, 143, False),
    ("SIGTERM to run.sh's group during the build", "later", signal.SIGTERM, True, 143, False),
    ("a closed terminal (SIGHUP to the group) during the build", "later", signal.SIGHUP, True, 129, False),
    ("SIGHUP to run.sh during the build", "later", signal.SIGHUP, False, 129, False),
    ("Ctrl-C to a script's background job (SIGINT ignored) during the build", "later", signal.SIGINT, True, 130,
     True),
    # Nothing to build: ninja only checks the globbed folders, and the line names no build.
    ("Ctrl-C during ninja's check of the globbed folders", "check", signal.SIGINT, True, 130, False),
    ("SIGTERM to run.sh's group during ninja's check of the globbed folders", "check", signal.SIGTERM, True, 143,
     False),
    ("Ctrl-C to a script's background job (SIGINT ignored) during ninja's check of the globbed folders", "check",
     signal.SIGINT, True, 130, True),
    ("Ctrl-C during the package step", "packages", signal.SIGINT, True, 130, False),
    ("SIGTERM to run.sh's group during the package step", "packages", signal.SIGTERM, True, 143, False),
    # The step sends it, and then ends well: run.sh waits for the step to end, as apt-get is never cut
    # short from run.sh.
    ("SIGTERM to run.sh alone during the package step", "packages done", signal.SIGTERM, False, 143, False),
]
# What run.sh's line says after "Error: stopped at the start", by the phase.
STOPPED = {
    "configure": ", during the build's configuration (CMake's output so far is in {log}). Nothing was changed.",
    "first": ", during the build (its output so far is in {log}). Nothing was changed.",
    "later": ", during the build (its output so far is in {log}). Nothing was changed.",
    "check": ". Nothing was changed.",
    "packages": ", during the package step; run ./run.sh again to finish it. No settings were changed.",
    "packages done": ", once the package step was done. No settings were changed.",
}
# What ninja's log says of where it was, by the phase. (A stop that reaches ninja twice, from the
# group and from run.sh, ends ninja at once as it leaves its check, before it says why.)
NINJA_STOPPED = {"check": "[0/2] Re-checking globbed directories...\n",
                 "first": "ninja: build stopped: interrupted by user.\n",
                 "later": "ninja: build stopped: interrupted by user.\n"}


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
    elif phase == "check":
        run_sh, build, environment = checkout(host, work, name, steps=[], check_folders=wait)
    else:
        run_sh, build, environment = checkout(host, work, name, steps=(["true", "true"]
                                                                        if phase == "later" else []) + [wait])
    data = os.path.join(work, name + "-data")

    def run():
        got, out, err, ended = piped(run_sh, ["--data", data, "--set", "Language=English"], environment, started,
                                     None if phase == "packages done" else signal_number, to_group, ignoring)
        log = os.path.join(build, "run-build.log")
        line = "Error: stopped at the start" + STOPPED[phase].format(log=log) + "\n"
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
            check(os.path.isfile(log) and (phase == "configure" or NINJA_STOPPED[phase] in open(log).read()),
                  "%s: the log kept, which says where the build stopped" % what)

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


def unread(host, work):
    """A Ctrl-C to the group while run.sh reads CMakeCache.txt, to see whether the build is
    configured: a FIFO, whose read waits until the case opens it to write. The read ends with the
    Ctrl-C, which stopped no configuration. Writes the checkout; returns the run."""
    run_sh, build, environment = checkout(host, work, "unread", steps=["true"])
    cache = os.path.join(build, "CMakeCache.txt")
    os.remove(cache)
    os.mkfifo(cache)
    configured = os.path.join(work, "unread.configured")
    tools = os.path.join(os.path.dirname(run_sh), "tools-on-path")
    os.makedirs(tools)
    script(os.path.join(tools, "cmake"), "touch %s" % configured)
    environment["PATH"] = tools + os.pathsep + environment["PATH"]
    data = os.path.join(work, "unread-data")

    def opened():
        """The FIFO open to write, once run.sh's read has it open; None before."""
        try:
            return os.open(cache, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return None

    def run():
        process = subprocess.Popen([run_sh, "--data", data], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=environment, start_new_session=True)
        written = eventually(opened, HANG)
        # Without the read, or where run.sh hangs, its whole group is ended (the read would hold the pipes).
        os.killpg(process.pid, signal.SIGINT if written is not None else signal.SIGKILL)
        try:
            out, err = process.communicate(timeout=HANG)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
        finally:
            if written is not None:
                os.close(written)
        err = err.decode("utf-8", "replace")
        check(written is not None and process.returncode == 130
              and err == "Error: stopped at the start. Nothing was changed.\n" and out == b""
              and not os.path.exists(configured) and not os.path.exists(data),
              "Ctrl-C while run.sh reads whether the build is configured: status 130, one line that names no step,"
              " nothing configured (status %d)" % process.returncode, err)

    return run


KILLED = [
    # (what, the step a signal ends: "build" (the second step's command), "configure" (cmake's script)
    # or "packages" (scripts/ensure-deps.sh), run.sh started with SIGINT ignored, the line)
    ("ninja ended by SIGKILL, as the out-of-memory killer ends it", "build", "kill -KILL $PPID", False,
     "The build was ended by signal 9 (KILL), not by a stop: its messages are above (all of the build's output in"
     " {log})."),
    # The signals ignored as run.sh began are a stop's; SIGKILL is none of them.
    ("ninja ended by SIGKILL in a script's background job (SIGINT ignored)", "build", "kill -KILL $PPID", True,
     "The build was ended by signal 9 (KILL), not by a stop: its messages are above (all of the build's output in"
     " {log})."),
    ("CMake ended by SIGKILL", "configure", "echo '-- Configuring'\nkill -KILL $$", False,
     "The build's configuration was ended by signal 9 (KILL), not by a stop: CMake's messages are above."),
    # A signal that run.sh did not take and did not ignore was sent to CMake alone.
    ("CMake ended by a SIGTERM sent to it alone", "configure", "echo '-- Configuring'\nkill -TERM $$", False,
     "The build's configuration was ended by signal 15 (TERM), not by a stop: CMake's messages are above."),
    ("the package step ended by SIGKILL", "packages", "echo 'Installing missing packages: g++'\nkill -KILL $$", False,
     "The package step was ended by signal 9 (KILL), not by a stop: its messages are above."),
]


def killed(host, work, number, row):
    """A step that a signal ended without a stop: its messages, the line that says so, status 1, no
    host. Writes the case's checkout; returns its run."""
    what, step, body, ignoring, line = row
    name = "killed%d" % number
    configured = os.path.join(work, name + ".configured")
    if step == "build":
        run_sh, build, environment = checkout(host, work, name, steps=["true", body])
    elif step == "configure":
        run_sh, build, environment = checkout(host, work, name, cmake=body)
    else:
        run_sh, build, environment = checkout(host, work, name, cmake="touch %s" % configured, packages=body)
    data = os.path.join(work, name + "-data")

    def run():
        got, out, err, _ = piped(run_sh, ["--data", data], environment, ignoring=ignoring)
        # The step's messages (the package step's on standard output), then the line alone.
        messages = {
            "build": ("", "%s1/2\nninja: Entering directory `%s'\n" % (BUILDING, build)),
            "configure": ("", "Configuring the build...\n-- Configuring\n"),
            "packages": ("Installing missing packages: g++\n", ""),
        }[step]
        log = os.path.join(build, "run-build.log")
        check(got == 1 and (out, err) == (messages[0], messages[1] + line.format(log=log) + "\n")
              and not os.path.exists(data) and (step != "packages" or not os.path.exists(configured)),
              "%s: its messages, that a signal ended it and no stop, status 1 (status %d)" % (what, got), out + err)

    return run


def test_sh_help(text):
    """Whether TEXT is test.sh's help: each tree with what it checks, where the results go and how
    to run each tree's tests again."""
    trees = ("build", "build-asan", "build-tsan", "build-clang", "build-fuzz")
    return (text.startswith("Usage: ./test.sh\n") and "summary" in text and "Testing/Temporary/LastTest.log" in text
            and all(re.search(r"^  %s/ +\S" % tree, text, re.M) and "ctest --test-dir %s " % tree in text
                    for tree in trees))


def test_script(work):
    """test.sh --help and arguments it does not take, in a copy of the checkout whose package step,
    cmake, ctest and ninja write a line to a record where they run. Writes the copy; returns the run."""
    root = fresh(work, "test-sh")
    test_sh = os.path.join(root, "test.sh")
    shutil.copy(os.path.join(CHECKOUT, "test.sh"), test_sh)
    record = os.path.join(work, "test-sh.ran")
    os.makedirs(os.path.join(root, "scripts"))
    tools = os.path.join(root, "tools-on-path")
    os.makedirs(tools)
    # Each fails but the package step, so that a run that went on past them ends at its first build.
    script(os.path.join(root, "scripts", "ensure-deps.sh"), 'echo "ensure-deps.sh $*" >> %s' % record)
    for tool in ("cmake", "ctest", "ninja"):
        script(os.path.join(tools, tool), 'echo "%s $*" >> %s\nexit 1' % (tool, record))
    environment = dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"])
    refusal = "test.sh: unknown argument %s; ./test.sh --help says what it does\n"
    cases = [
        # (arguments, status, whether it prints its text, what it says on standard error)
        (["--help"], 0, True, ""),
        (["-h"], 0, True, ""),
        (["--bogus"], 2, False, refusal % "--bogus"),
        (["foo"], 2, False, refusal % "foo"),
        # An argument it does not take is refused before the text.
        (["--help", "--bogus"], 2, False, refusal % "--bogus"),
    ]

    def run():
        for args, status, helps, err in cases:
            done = subprocess.run([test_sh] + args, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  env=environment, timeout=HANG)
            ran = open(record).read() if os.path.exists(record) else ""
            check(done.returncode == status and (test_sh_help(done.stdout) if helps else done.stdout == "")
                  and done.stderr == err and ran == "",
                  "test.sh %s: status %d, %s, and nothing ran (status %d)"
                  % (" ".join(args), status, "its text" if helps else "one line", done.returncode),
                  done.stdout[:300] + done.stderr + ran)
            if ran:
                os.remove(record)

    return run


def fresh_help(host, work):
    """run.sh's help in a fresh clone (a copy of the checkout without its build, in a folder whose
    name is not ASCII) whose package step, cmake, ninja and java write a line to a record where they
    run: the host's own text, its data directory the clone's (escaped byte by byte in ASCII), status
    0, nothing run and no build folder made; the same into a full device: one line, status 4.
    Writes the copy; returns the run."""
    # Signs that bash's pattern replacement takes for its own (& and a backslash), a space and a letter
    # beyond ASCII in the folder's name.
    root = os.path.join(fresh(work, "fresh-caf\u00e9"), "R&D x\\y", "solar")
    # What a clone holds: the files git tracks, and the new ones it does not ignore (a change not
    # committed yet); outside a git checkout, all but the builds.
    listed = subprocess.run(["git", "-C", CHECKOUT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) if shutil.which("git") else None
    if listed is None or listed.returncode != 0:
        shutil.copytree(CHECKOUT, root, symlinks=True,
                        ignore=lambda folder, names: [name for name in names if folder == CHECKOUT
                                                      and (name.startswith("build") or name == ".git")])
    for name in (listed.stdout.decode().split("\0") if listed and listed.returncode == 0 else []):
        if name and os.path.lexists(os.path.join(CHECKOUT, name)):
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            shutil.copy2(os.path.join(CHECKOUT, name), os.path.join(root, name), follow_symlinks=False)
    record = os.path.join(work, "fresh.ran")
    script(os.path.join(root, "scripts", "ensure-deps.sh"), 'echo "ensure-deps.sh $*" >> %s\nexit 1' % record)
    tools = fresh(work, "fresh-tools")
    for tool in ("cmake", "ninja", "java"):
        script(os.path.join(tools, tool), 'echo "%s $*" >> %s\nexit 1' % (tool, record))
    utf8, c = ({"LC_ALL": locale, "PATH": tools + os.pathsep + os.environ["PATH"]} for locale in ("C.UTF-8", "C"))
    # (its arguments, its locale, whether the text names the default data directory): the whole
    # help and an option's part, in UTF-8 and in ASCII.
    cases = [(["--help"], utf8, True), (["-h"], c, True), (["--set", "--help"], utf8, False),
             (["--ascii", "-h"], utf8, False), (["-h", "--help"], c, False), (["--data", "-h"], c, True)]
    data = os.path.join(CHECKOUT, "data", "run").encode()
    clone_data = os.path.join(root, "data", "run").encode()
    # Mistyped options, refused before the packages and the build as the host refuses them: its
    # nearest options, after an option's argument and with it, in any case or dashes, in a line
    # that changes settings ("Nothing was changed."), and those the host leaves to others.
    unknown = [["--data", "x", "--sett", "1"], ["--sett"], ["--HEADLESS"], ["-headless"], ["--dat=x"],
               ["--set", "Language=English", "--sett=1"], ["--uart-prt", "5"], ["--ort"], ["--art"], ["--bogus"],
               ["-x"], ["--"], ["--rpc", "--sett"], ["--list", "--sett"], ["--set-rw", "X=1"], ["--bogus", "--help"],
               ["--set", "--help", "--bogus"], ["--data=x", "--oprator-codes", "1"]]

    def run():
        for args, environment, names_data in cases:
            done = subprocess.run([os.path.join(root, "run.sh")] + args, stdin=subprocess.DEVNULL, capture_output=True,
                                  env=environment, timeout=HANG)
            told = subprocess.run([host] + args, stdin=subprocess.DEVNULL, capture_output=True,
                                  env=dict(os.environ, LC_ALL=environment["LC_ALL"]), timeout=HANG)
            shown = clone_data
            if "--ascii" in args or environment is c:
                shown = b"".join(bytes([byte]) if byte < 0x80 else b"\\x%02x" % byte for byte in clone_data)
            ran = open(record).read() if os.path.exists(record) else ""
            check(done.returncode == 0 and told.returncode == 0 and done.stderr == b""
                  and done.stdout == told.stdout.replace(data, shown) and (shown in done.stdout) == names_data
                  and ran == "" and not os.path.exists(os.path.join(root, "build")),
                  "run.sh %s (%s) in a fresh clone: the host's text, status 0, nothing run, no build made (status %d)"
                  % (" ".join(args), environment["LC_ALL"], done.returncode),
                  done.stdout.decode("utf-8", "replace")[:400] + done.stderr.decode("utf-8", "replace") + ran)
        # The host's own refusals, side by side: a JVM's start each.
        with ThreadPoolExecutor(4) as pool:
            refusals = list(pool.map(lambda args: subprocess.run(
                [host] + args, stdin=subprocess.DEVNULL, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"),
                timeout=HANG), unknown))
        for args, told in zip(unknown, refusals):
            began = time.monotonic()
            done = subprocess.run([os.path.join(root, "run.sh")] + args, stdin=subprocess.DEVNULL, capture_output=True,
                                  env=utf8, timeout=HANG)
            seconds = time.monotonic() - began
            ran = open(record).read() if os.path.exists(record) else ""
            check(told.returncode == 2 and done.returncode == 2 and done.stdout == b""
                  and done.stderr == told.stderr and ran == "" and not os.path.exists(os.path.join(root, "build")),
                  "run.sh %s in a fresh clone: the host's refusal, status 2, in %.2f s with nothing run, no build made"
                  " (status %d)" % (" ".join(args), seconds, done.returncode),
                  done.stderr.decode("utf-8", "replace") + ran + "\nthe host's:\n" + told.stderr.decode())
        with open("/dev/full", "wb") as full:
            done = subprocess.run([os.path.join(root, "run.sh"), "--help"], stdin=subprocess.DEVNULL, stdout=full,
                                  stderr=subprocess.PIPE, env=utf8, text=True, timeout=HANG)
        check(done.returncode == 4 and done.stderr == "Error: standard output could not be written: the help is lost.\n"
              and not os.path.exists(record), "run.sh --help into a full device: one line, status 4 (status %d)"
              % done.returncode, done.stderr)

    return run


# A command line that the host refuses at once, after the build (--help needs none).
BOGUS = ["--bogus"]
REFUSED = "Error: unknown option --bogus\nSee run.sh --help.\n"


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
        got, out, err, _ = piped(run_sh, BOGUS, environment)
        seconds = time.monotonic() - began
        counts = re.findall(r"^%s(\d+)/%d$" % (BUILDING, steps), err, re.M)
        check(got == 2 and out == "" and err == "".join("%s%s/%d\n" % (BUILDING, count, steps)
                                                        for count in counts) + REFUSED,
              "into a pipe: lines of the count alone, then the host (status %d)" % got, out[:200] + err)
        # The first count, the last, and between them one line at most every 5 s of the run.
        numbers = [int(count) for count in counts]
        check(numbers[:1] == [1] and numbers[-1:] == [steps] and numbers == sorted(set(numbers))
              and len(numbers) <= 2 + seconds // 5,
              "into a pipe: the first count, the last, no line a step (%d lines in %.1f s)" % (len(numbers), seconds),
              err)
        got, out, err, _ = piped(run_sh, BOGUS, environment)
        check(got == 2 and err == REFUSED, "nothing to build: nothing said but the host's line (status %d)" % got, err)

        run_sh, build, environment = terminal
        got, screen, _ = at_terminal(run_sh, BOGUS, environment)
        shown = lines_shown(screen)
        check(got == 2 and "\r%s1/3\x1b[K" % BUILDING in screen and shown[0] == BUILDING + "3/3"
              and shown[1] == REFUSED.splitlines()[0],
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
    runs += [killed(host, work, number, row) for number, row in enumerate(KILLED)]
    runs += [unread(host, work), failures(host, work), progress(host, work), test_script(work),
             fresh_help(host, work)]
    with ThreadPoolExecutor(4) as pool:
        for job in [pool.submit(run) for run in runs]:
            job.result()
    report()


if __name__ == "__main__":
    main()
