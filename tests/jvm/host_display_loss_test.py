#!/usr/bin/env python3
"""The window's display goes away under the running host (its X server ends, as
when an SSH forwarding or a VNC session drops): the host stops as Ctrl-C stops
it, saving what changed, and says why in one "Error:" line, with the status
that --help gives a lost display. A peer changes the language just before the
X server is killed, well within the seconds the controller waits before it
saves a change by itself, and the next start must read it back: the X server
is killed with SIGTERM, then with SIGKILL under a host on the same data
directory, whose peer reads the first change back before it makes its own,
and a last start reads that. The peer is tools/rpcpeer.py's command line, run
by its main in this interpreter (tool_runs.py).

The window can also go while its X server runs on: another X client destroys
it, or ends the connection of the client that made it (window_kill, as xkill
or xdotool do). The host stops the same way, with the same status, and keeps
the change; these hosts follow the kills on the same data directory.

The X server is also killed at moments of the window's opening, from just
before the host connects to it until the window is up. Either the window was
(or began to be) up, and the host ends as above, or it goes on in the terminal
and says truly why no window opened (never a refused permission); never
silence, never Xlib's own exit.

  host_display_loss_test.py --host RUN_HOST --work DIR --window-kill WINDOW_KILL [--xvfb XVFB]

Exit status 0 passes, 1 fails, 77 skips (no Xvfb).
"""

import argparse
import contextlib
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import tool_runs  # noqa: E402 - of tests/tools, which puts tools/ on the path
import rpcpeer  # noqa: E402
from host_start_test import host_lines, start_reader, start_xvfb, stop  # noqa: E402

# Seconds a host may take to open its window, and to stop once its display is gone.
DEADLINE = 120
LANGUAGE = 70
# How each case on the one data directory takes the window away, in their order: the X server
# killed, or another X client that destroys the window or ends its client's connection.
# A logout: the X server ends, and SIGHUP follows (the stop begun by the loss takes it as a
# further request, and ends as that signal ends it).
ENDINGS = (signal.SIGTERM, signal.SIGKILL, "destroy", "kill", "logout")
# The language each case's peer sets (none the default): its number and name.
LANGUAGES = {signal.SIGTERM: (1, "English"), signal.SIGKILL: (4, "Italiano"), "destroy": (2, "Francais"),
             "kill": (3, "Espanol"), "logout": (5, "language 5")}
# Seconds after the line that comes just before the window opens at which the X server is killed:
# from before the host connects to it until the window is up, whatever the machine's speed.
OPENING_KILLS = (0, 0.05, 0.1, 0.2, 0.3, 0.45, 0.6, 0.8, 1.2)
failures = []


def check(condition, what, detail=""):
    """Tells a check's outcome; what went on (the host's lines) only when it failed."""
    print(("ok     " if condition else "FAILED ") + what + ("" if condition or not detail else ":\n" + detail),
          flush=True)
    if not condition:
        failures.append(what)


def display_status(host):
    """The status --help lists for a lost display, or None."""
    text = subprocess.run([host, "--help"], stdout=subprocess.PIPE, text=True, timeout=DEADLINE).stdout
    listing = " ".join(text[text.find("Exit status:"):].split())
    found = re.search(r"(\d+) the window lost its display", listing)
    return int(found.group(1)) if found else None


@contextlib.contextmanager
def window_host(host, xvfb, data, options, what, env=None):
    """A host on an X server of its own, with empty input (and `env` beside the environment): (server,
    display number, process, lines), or None when Xvfb did not start; both are ended when the case
    leaves."""
    server, number = start_xvfb(xvfb)
    if not number:
        server.kill()
        server.wait()
        check(False, what + ": Xvfb starts")
        yield None
        return
    process = subprocess.Popen([host, "--data", data] + options, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, cwd=data,
                               env=dict(os.environ, DISPLAY=":" + number, **(env or {})))
    try:
        yield server, number, process, start_reader(process.stdout)
    finally:
        for child in (process, server):
            if child.poll() is None:
                child.kill()
                child.wait()


def ending_name(ending):
    return {"destroy": "window destroyed by another X client",
            "kill": "window's client ended by another X client",
            "logout": "a logout (X server killed with SIGTERM, then SIGHUP)"}.get(ending) or "X server killed with " + ending.name


