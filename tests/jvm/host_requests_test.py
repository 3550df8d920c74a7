#!/usr/bin/env python3
"""One request to stop, by whatever paths it reaches the host, saves what changed. Each section
is a test of its own:

  terminal  the host started from a terminal's interactive shell and from sh -c,
        its output sent to a file; a change typed, then the terminal closed
        0, 0.1, 0.3, 1 and 1.5 s after its echo (SIGHUP to the shell, to the
        group, run.sh's copy, and the input's end): the next start reads the
        change, the storage reads clean, and nothing says "stopped again"; the
        same with the output on the terminal that closes, and under script; a change
        typed into run.sh as the terminal's foreground job, then a SIGINT to it alone
        (timeout --foreground -s INT, kill -INT) or a Ctrl-C typed: one request,
        "Stopped.", the change saved, and everything ended
  after  one request that follows a stop begun another way: the input's end
        with a signal to the group right after it (as timeout stops a pipeline
        that feeds the console), for SIGTERM, SIGINT and SIGHUP 0, 0.2 and
        1.5 s after the change's echo; a peer's reset, then a group SIGTERM:
        the change kept, run.sh's status the signal's, no "stopped again".
        Where the host had ended as the signal went (the test's thread late
        on a loaded machine; a process descriptor of the JVM tells), run.sh
        may have ended before it too: a whole stop ("Stopped."), status 0 or
        the signal's
  restart  a SIGTERM to run.sh as the host ends for a peer's reset: no host
        starts again, and run.sh ends with the signal's status
  slow_terminals, slow_timeouts, slow_signals  the same paths with a slow disk, each flush of storage area 1 taking
        2.5 s, so that the stop says that it waits before its save ends: a
        terminal closed under an interactive shell and under sh -c, a Ctrl-C
        at the terminal (one request: run.sh passes no copy on), timeout
        stopping a pipeline into the console with SIGTERM, SIGINT and SIGHUP, a
        group SIGTERM and SIGHUP, SIGTERM to the JVM and run.sh at once, and a
        person's second SIGTERM 0.3 s after the first: every copy of one act
        and every request before the "waits" line is no cut: "The settings
        are saved.", the change kept, the signal's status, no "stopped again"
        (a row whose requests the test's own thread could not send within
        0.9 s, before that line can come, is made again); the input's end,
        then a SIGHUP to the group: no further request told before the stop
        said anything;
        and a failing disk (each flush of area 1 fails): a second SIGTERM after
        the storage's line of the fault, with no "waits" line, cuts nothing
        either: the save's own failure is told
  unrun  the console's lines read and not run: the stop asked by SIGTERM to
        run.sh (a pipeline of two lines) or Ctrl-C (a terminal) as soon as the
        console read a set, which then mostly still waits for the controller's
        first second; the same behind a sleep of a minute (never run), and
        once the set was echoed (run): a line that ran is echoed and kept and
        never named as not run, the get after it answered or counted, one of
        the two; every line read or waiting and not run is counted and the
        first change named, and the next start reads the value as it was

  host_requests_test.py --host RUN_HOST --work DIR [--held-calls LIBRARY] SECTION

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import glob
import os
import pty
import re
import select
import shlex
import signal
import subprocess
import threading
import time

import prepared
from host_status_test import launcher_checkout
from host_stop_test import HANG, VALUE, alive, children, errors, finish, java_below, read_until, stored
from host_tool_test import check, report
from rpc_peer_test import CODES, LANGUAGE, LEVEL3, eventually, rpcpeer


def hosts_on(data):
    """The host JVMs that run on the data directory."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % name, "rb") as f:
                words = f.read().split(b"\0")
        except OSError:
            continue
        if words and os.path.basename(words[0]) == b"java" and data.encode() in words:
            found.append(int(name))
    return found


def running(pid):
    """Whether a thread of PID still runs. Its first thread shows as a zombie as soon as it has
    ended, while the others may still be ending, and they hold the host's files (the data
    directory's lock) until the last of them has ended."""
    try:
        threads = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return False
    return any(alive(int(thread)) for thread in threads)


def await_text(path, text):
    """Waits until the file holds the text; False when it did not within the hang bound."""
    def holds():
        if not os.path.exists(path):
            return False
        with open(path, encoding="utf-8", errors="replace") as f:
            return text in f.read()
    return eventually(holds, HANG)


