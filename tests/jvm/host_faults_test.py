#!/usr/bin/env python3
"""The host where its surroundings fail it (the run-host launcher that run.sh execs). Each
section is a test of its own:

  reader       an output pipe whose reader stops reading: the frames meanwhile are left out and
               said once when it reads again; SIGTERM or Ctrl-C while it reads nothing ends the
               host, with the setting made before saved
  descriptors  the host out of file descriptors (its limit lowered while it runs) with peers
               knocking on its serial ports: the ports wait instead of spinning (the process's
               processor time, and the time the ports' threads were runnable, from /proc), say so
               once each; a console command that fails
               for it is one Error: line, and the end of the input stops the host
  closed       standard input, output or error closed by the caller: no input, no output
  folder       a current folder that was deleted: one Error: line, status 4, no JVM
  small        --help lists 129; SIGQUIT's thread dump goes to standard error; png and input
               before the controller drew or read anything say so

  host_faults_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import fcntl
import os
import queue
import re
import resource
import select
import signal
import socket
import subprocess
import termios
import threading
import time

import prepared
from host_tool_test import arguments, check, fresh, report, run

# Bounds for what waits on the PC's time: far beyond what a busy machine takes.
DEADLINE = 120
# How long a host may take to end after a stop signal; the stop itself gives up on a reader after
# seconds, the rest is a save on a busy machine.
STOP_LIMIT = 60
F_SETPIPE_SZ = 1031
# A small pipe fills with a frame or two.
PIPE_SIZE = 4096
# Set in turn by the cases that follow each other on one data directory: neither is the default.
LANGUAGES = ("Suomi", "English")


class Lines:
    """A host's output read line by line on a thread of its own, as it comes."""

    def __init__(self, stream):
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def until(self, pattern):
        """The first line from here on that matches pattern (a regular expression), or None at the
        end of the output or the deadline."""
        end = time.monotonic() + DEADLINE
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, end - time.monotonic()))
            except queue.Empty:
                return None
            if line is None:
                self.lines.put(None)
                return None
            self.seen.append(line)
            if re.search(pattern, line):
                return line

    def rest(self):
        """All the lines up to the end of the output."""
        self.until(r"(?!)")
        return self.seen