def take_window(window_kill, number, ending, process, lines, seen):
    """Another X client takes the window away while the X server runs on: the host's status (None when
    it did not end), its output and its Error: lines."""
    taken = subprocess.run([window_kill, ending, "Controller"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True, timeout=DEADLINE, env=dict(os.environ, DISPLAY=":" + number))
    check(taken.returncode == 0, ending_name(ending) + ": window_kill finds the window", taken.stdout)
    return host_end(process, lines, seen)


def host_end(process, lines, seen):
    """The host's status once it ended (None when it did not), its output and its Error: lines."""
    try:
        status = process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        status = None
    output = "".join(seen) + stop(process, lines, lambda p: None)
    return status, output, [line for line in output.splitlines() if line.startswith("Error:")]


def kill_server(server, number, kill_signal, process, lines, seen):
    """Ends the X server: the host's status (None when it did not end), its output and its Error: lines."""
    server.send_signal(kill_signal)
    server.wait()
    # A killed server leaves its socket, unless a server that took the display since listens there.
    path = "/tmp/.X11-unix/X" + number
    with socket.socket(socket.AF_UNIX) as probe:
        try:
            probe.connect(path)
        except ConnectionRefusedError:
            with contextlib.suppress(OSError):
                os.unlink(path)
        except OSError:
            pass
    return host_end(process, lines, seen)


def kept(what, language, read):
    """The check that the language a kill's peer set was read back at the next start."""
    check(read == language[0], "%s: the change is kept at the next start (%s read back as %r)"
          % (what, language[1], read))


def case(host, xvfb, window_kill, held_calls, data, ending, listed, before):
    """A window's end under a host in it; `before` is the case before it on the same data directory
    (its name and language), whose change this host's start reads back, or None. The language it
    read back, or None when it read nothing."""
    what = ending_name(ending)
    # A logout's stop holds its save's flushes (held_calls) for as long as the hold file exists:
    # the SIGHUP that follows the display's loss comes while the stop saves, as a person's does.
    hold = os.path.join(os.path.dirname(data), "logout.hold")
    env = dict(LD_PRELOAD=held_calls, HELD_CALLS="syncs", HELD_PATH=os.path.join(data, "storage"), HELD_HOLD=hold,
               HELD_EXE="/java") if ending == "logout" else None
    with window_host(host, xvfb, data, ["--rpc", "--uart", "4=0", "--rpc-allow", "values"], what, env) as started:
        if started:
            try:
                return window_case(host, window_kill, data, ending, listed, what, before, *started, hold=hold)
            finally:
                if os.path.exists(hold):
                    os.remove(hold)
    return None


def window_case(host, window_kill, data, ending, listed, what, before, server, number, process, lines, hold):
    """The host runs in its window; a peer reads the language back (after an earlier case) and
    sets its own, then the X server is killed or the window taken away."""
    seen, port = [], None
    for line in host_lines(lines, DEADLINE):
        seen.append(line)
        found = re.match(r"Serial port 4: 127\.0\.0\.1:(\d+)", line)
        if found:
            port = int(found.group(1))
        if line.startswith("The controller runs") or line.startswith("No window"):
            break
    running = port is not None and seen[-1].startswith("The controller runs")
    check(running, what + ": the host runs in its window with the peer's port", "".join(seen))
    if not running:
        return None
    number_set, name = LANGUAGES[ending]
    status, out, err = tool_runs.main(rpcpeer, ["--port", str(port), "code", "9843", "--", "get", str(LANGUAGE),
                                                "--", "set", str(LANGUAGE), str(number_set), "--", "get",
                                                str(LANGUAGE)])
    replies = out.splitlines()
    read = re.fullmatch(r"\[(\d+)\]", replies[1]) if status == 0 and len(replies) == 4 else None
    changed = status == 0 and replies[-1:] == ["[%d]" % number_set]
    check(changed, "%s: the peer sets %s (%r)" % (what, name, out + err))
    if ending == "logout":
        open(hold, "w").close()
        server.send_signal(signal.SIGTERM)
        server.wait()
        for line in host_lines(lines, DEADLINE):
            seen.append(line)
            if line.endswith("; saving what changed.\n"):
                break
        process.send_signal(signal.SIGHUP)
        # The stop says that it took the further request, or (a signal that came before the stop
        # began takes no line) that it waits for the held flush; then its save goes on.
        for line in host_lines(lines, DEADLINE):
            seen.append(line)
            if line.startswith("The host saves the settings, then ends.") \
                    or line.startswith("The stop waits for "):
                break
        os.remove(hold)
        status, output, errors = host_end(process, lines, seen)
        listed = 128 + signal.SIGHUP
    elif isinstance(ending, signal.Signals):
        # Xvfb itself ends the clients' connections on SIGTERM; on SIGKILL the system does.
        status, output, errors = kill_server(server, number, ending, process, lines, seen)
    else:
        status, output, errors = take_window(window_kill, number, ending, process, lines, seen)
    check(status is not None, what + ": the host ends")
    # A destroyed window is told as such; a client's connection ended by another is either (both
    # happen: the window goes and the connection breaks).
    words = "destroyed" if ending == "destroy" else "lost" if isinstance(ending, signal.Signals) or ending == "logout" \
        else ""
    check(len(errors) == 1 and ":" + number in errors[0] and "display" in errors[0] and words in errors[0],
          what + ": one Error: line names the display and what happened", output)
    check(any(line.endswith("; saving what changed.") for line in output.splitlines()),
          what + ": the host says at once that it saves what changed", output)
    check(status == listed and listed is not None,
          "%s: the host ends with the status --help lists for a lost display, or the signal's that followed"
          " (%r, listed %r)" % (what, status, listed))
    return int(read.group(1)) if read else None


def opening_case(host, xvfb, data, delay, listed):
    """Kills the X server `delay` seconds after the host told its serial port, the line before it opens
    the window; the host's input is empty, so one that goes on in the terminal ends by itself."""
    what = "X server killed %.2f s into the window's opening" % delay
    with window_host(host, xvfb, data, ["--uart", "0=0"], what) as started:
        if not started:
            return
        server, number, process, lines = started
        seen = []
        for line in host_lines(lines, DEADLINE):
            seen.append(line)
            if line.startswith("Serial port 0:") or line.startswith("Error:"):
                break
        time.sleep(delay)
        status, output, errors = kill_server(server, number, signal.SIGKILL, process, lines, seen)
        no_window = [line for line in output.splitlines() if line.startswith("No window:")]
        if no_window:
            outcome = "no window: " + no_window[0]
            told = (status == 0 and not errors and "permission" not in no_window[0]
                    and ":" + number in no_window[0])
        else:
            outcome = "lost the window's display"
            told = (status == listed and len(errors) == 1 and ":" + number in errors[0]
                    and "display" in errors[0])
        check(status is not None and told,
              "%s: one line tells the display's loss with its status, or the terminal goes on with the true "
              "cause (%s; status %r)" % (what, outcome, status), output)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--xvfb", default="")
    parser.add_argument("--window-kill", required=True)
    parser.add_argument("--held-calls", required=True)
    args = parser.parse_args()
    host = os.path.abspath(args.host)
    # On the PATH where the configured one is not there (a cached "Xvfb-NOTFOUND" after Xvfb came).
    xvfb = args.xvfb if args.xvfb and os.path.exists(args.xvfb) else shutil.which("Xvfb")
    if not xvfb:
        print("SKIP: no Xvfb on this machine for the window")
        sys.exit(77)
    shutil.rmtree(args.work, ignore_errors=True)
    listed = display_status(host)
    check(listed is not None, "--help lists a status for a lost display")
    # The cases one after the other on one data directory: each next start reads back what the
    # case before it kept.
    data = os.path.join(args.work, "kills")
    os.makedirs(data)
    before = None
    for ending in ENDINGS:
        read = case(host, xvfb, args.window_kill, os.path.abspath(args.held_calls), data, ending, listed, before)
        if before is not None:
            kept(before[0], before[1], read)
        before = (ending_name(ending), LANGUAGES[ending])
    last = subprocess.run([host, "--data", data, "--get", str(LANGUAGE)], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=DEADLINE)
    found = re.search(r"Language = .*\[raw (\d+)\]", last.stdout)
    kept(before[0], before[1], int(found.group(1)) if last.returncode == 0 and found else last.stdout)
    # The moments of the opening side by side: a busy machine moves each, which changes which
    # outcome it sees, never what is right. Each on a copy of the data directory the kills left:
    # no case is about a first start, and it cost each of them a good part of the host's start.
    openings = []
    for delay in OPENING_KILLS:
        copy = os.path.join(args.work, "opening-%g" % delay)
        shutil.copytree(data, copy, symlinks=True)
        openings.append(threading.Thread(target=opening_case, args=(host, xvfb, copy, delay, listed)))
    for thread in openings:
        thread.start()
    for thread in openings:
        thread.join()
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