def clean_start(host, data, name):
    """Checks that the next start reads the change from storage that reads clean."""
    raw, start = stored(host, data)
    check(raw == "230" and "damaged" not in start and not errors(start),
          name + ": the next start reads the change, from storage that reads clean", start)


def closed_terminal(host, work, run_sh, name, data, shell, delay, env=None):
    """A change typed into the console run from a terminal (SHELL: an interactive shell, sh -c,
    script, or the output on the terminal itself), then the terminal closed DELAY s after its
    echo; what the host printed."""
    out = data + ".out"
    if os.path.exists(out):
        os.remove(out)
    line = "%s --headless --no-frames --data %s --storage-limit 60" % (run_sh, data)
    if shell != "output to the terminal":
        line += " > %s 2>&1" % out
    if shell in ("an interactive shell", "output to the terminal"):
        argv = ["bash", "--norc", "--noprofile", "-i"]
    elif shell == "script":
        argv = ["script", "-qfc", line, "/dev/null"]
    else:
        argv = ["sh", "-c", line]
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execvpe(argv[0], argv, dict(env or os.environ, PS1="$ ", HISTFILE="/dev/null"))
    # The terminal's screen is read as a person's terminal shows it; nobody needs what it says.
    closing = threading.Event()
    shown = []
    screen = threading.Thread(target=drain, args=(master, closing, shown), daemon=True)
    screen.start()
    if argv[0] == "bash":
        os.write(master, (line + "\n").encode())
    if shell == "output to the terminal":
        started = eventually(lambda: b"Article number" in b"".join(shown), HANG) \
            and eventually(lambda: hosts_on(data), HANG)
        os.write(master, ("set %s=23\n" % VALUE).encode())
        echoed = eventually(lambda: (VALUE + " = 23").encode() in b"".join(shown), HANG)
        with open(out, "w") as f:
            f.write(b"".join(shown).decode("utf-8", "replace"))
    else:
        started = await_text(out, "Article number") and eventually(lambda: hosts_on(data), HANG)
        os.write(master, ("set %s=23\n" % VALUE).encode())
        echoed = await_text(out, VALUE + " = 23")
    hosts = hosts_on(data)
    time.sleep(delay)
    closing.set()
    screen.join()
    os.close(master)
    ended = eventually(lambda: not any(running(pid) for pid in hosts), HANG)
    os.waitpid(pid, 0)
    with open(out, encoding="utf-8", errors="replace") as f:
        said = f.read()
    check(started and echoed and hosts and ended, name + ": the host started, echoed the change and ended", said)
    return said


def section_terminal(host, work):
    run_sh = launcher_checkout(host, work)

    def case(number, shell, delay):
        name = "%s, closed %.1f s after the echo" % (shell, delay)
        data = prepared.copy(host, work, "terminal%d" % number)
        said = closed_terminal(host, work, run_sh, name, data, shell, delay)
        check("stopped again" not in said and not errors(said), name + ": no Error: line", said)
        clean_start(host, data, name)

    rows = [(shell, delay) for shell in ("an interactive shell", "sh -c") for delay in (0, 0.1, 0.3, 1, 1.5)]
    # The host's output on the terminal that closes (its writes fail once it is gone), and the
    # terminal of script, which closes its own as its terminal goes.
    rows += [("output to the terminal", 0.3), ("script", 0.3)]
    jobs = [(case, (number,) + row) for number, row in enumerate(rows)]
    jobs += [(foreground, (host, work, run_sh, how)) for how in FOREGROUND]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(function, *arguments) for function, arguments in jobs]:
            done.result()


# A SIGINT to run.sh as a terminal's foreground job: (how it comes, run.sh's command line before
# its own, the status the shell gets). timeout ends a command that runs too long so (--foreground
# leaves it the terminal's job, and signals it alone), as does a kill from another shell or an IDE's
# stop button; a Ctrl-C typed there reaches the host and run.sh alike, and is one request.
FOREGROUND = {
    "timeout --foreground -s INT": (["timeout", "--foreground", "-s", "INT", "600"], 124),
    "kill -INT of run.sh": ([], 130),
    "a Ctrl-C typed": ([], 130),
}