def cpu_seconds(pid):
    """The process's processor time so far, user and system, from /proc."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def runnable_seconds(pid, prefix):
    """Per thread whose name starts with prefix: the seconds it was runnable so far, on a processor
    or waiting for one (/proc's schedstat). A thread that spins is runnable all the time, however
    busy the machine; one that waits is not. None where the system keeps no such count."""
    seconds = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                if not comm.read().startswith(prefix):
                    continue
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                running, waiting = stat.read().split()[:2]
        except (OSError, ValueError):
            if not os.path.exists(f"/proc/{pid}/schedstat"):
                return None
            continue  # the thread ended meanwhile
        seconds[task] = (int(running) + int(waiting)) / 1e9
    return seconds


def end_of(process, limit):
    """The process's status once it ended within limit seconds, else None."""
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        return None


def section_reader(host, work):
    cases = [
        # name, the signal that stops the host while nothing is read (None: reading again), status;
        # the controller's time is held: the taps fill the pipe at once, and read again the display
        # has changed by the taps alone
        ("resumed", None, 0),
        ("sigterm", signal.SIGTERM, 143),
        ("sigint", signal.SIGINT, 130),
    ]
    # One after another on one data directory (a copy of one set up once): each case's start reads
    # the language first, as the next start of the case before, then sets another; the last one's
    # next start a --get of its own.
    data = prepared.copy(host, work, "reader")
    before = stalled_commands(host, work, data)
    for number, case in enumerate(cases):
        before = stalled_reader(host, work, *case, LANGUAGES[number % 2], data, before)
    _, got, err, _ = run(host, ["--data", data, "--get", "Language"])
    kept(before, got, got + err)


def kept(before, read, shown):
    """The case before's setting as its next start read it (the language it set: (case, language))."""
    name, language = before
    check(f"Language = {language}" in read, f"{name}: the setting made before is kept", shown)


def stalled_commands(host, work, data):
    """Value commands whose output nobody reads, then SIGTERM: the host ends as SIGTERM ends it,
    having saved the setting made before."""
    into, out = os.pipe()
    fcntl.fcntl(into, F_SETPIPE_SZ, PIPE_SIZE)
    # A list (1.7 MB): more than the host keeps for a reader that lags (1 MiB), so its commands wait
    # on it. (Each list costs most of a second of processor time, read or not: one is enough.)
    process = subprocess.Popen([host, "--data", data, "--set", "Language=English", "--list"],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
    os.close(out)
    # Nothing read: once the output is there and has not grown for a second, the host waits on it.
    end = time.monotonic() + DEADLINE
    queued = still = 0
    while still < 20 and time.monotonic() < end:
        time.sleep(0.05)
        now = int.from_bytes(fcntl.ioctl(into, termios.FIONREAD, b"\0\0\0\0"), "little")
        still = still + 1 if now == queued and now > 0 else 0
        queued = now
    process.send_signal(signal.SIGTERM)
    status = end_of(process, STOP_LIMIT)
    if status is None:
        process.kill()
        process.wait()
    os.close(into)
    check(status == 143, f"commands: the host ends on SIGTERM while its output is not read (status {status})")
    return "commands", "English"


def stalled_reader(host, work, name, stop, expected, language, data, before):
    """The case on the data directory the case BEFORE left (its start reads the language first, as
    that case's next start), setting the LANGUAGE: (name, language) for the next."""
    into, out = os.pipe()
    fcntl.fcntl(into, F_SETPIPE_SZ, PIPE_SIZE)
    with open(os.path.join(work, "reader-" + name + ".err"), "w") as errors:
        process = subprocess.Popen([host, "--headless", "--ascii", "--data", data, "--speed", "0"],
                                   stdin=subprocess.PIPE, stdout=out, stderr=errors, text=True)
    os.close(out)
    reader = os.fdopen(into, "r", encoding="utf-8", errors="replace")
    marker = os.path.join(work, "reader-%s-taps-done.png" % name)
    if os.path.exists(marker):
        os.remove(marker)

    def send(*commands):
        process.stdin.write("".join(c + "\n" for c in commands))
        process.stdin.flush()

    def read_until(text):
        seen = ""
        end = time.monotonic() + DEADLINE
        while text not in seen and time.monotonic() < end:
            ready, _, _ = select.select([into], [], [], 1)
            if ready:
                chunk = os.read(into, 65536).decode("utf-8", "replace")
                if not chunk:
                    break
                seen += chunk
        return seen

    def queued():
        return int.from_bytes(fcntl.ioctl(into, termios.FIONREAD, b"\0\0\0\0"), "little")

    send("get Language", f"set Language={language}", "echo set-done")
    answered = read_until("set-done")
    check("set-done" in answered, f"{name}: the host answers while its output is read")
    kept(before, answered, answered)
    # From here on nothing is read: the frames of the taps fill the pipe.
    send(*["tap down", "tap up"] * 30)
    # Full once no frame fits in it any more (a frame takes some 2 KB).
    full = PIPE_SIZE - 1024
    end = time.monotonic() + DEADLINE
    while queued() < full and time.monotonic() < end:
        time.sleep(0.05)
    check(queued() >= full, f"{name}: the frames fill the output pipe ({queued()} bytes)")
    if stop is None:
        # More frames while the pipe is full; the picture written marks their end.
        send(*["tap down", "tap up"] * 5, "png " + marker, "echo more-done")
        end = time.monotonic() + DEADLINE
        while not os.path.exists(marker) and time.monotonic() < end:
            time.sleep(0.05)
        check(os.path.exists(marker), f"{name}: the console runs its commands while its output is not read")
        # Read again: the host says what it left out, then the frame it shows now.
        text = read_until("not read in time.")
        send("frame")
        process.stdin.close()
        # Read on while the host ends: its stop gives up on a reader that keeps bytes waiting.
        rest = []
        draining = threading.Thread(target=lambda: rest.append(reader.read()), daemon=True)
        draining.start()
        status = end_of(process, STOP_LIMIT)
        draining.join(DEADLINE if status is not None else 0)
        text += "".join(rest)
        notes = re.findall(r"^(\d+) frames? (?:was|were) not printed: the output was not read in time\.$", text, re.M)
        check(len(notes) == 1 and int(notes[0]) >= 1,
              f"{name}: the frames left out are said once, when the output is read again ({notes})", text[-3000:])
        # The last frame printed by itself is the display as it is (the one "frame" prints).
        pictures = [block.split("\n", 1)[-1] for block in re.findall(r"^Display .*\n(?:[|+].*\n)+", text, re.M)]
        check(len(pictures) >= 2 and pictures[-1] == pictures[-2], f"{name}: the display as it is now is printed",
              text[-3000:])
        check(status == expected, f"{name}: the end of the input stops the host (status {status})", text[-2000:])
    else:
        process.send_signal(stop)
        began = time.monotonic()
        status = end_of(process, STOP_LIMIT)
        seconds = time.monotonic() - began
        check(status == expected, f"{name}: the host ends on {stop.name} while its output is not read "
              f"(status {status}, after {seconds:.1f} s)")
    if process.poll() is None:
        # Not ended: reading its output lets it go on to its end.
        if stop is not None:
            threading.Thread(target=reader.read, daemon=True).start()
        process.stdin.close() if not process.stdin.closed else None
        if end_of(process, STOP_LIMIT) is None:
            process.kill()
            process.wait()
    return name, language


def section_descriptors(host, work):
    data = fresh(work, "descriptors")
    process = subprocess.Popen([host, "--headless", "--ascii", "--no-frames", "--data", data, "--uart", "0=0",
                                "--uart", "1=0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    lines = Lines(process.stdout)
    ports = []
    for port in range(2):
        line = lines.until(rf"^Serial port {port}: ")
        found = re.search(r"127\.0\.0\.1:(\d+)", line or "")
        ports.append(int(found.group(1)) if found else 0)
    lines.until("The controller runs")
    # The host as it runs now may open one more file: a peer takes it, the next ones find none.
    held = len(os.listdir(f"/proc/{process.pid}/fd"))
    resource.prlimit(process.pid, resource.RLIMIT_NOFILE, (held + 1, held + 1))
    peers = []
    for port in ports:
        for _ in range(8):
            peers.append(socket.create_connection(("127.0.0.1", port), timeout=DEADLINE))
    told = set()
    while len(told) < 2:
        line = lines.until(r"^Serial port \d: a peer cannot be taken on")
        if line is None:
            break
        told.add(line.split(":")[0])
    check(len(told) == 2, "each port says that it cannot take a peer on", "\n".join(lines.seen))
    # Measured once the ports found no descriptor: over a while of the PC's time, the processor
    # time the host took (a port that spins takes a core's time), and the time the ports' threads
    # were runnable: on a busy machine a spinning port gets a part of a core only, but is runnable
    # all the time.
    before, begin = cpu_seconds(process.pid), time.monotonic()
    runnable = runnable_seconds(process.pid, "zvm-uart")
    time.sleep(3)
    used, passed = cpu_seconds(process.pid) - before, time.monotonic() - begin
    check(used < 0.3 * passed, f"the ports wait: {used:.2f} s of processor time in {passed:.1f} s")
    if runnable is None:
        print("skip   the ports' runnable time: this system keeps no schedstat")
    else:
        after = runnable_seconds(process.pid, "zvm-uart") or {}
        spent = {task: after[task] - runnable.get(task, 0) for task in after}
        busiest = max(spent.values(), default=0)
        check(len(after) >= 2 and busiest < 0.3 * passed, f"the ports' threads wait: the busiest of {len(after)} was "
              f"runnable {busiest:.2f} s in {passed:.1f} s")
    process.stdin.write(f"png {data}/picture.png\necho alive\n")
    process.stdin.close()
    status = end_of(process, STOP_LIMIT)
    text = "\n".join(lines.rest() if status is not None else lines.seen)
    check(status is not None, f"the end of the input stops the host (status {status})", text)
    check(len(re.findall(r"^Serial port \d: a peer cannot be taken on", text, re.M)) == 2,
          "a port says it once", text)
    check(len(re.findall(r"^Error: png ", text, re.M)) == 1 and not re.search(r"^(\tat |Exception in thread)", text, re.M),
          "the png that finds no file descriptor is one Error: line, no stack trace", text)
    check(re.search(r"^alive$", text, re.M) is not None, "the console goes on after it", text)
    for peer in peers:
        peer.close()
    if process.poll() is None:
        process.kill()
        process.wait()


def closed(descriptor):
    def close():
        os.close(descriptor)
    return close


def section_closed(host, work):
    # The descriptor the caller closed, and what is read or written then.
    for descriptor in range(3):
        data = fresh(work, f"closed-{descriptor}")
        script = None if descriptor == 0 else "set Language=English\n"
        result = subprocess.run([host, "--headless", "--ascii", "--data", data],
                                input=script, text=True, preexec_fn=closed(descriptor),
                                stdout=None if descriptor == 1 else subprocess.PIPE,
                                stderr=None if descriptor == 2 else subprocess.PIPE, timeout=DEADLINE)
        shown = (result.stdout or "") + (result.stderr or "")
        check(result.returncode == 0, f"descriptor {descriptor} closed: the host runs and ends with status 0 "
              f"(got {result.returncode})", shown[-3000:])
        check("Error" not in shown, f"descriptor {descriptor} closed: no error", shown[-3000:])
        if descriptor != 1:
            check(result.stdout.rstrip().endswith("Stopped."), f"descriptor {descriptor} closed: it stops as at the "
                  "end of its input", shown[-3000:])
        if script:
            status, got, err, _ = run(host, ["--data", data, "--get", "Language"])
            check("Language = English" in got, f"descriptor {descriptor} closed: the input's setting is kept",
                  got + err)


def section_folder(host, work):
    gone = fresh(work, "deleted")
    data = fresh(work, "folder-data")

    def into_deleted():
        os.chdir(gone)
        os.rmdir(gone)
    result = subprocess.run([host, "--data", data, "--set", "Language=English"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, preexec_fn=into_deleted, timeout=DEADLINE)
    check(result.returncode == 4, f"a deleted current folder ends the launcher with status 4 (got {result.returncode})",
          result.stdout + result.stderr)
    check(result.stdout == "" and re.fullmatch(r"Error: the current folder was deleted[^\n]*\n", result.stderr),
          "and one Error: line says so", result.stdout + result.stderr)
    check(not os.listdir(data), "the host did not start", "\n".join(os.listdir(data)))


def section_small(host, work):
    status, out, err, _ = run(host, ["--help"])
    check(re.search(r"\b129 stopped as its terminal closed \(SIGHUP\)", out), "--help lists the status of SIGHUP", out)

    # SIGQUIT: the JVM's thread dump is no line of the host's output. Then, in the same run, held
    # time: nothing is drawn or read until a command runs the time (the signal runs none). Neither
    # is about a first start: the run begins on a copy of a data directory set up once.
    data = prepared.copy(host, work, "quit")
    process = subprocess.Popen([host, "--headless", "--ascii", "--no-frames", "--speed", "0", "--data", data],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = Lines(process.stdout)
    lines.until("The controller runs")
    errors = []
    threading.Thread(target=lambda: errors.extend(process.stderr), daemon=True).start()
    process.send_signal(signal.SIGQUIT)
    end = time.monotonic() + DEADLINE
    while not any("Full thread dump" in line for line in errors) and time.monotonic() < end:
        time.sleep(0.05)
    process.stdin.write("\n".join(["png first.png", "input", "sleep 3", "png second.png", "input", "echo after", ""]))
    process.stdin.close()
    status = end_of(process, STOP_LIMIT)
    text = "\n".join(lines.rest())
    check(status == 0 and re.search(r"^after$", text, re.M), f"SIGQUIT leaves the host running (status {status})",
          text)
    check("Full thread dump" not in text and '"main"' not in text, "its thread dump is not in standard output",
          text[:2000])
    check(any("Full thread dump" in line for line in errors), "but in standard error", "".join(errors)[:500])
    written = re.findall(r"^Display written to .*$", text, re.M)
    check(len(written) == 2 and "nothing drawn yet" in written[0] and "nothing drawn" not in written[1],
          "png says when nothing was drawn yet", text)
    tables = re.findall(r"^S1 .*$", text, re.M)
    check(len(tables) == 2 and tables[0].endswith("not read yet") and "reads " in tables[1],
          "input says when the controller did not read the inputs yet", text)


SECTIONS = {
    "reader": section_reader,
    "descriptors": section_descriptors,
    "closed": section_closed,
    "folder": section_folder,
    "small": section_small,
}

if __name__ == "__main__":
    host, work, section = arguments(SECTIONS)
    os.chdir(work)
    SECTIONS[section](host, work)
    report()
