#!/usr/bin/env python3
"""One request to stop, by whatever paths it reaches the host, saves what changed. Each section
is a test of its own:

  terminal  the host started from a terminal's interactive shell and from sh -c,
        its output sent to a file; a change typed, then the terminal closed
        0, 0.1, 0.3, 1 and 1.5 s after its echo (SIGHUP to the shell, to the
        group, run.sh's copy, and the input's end): the next start reads the
        change, the storage reads clean, and nothing says "stopped again"; the
        same with the output on the terminal that closes, and under script
  after  one request that follows a stop begun another way: the input's end
        with a signal to the group right after it (as timeout stops a pipeline
        that feeds the console), for SIGTERM, SIGINT and SIGHUP 0, 0.2 and
        1.5 s after the change's echo; a peer's reset, then a group SIGTERM:
        the change kept, run.sh's status the signal's, no "stopped again"
  restart  a SIGTERM to run.sh as the host ends for a peer's reset: no host
        starts again, and run.sh ends with the signal's status

  host_requests_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import os
import pty
import select
import signal
import subprocess
import threading
import time

import prepared
from host_status_test import launcher_checkout
from host_stop_test import HANG, VALUE, alive, errors, finish, read_until, stored
from host_tool_test import check, run_section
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


def section_terminal(host, work):
    run_sh = launcher_checkout(host, work)

    def case(number, shell, delay):
        name = "%s, closed %.1f s after the echo" % (shell, delay)
        data = prepared.copy(host, work, "terminal%d" % number)
        out = os.path.join(work, "terminal%d.out" % number)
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
            os.execvpe(argv[0], argv, dict(os.environ, PS1="$ ", HISTFILE="/dev/null"))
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
        check("stopped again" not in said and not errors(said), name + ": no Error: line", said)
        clean_start(host, data, name)

    rows = [(shell, delay) for shell in ("an interactive shell", "sh -c") for delay in (0, 0.1, 0.3, 1, 1.5)]
    # The host's output on the terminal that closes (its writes fail once it is gone), and the
    # terminal of script, which closes its own as its terminal goes.
    rows += [("output to the terminal", 0.3), ("script", 0.3)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(case, number, *row) for number, row in enumerate(rows)]:
            done.result()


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


def launched(run_sh, data, extra=()):
    """run.sh started as a terminal's job (a process group of its own) on the console."""
    return subprocess.Popen([run_sh, "--headless", "--no-frames", "--data", data, "--storage-limit", "60"]
                            + list(extra), stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, start_new_session=True)


def section_after(host, work):
    run_sh = launcher_checkout(host, work)
    expected = {signal.SIGTERM: 143, signal.SIGINT: 130, signal.SIGHUP: 129}

    def input_then_signal(number, sent, delay):
        name = "the input's end, then %s %.1f s after the echo" % (signal.Signals(sent).name, delay)
        data = prepared.copy(host, work, "after%d" % number)
        process = launched(run_sh, data)
        lines = []
        process.stdin.write("set %s=23\n" % VALUE)
        process.stdin.flush()
        echoed = read_until(process, VALUE + " = 23", lines)
        time.sleep(delay)
        # As timeout stops "(echo ...; sleep 100) | run.sh": the feeding program ends first.
        process.stdin.close()
        os.killpg(process.pid, sent)
        out, status = finish(process, process.pid)
        out = "".join(lines) + out
        check(echoed and status == expected[sent] and "stopped again" not in out and not errors(out),
              name + ": status %d, no Error: line" % expected[sent], out + "\nstatus %s" % status)
        clean_start(host, data, name)

    rows = [(sent, delay) for sent in expected for delay in (0, 0.2, 1.5)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        futures = [pool.submit(input_then_signal, number, *row) for number, row in enumerate(rows)]
        futures.append(pool.submit(reset_then, host, work, run_sh, "group"))
        for done in futures:
            done.result()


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


SECTIONS = {"terminal": section_terminal, "after": section_after, "restart": section_restart}

if __name__ == "__main__":
    run_section(SECTIONS)