def foreground(host, work, run_sh, how):
    """A change typed into the console of run.sh, the foreground job of a terminal's interactive
    shell, then a SIGINT (HOW): the host stops once ("Stopped.", no further request told, no Error:
    line), the change saved, and everything ended with the status the shell expects."""
    before, expected = FOREGROUND[how]
    name = "a terminal's foreground job, " + how
    data = prepared.copy(host, work, "foreground-" + how.split()[0].lower().replace("-", ""))
    terminal = Terminal(work)
    terminal.type(shlex.join(before + [run_sh, "--headless", "--no-frames", "--data", data, "--storage-limit", "60"])
                  + "\n")
    started = eventually(lambda: terminal.holds("The controller runs"), HANG) \
        and eventually(lambda: hosts_on(data), HANG)
    hosts = hosts_on(data)
    job = children(terminal.pid)
    terminal.type("set %s=23\n" % VALUE)
    echoed = eventually(lambda: terminal.holds(VALUE + " = 23"), HANG)
    asked = time.monotonic()
    if how.startswith("timeout"):
        # As its time runs out: timeout takes SIGALRM for that.
        os.kill(job[0], signal.SIGALRM)
    elif how.startswith("kill"):
        os.kill(job[0], signal.SIGINT)
    else:
        terminal.type(b"\x03")
    stopped = eventually(lambda: terminal.holds("Stopped."), HANG)
    seconds = time.monotonic() - asked
    ended = stopped and eventually(lambda: not any(running(pid) for pid in hosts + job), HANG)
    if not ended:
        # A host that runs on is stopped from its terminal, so that the shell can end.
        terminal.type(b"\x03")
    status, said = terminal.last_status()
    check(started and echoed and len(job) == 1, name + ": the host ran the change", said)
    check(stopped and ended and status == expected, name + ": \"Stopped.\" (after %.1f s), the host and %s ended,"
          " status %d (%s)" % (seconds, before[0] if before else "run.sh", expected, status), said)
    check(said.count("Stopped.") == 1 and "The host saves the settings, then ends." not in said and not errors(said),
          name + ": one request, no further one told, no Error: line", said)
    clean_start(host, data, name)


class Terminal:
    """An interactive bash on a terminal of its own (a person's), its screen read as it comes."""

    def __init__(self, work, env=None):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(work)
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"],
                       dict(env or os.environ, PS1="$ ", HISTFILE="/dev/null"))
        self.closing = threading.Event()
        self.shown = []
        self.screen = threading.Thread(target=drain, args=(self.master, self.closing, self.shown), daemon=True)
        self.screen.start()

    def type(self, text):
        os.write(self.master, text if isinstance(text, bytes) else text.encode())

    def holds(self, text):
        return text.encode() in b"".join(self.shown)

    def last_status(self):
        """The status of the command that ended last (once it ended), then the shell and the
        terminal ended: (the status or None, all the screen showed)."""
        self.type(b"echo \"run.sh ended with $?\"\n")
        status = eventually(lambda: re.search(rb"run.sh ended with (\d+)", b"".join(self.shown)), HANG)
        self.type(b"exit\n")
        os.waitpid(self.pid, 0)
        self.closing.set()
        self.screen.join()
        os.close(self.master)
        said = b"".join(self.shown).decode("utf-8", "replace").replace("\r\n", "\n")
        return int(status.group(1)) if status else None, said


def drain(master, closing, shown):
    """Reads what the terminal shows into SHOWN until CLOSING is set; a read never holds the
    terminal open past its close (a thread blocked in a read keeps the file open)."""
    try:
        while not closing.is_set():
            if select.select([master], [], [], 0.05)[0]:
                got = os.read(master, 4096)
                if not got:
                    return
                shown.append(got)
    except OSError:
        pass


def launched(run_sh, data, extra=(), env=None):
    """run.sh started as a terminal's job (a process group of its own) on the console."""
    return subprocess.Popen([run_sh, "--headless", "--no-frames", "--data", data, "--storage-limit", "60"]
                            + list(extra), stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, start_new_session=True, env=env)


def host_descriptor(pid):
    """A process descriptor (pidfd) of the host's JVM below PID (run.sh), taken while it runs, or
    None where no JVM is found. It names that process alone, however late it is looked at."""
    java = java_below(pid)
    try:
        return None if java is None else os.pidfd_open(java)
    except OSError:
        return None


def has_ended(descriptor):
    """Whether the process of DESCRIPTOR has ended by now (all its threads gone, as its parent's
    wait sees it: the descriptor reads then); the descriptor is closed."""
    try:
        return bool(select.select([descriptor], [], [], 0)[0])
    finally:
        os.close(descriptor)


def section_after(host, work):
    run_sh = launcher_checkout(host, work)
    expected = {signal.SIGTERM: 143, signal.SIGINT: 130, signal.SIGHUP: 129}
    ran_on = []

    def input_then_signal(number, sent, delay):
        name = "the input's end, then %s %.1f s after the echo" % (signal.Signals(sent).name, delay)
        data = prepared.copy(host, work, "after%d" % number)
        process = launched(run_sh, data)
        lines = []
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.flush()
        echoed = read_until(process, VALUE + " = 23", lines)
        # The host's JVM, held by a descriptor while it surely runs (it echoed, its input is open).
        descriptor = host_descriptor(process.pid)
        time.sleep(delay)
        # As timeout stops "(echo ...; sleep 100) | run.sh": the feeding program ends first. run.sh
        # is held (SIGSTOP) meanwhile, so that it cannot end before the signal however quick the
        # host's stop is: the signal is then its as it continues, whether the host still runs or not.
        os.kill(process.pid, signal.SIGSTOP)
        process.stdin.close()
        os.killpg(process.pid, sent)
        # The host (and so run.sh, which waits for it) still ran after the signal went: run.sh took
        # it before its own end, and ends with its status. Else the stop by the input's end may have
        # ended the host before the signal came (a test thread slow to send it on a loaded
        # machine): the first request's status, 0, stands then, or the signal's where run.sh still
        # took it (held as it is, it does).
        running_after = descriptor is not None and not has_ended(descriptor)
        ran_on.append(running_after)
        os.kill(process.pid, signal.SIGCONT)
        out, status = finish(process, process.pid)
        out = "".join(lines) + out
        shown = out + "\nstatus %s" % status + "\nthe host ran on after the signal went: %s" % running_after
        check(echoed and descriptor is not None, name + ": the change echoed by the host's JVM", shown)
        if running_after:
            check(status == expected[sent] and "stopped again" not in out and not errors(out),
                  name + ": status %d, no Error: line" % expected[sent], shown)
        else:
            check(status in (0, expected[sent]) and "stopped again" not in out and not errors(out)
                  and out.rstrip().endswith("Stopped."),
                  name + ": the host had ended (or was ending) as the signal went: a whole stop (\"Stopped.\"),"
                  " status 0 (the input's end) or %d, no Error: line" % expected[sent], shown)
        clean_start(host, data, name)

    rows = [(sent, delay) for sent in expected for delay in (0, 0.2, 1.5)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        futures = [pool.submit(input_then_signal, number, *row) for number, row in enumerate(rows)]
        futures.append(pool.submit(reset_then, host, work, run_sh, "group"))
        for done in futures:
            done.result()
    print("the input's end, then a signal: the host ran on as the signal went in %d runs, had ended (or was"
          " ending) in %d" % (ran_on.count(True), ran_on.count(False)))


def reset_then(host, work, run_sh, whom):
    """A peer sets a value and resets the controller; then a SIGTERM to the group (a further
    request to the reset's stop) or to run.sh alone as the host ends (its restart)."""
    name = "a peer's reset, then SIGTERM to " + ("the group" if whom == "group" else "run.sh alone")
    data = prepared.copy(host, work, "reset-" + whom)
    process = launched(run_sh, data, ["--rpc", "--uart", "4=0", "--rpc-allow", "values,reset", "--operator-codes", CODES])
    lines = []
    port = None
    for line in process.stdout:
        lines.append(line)
        if line.startswith("Serial port 4: 127.0.0.1:"):
            port = int(line.rsplit(":", 1)[1])
            break
    check(port is not None, name + ": the remote procedure server opened", "".join(lines))
    if port is None:
        process.kill()
        return
    peer = rpcpeer.Peer(port)
    try:
        set_ok = peer.call(5, [LEVEL3]).error is None and peer.call(8, [LANGUAGE, 1]).results == []
        peer.send_payload(rpcpeer.cbor_encode([99, 16, [0]]))
    finally:
        peer.close()
    asked = read_until(process, "asked for a reset", lines)
    if whom == "group":
        os.killpg(process.pid, signal.SIGTERM)
    else:
        os.kill(process.pid, signal.SIGTERM)
    out, status = finish(process, process.pid)
    out = "".join(lines) + out
    starts = out.count("Article number")
    check(set_ok and asked and status == 143 and "stopped again" not in out and not errors(out) and starts == 1,
          name + ": status 143, no Error: line, no host started again", out + "\nstatus %s" % status)
    got = subprocess.run([host, "--data", data, "--get", "Language"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, text=True).stdout
    check("Language = English" in got and "damaged" not in got, name + ": the next start reads the change", got)


def section_restart(host, work):
    run_sh = launcher_checkout(host, work)
    reset_then(host, work, run_sh, "leader")


# A disk whose flushes of storage area 1 take this long each: longer than the second after which
# the stop says what it waits on, well inside the storage limit.
SLOW_MS = 2500


def slow_disk(library):
    """The environment of a host whose flushes of storage area 1 are slow (held_calls.cpp)."""
    return dict(os.environ, LD_PRELOAD=library, HELD_CALLS="syncs", HELD_PATH="area-1", HELD_DELAY_MS=str(SLOW_MS),
                HELD_EXE="/java")


def saved_slowly(host, data, name, said, status=None, expected=None):
    """Checks a stop on a slow disk that no request cut: it went on past the line that says what it
    waits on, saved, with the status of the signal asked for; the next start reads the change."""
    check("The stop waits for a flush of storage area 1" in said,
          name + ": the save went on past the line that says what the stop waits on", said)
    check("The settings are saved." in said and "stopped again" not in said and not errors(said)
          and (expected is None or status == expected),
          name + ": saved, nothing cut short" + ("" if expected is None else ", status %d" % expected),
          said + "\nstatus %s" % status)
    clean_start(host, data, name)


def section_slow(host, work, library, group):
    run_sh = launcher_checkout(host, work)
    env = slow_disk(library)
    statuses = {signal.SIGTERM: 143, signal.SIGINT: 130, signal.SIGHUP: 129}

    def terminal(number, shell):
        name = "slow disk: %s, the terminal closed 0.3 s after the echo" % shell
        data = prepared.copy(host, work, "slow-terminal%d" % number)
        said = closed_terminal(host, work, run_sh, name, data, shell, 0.3, env)
        saved_slowly(host, data, name, said)

    def ctrl_c():
        name = "slow disk: a Ctrl-C at the terminal whose foreground job run.sh is"
        data = prepared.copy(host, work, "slow-ctrl-c")
        terminal = Terminal(work, env)
        terminal.type("%s --headless --no-frames --data %s --storage-limit 60\n" % (run_sh, data))
        started = eventually(lambda: terminal.holds("The controller runs"), HANG)
        hosts = hosts_on(data) if started else []
        terminal.type("set %s=23\n" % VALUE)
        echoed = eventually(lambda: terminal.holds(VALUE + " = 23"), HANG)
        terminal.type(b"\x03")
        ended = bool(hosts) and eventually(lambda: not any(running(host_pid) for host_pid in hosts), HANG)
        status, said = terminal.last_status()
        check(started and echoed and ended, name + ": the change echoed, and the host ended", said)
        # The terminal's Ctrl-C reached the host and run.sh alike: run.sh passes no copy on, which the
        # host would answer as a second request while it saves.
        check("The host saves the settings, then ends." not in said, name + ": one request, no second one told", said)
        saved_slowly(host, data, name, said, status, 130)

    def under_timeout(number, sent):
        name = "slow disk: timeout -s %s ends a pipeline into the console" % signal.Signals(sent).name[3:]
        data = prepared.copy(host, work, "slow-timeout%d" % number)
        # The shell outlives the signal (its trap runs once the pipeline ended) to tell run.sh's status.
        script = ("trap : TERM INT HUP; (echo set %s=23; sleep 600) | %s --headless --no-frames --data %s"
                  " --storage-limit 60; echo \"run.sh ended with ${PIPESTATUS[1]}\"" % (VALUE, run_sh, data))
        process = subprocess.Popen(["timeout", "-s", signal.Signals(sent).name[3:], "600", "bash", "-c", script],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, env=env)
        lines = []
        echoed = read_until(process, VALUE + " = 23", lines)
        # As its time runs out: timeout takes SIGALRM for that, whatever time it was given.
        process.send_signal(signal.SIGALRM)
        out, _ = finish(process, process.pid)
        said = "".join(lines) + out
        ended = [line for line in said.splitlines() if line.startswith("run.sh ended with ")]
        status = int(ended[0].split()[-1]) if ended else None
        check(echoed, name + ": the change echoed", said)
        saved_slowly(host, data, name, said, status, statuses[sent])

    def signalled(number, what, requests, expected, one_act=False, attempt=1):
        """ONE_ACT: the requests are one act by several paths, of which no further one is told
        before the stop said anything."""
        name = "slow disk: " + what
        data = prepared.copy(host, work, "slow-signals%d" % number + ("" if attempt == 1 else "-%d" % attempt))
        process = launched(run_sh, data, env=env)
        lines = []
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.flush()
        echoed = read_until(process, VALUE + " = 23", lines)
        java = java_below(process.pid)

        def input_ended(_):
            # Ended, and taken: the console's input thread asks for the stop before it ends.
            process.stdin.close()
            return java is not None and eventually(lambda: console_thread(java) is None, HANG)
        targets = {"group": lambda sent: os.killpg(process.pid, sent), "run.sh": lambda sent: os.kill(process.pid, sent),
                   "java": lambda sent: os.kill(java, sent), "input": input_ended}
        taken = []
        first = time.monotonic()
        for whom, sent, pause in requests:
            time.sleep(pause)
            taken.append(targets[whom](sent))
        took = time.monotonic() - first
        # The input stays open unless a request closes it: its end would be a request of its own.
        out, status = finish(process, process.pid)
        # The line that the stop waits comes a second after the stop began at the earliest: requests
        # sent within 0.9 s of the first all came before it. Where the test's own thread was kept
        # from sending them in time (a loaded machine), the row shows nothing: it is made again (a
        # few times, then it is judged as it came). One act's paths are judged by what was told.
        if not one_act and took >= 0.9 and attempt < 3:
            print("%s: the requests took %.2f s to send (the test's thread late): made again" % (name, took))
            return signalled(number, what, requests, expected, one_act, attempt + 1)
        said = "".join(lines) + out
        check(echoed and java is not None and False not in taken,
              name + ": the change echoed by the host's JVM, each request taken", "".join(lines))
        if one_act:
            # The stop says that it saves a second after it began: a path of the act that comes
            # later than that (on a machine that slow) is told after that line.
            further = said.find("The host saves the settings, then ends.")
            check(further < 0 or 0 <= said.find("Saving the settings...") < further,
                  name + ": no further request told before the stop said anything", said)
        saved_slowly(host, data, name, said, status, expected)

    def failing():
        name = "failing disk: a second SIGTERM after the storage's line of the fault"
        data = prepared.copy(host, work, "failing")
        process = launched(run_sh, data, env=dict(os.environ, LD_PRELOAD=library, HELD_CALLS="syncs",
                                                   HELD_PATH="area-1", HELD_ERRNO="EIO", HELD_EXE="/java"))
        lines = []
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.flush()
        echoed = read_until(process, VALUE + " = 23", lines)
        os.kill(process.pid, signal.SIGTERM)
        fault = read_until(process, "Storage area 1 ", lines)
        os.kill(process.pid, signal.SIGTERM)
        out, status = finish(process, process.pid)
        said = "".join(lines) + out
        check(echoed and fault, name + ": the change echoed, the fault told", said)
        check("stopped again" not in said and "The stop waits for" not in said
              and any(line.startswith("Error: the settings may not be saved at the stop") for line in said.splitlines())
              and status == 1, name + ": nothing cut short, the save's failure told, status 1",
              said + "\nstatus %s" % status)

    term, hup = signal.SIGTERM, signal.SIGHUP
    # Each group's rows side by side: they wait on the slow disk, not on the processor.
    rows = {
        "terminals": [(terminal, (number, shell)) for number, shell in enumerate(("an interactive shell", "sh -c"))]
        + [(ctrl_c, ())],
        "timeouts": [(under_timeout, (number, sent)) for number, sent in enumerate(statuses)],
        "signals": [(failing, ())] + [(signalled, (number,) + row) for number, row in enumerate([
            ("a SIGTERM to the group", [("group", term, 0)], 143),
            ("a SIGHUP to the group", [("group", hup, 0)], 129),
            ("a SIGTERM to the JVM and to run.sh at once", [("java", term, 0), ("run.sh", term, 0)], 143),
            ("a person's second SIGTERM 0.3 s after the first", [("run.sh", term, 0), ("run.sh", term, 0.3)],
             143),
            # A closed terminal: its input ends, and its SIGHUP follows.
            ("the input's end, then a SIGHUP to the group once the host took it",
             [("input", None, 0), ("group", hup, 0)], 129, True)])],
    }[group]
    with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
        for done in [pool.submit(function, *arguments) for function, arguments in rows]:
            done.result()


def console_thread(java):
    """The /proc folder of the console's input thread of the JVM, or None while there is none."""
    for task in glob.glob("/proc/%d/task/*" % java):
        try:
            with open(os.path.join(task, "comm")) as f:
                if f.read().startswith("zvm-console-inp"):
                    return task
        except OSError:
            pass
    return None


def bytes_read(task):
    """What the thread has read so far, in bytes (its rchar), or -1."""
    try:
        with open(os.path.join(task, "io")) as f:
            return int(next(line for line in f if line.startswith("rchar:")).split()[1])
    except (OSError, StopIteration, TypeError):
        return -1


def waits_in_read(task):
    """Whether the thread waits in a read of standard input."""
    try:
        with open(os.path.join(task, "syscall")) as f:
            return f.read().startswith("0 0x0 ")
    except (OSError, TypeError):
        return False


def section_unrun(host, work):
    """The stop comes as soon as the console read its lines, mostly while the set waits for the
    controller's first second (a second of the PC's time). Whichever way a run meets it, what the
    host says agrees with what it did: a line that ran is echoed and kept and named as not run by
    no line, every line read or waiting and not run is counted, the first change among them named,
    and the next start reads what ran. A row with the set behind a sleep and one stopped after the
    set's echo take each way every time."""
    run_sh = launcher_checkout(host, work)
    told = {"not run": 0, "ran": 0}
    at_first = {}
    lock = threading.Lock()

    def typed_and_read(java, write):
        """Writes the lines once the console waits in a read of its input, then waits until it read
        them (its thread's count of bytes read grew)."""
        task = [None]
        ready = eventually(lambda: waits_in_read(task.__setitem__(0, console_thread(java)) or task[0]), HANG)
        before = bytes_read(task[0])
        write()
        return ready and before >= 0 and eventually(lambda: bytes_read(task[0]) > before, HANG)

    def language(data):
        return subprocess.run([host, "--data", data, "--get", "Language"], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True).stdout

    def copied(name):
        """A copy of the prepared plant; the language that every copy starts with is read once."""
        data = prepared.copy(host, work, name)
        with lock:
            if "language" not in at_first:
                at_first["language"] = language(data)
        return data, at_first["language"]

    def judged(name, said, status, expected, data, before, unrun, after=None, runs=True):
        """UNRUN: the stop's words when the set did not run (any one of them), given the lines after
        it that did not; AFTER: the stop's words when only the line after the set was not run, or
        None where none follows it; RUNS: whether the set may run before the stop at all."""
        ran = "Language = Fran" in said
        with lock:
            told["ran" if ran else "not run"] += 1
        now = language(data)
        lines = said.splitlines()
        unrun_lines = [line for line in lines if " not run" in line]
        if not runs:
            check(not ran, name + ": the set, behind a line that does not end before the stop, did not run", said)
        if ran:
            check(now.startswith("Language = Fran") and not any("set Language" in line for line in unrun_lines),
                  name + ": the set ran before the stop (echoed), no line names it as not run, and the next start"
                  " reads it", said)
            # A set that ran names nothing as not run: only the line after it may be left.
            answers = sum(1 for line in lines if "Language = Fran" in line)
            if after is None:
                check(answers == 1 and not unrun_lines, name + ": the set's echo once, and no line left unrun", said)
            else:
                counted = answers == 1 and len(unrun_lines) == 1 and after in unrun_lines[0]
                check((answers == 2 and not unrun_lines) or counted,
                      name + ": the get after the set either ran (its answer printed) or is counted as not run ("
                      + after + "), one of the two", said)
        else:
            check(len(unrun_lines) == 1 and any(words in unrun_lines[0] for words in unrun) and now == before,
                  name + ": the set did not run, and is told so by name in one line (" + " or ".join(unrun)
                  + "); the next start reads the language as it was", said + "\nnext start:\n" + now)
        check(status == expected and not errors(said), name + ": status %d, no Error: line" % expected,
              said + "\nstatus %s" % status)

    def pipeline(number, first="", echoed=False):
        """Two lines into the console (a set, then a get), FIRST before them; run.sh stopped as soon as
        the console read them, or once the set's echo came (ECHOED)."""
        name = "%stwo lines into the console, run.sh stopped as soon as %s (%d)" % (
            "%s and " % first if first else "", "the set was echoed" if echoed else "they were read", number)
        data, before = copied("unrun-pipe%s%d" % ("-behind" if first else "-echoed" if echoed else "", number))
        process = launched(run_sh, data)
        lines = []
        started = read_until(process, "The controller runs", lines)
        java = java_below(process.pid)

        def write():
            process.stdin.write("%sset Language=Francais\nget Language\n" % (first + "\n" if first else ""))
            process.stdin.flush()
        read = java is not None and typed_and_read(java, write) and (not echoed or read_until(
            process, "Language = Fran", lines))
        os.kill(process.pid, signal.SIGTERM)
        out, status = finish(process, process.pid)
        said = "".join(lines) + out
        check(started and read, name + ": the console read the lines" + (", and echoed the set" if echoed else ""),
              said)
        unrun = ["2 lines of the input were not run (the first: set Language=Francais): the host stops."]
        if first:
            # The stop may come before the first line even began.
            unrun.append("3 lines of the input were not run (the first change: set Language=Francais): the host stops.")
        judged(name, said, status, 143, data, before, unrun,
               after="1 line of the input was not run: the host stops.", runs=not first)

    def terminal(number):
        name = "a set typed at a terminal, then Ctrl-C as soon as it was read (%d)" % number
        data, before = copied("unrun-terminal%d" % number)
        terminal = Terminal(work)
        terminal.type("%s --headless --no-frames --data %s\n" % (run_sh, data))
        started = eventually(lambda: terminal.holds("The controller runs"), HANG) \
            and eventually(lambda: hosts_on(data), HANG)
        hosts = hosts_on(data)
        read = bool(hosts) and typed_and_read(hosts[0], lambda: terminal.type(b"set Language=Francais\n"))
        terminal.type(b"\x03")
        ended = eventually(lambda: not any(running(host_pid) for host_pid in hosts), HANG)
        status, said = terminal.last_status()
        check(started and read and ended, name + ": the console read the line, and the host ended", said)
        judged(name, said, status, 130, data, before,
               ["1 line of the input was not run (set Language=Francais): the host stops."])

    # Whichever way the rows above go, both ways are taken every time: a set behind a sleep of the
    # controller's minute is read but never runs before the stop, and one stopped after its echo ran.
    rows = [(row, (number,)) for number in range(2) for row in (pipeline, terminal)] \
        + [(pipeline, (0, "sleep 60s")), (pipeline, (0, "", True))]
    with concurrent.futures.ThreadPoolExecutor(len(rows)) as pool:
        for done in [pool.submit(row, *arguments) for row, arguments in rows]:
            done.result()
    print("the set did not run in %d runs, ran in %d" % (told["not run"], told["ran"]))
    check(told["not run"] >= 1 and told["ran"] >= 1 and told["not run"] + told["ran"] == len(rows),
          "every run judged: the set behind the sleep did not run, the one stopped after its echo ran", str(told))


SECTIONS = {"terminal": section_terminal, "after": section_after, "restart": section_restart, "unrun": section_unrun}
# The sections that need the held-calls library: the slow disk's rows in three groups, a test each.
HELD = {"slow_" + group: lambda host, work, library, group=group: section_slow(host, work, library, group)
        for group in ("terminals", "timeouts", "signals")}

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--held-calls")
    parser.add_argument("section", choices=sorted(list(SECTIONS) + list(HELD)))
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    work = os.path.abspath(args.work)
    os.chdir(work)
    if args.section in HELD:
        HELD[args.section](os.path.abspath(args.host), work, os.path.abspath(args.held_calls))
    else:
        SECTIONS[args.section](os.path.abspath(args.host), work)
    report()
