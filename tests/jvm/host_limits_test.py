#!/usr/bin/env python3
"""The host under the PC's limits (the run-host launcher that run.sh execs). Each section is a
test of its own:

  descriptors  no file descriptor left while the console runs: png says so in one line and
               works again once descriptors are free; the run ends with the status of a file
               that could not be written (4), the setting made kept
  threads      a user's process limit (ulimit -u) at the start: one Error: line, from the
               launcher where the JVM cannot start, else from the host; nothing says the
               controller runs after it, and the console's lines not run are said; a --set
               refused a thread says whether it was saved or nothing was changed, as the next
               start reads, with status 1 (as root only: the host runs as a user id of its
               own; skipped otherwise)
  launcher     every refusal of the launcher and of run.sh before the JVM starts (too few file
               descriptors, the JVM or its classes missing, a process limit, a memory limit, a
               deleted current folder): one Error: line, which ends with "Nothing was changed."
               where the command line changes settings, and the data directory untouched; a
               descriptor the caller gives is left open for the host (--png /dev/fd/N)
  memory       a memory limit (ulimit -v): below what the host needs the launcher refuses it in
               one line with both figures; at that figure a --set saves and the console runs in
               fast time; --help and a wrong command line are told as without a limit, under
               any limit (the help) or any the JVM starts under; a crash of the JVM leaves its
               report in /tmp, no core and nothing in the current folder
  filesize     a file size limit below the storage areas' size: told at the start as that
               limit against the size, a --set refused in one line; a limit between the
               areas' sizes on a new data directory: the area not made told once a run
  stop         the stop runs no further line of the console's input and says how many were
               left, at most a bounded part of a long input, in good English; so do quit and a
               wait that runs out

  host_limits_test.py --host RUN_HOST --work DIR SECTION

Exit status 0 passes, 1 fails, 77 skipped.
"""

import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import time
import zlib

from host_faults_test import Lines, end_of
from host_status_test import launcher_checkout
from host_tool_test import arguments, check, fresh, report, run
import prepared

DEADLINE = 120
STOP_LIMIT = 60
SKIPPED = 77


def started(host, data, *extra, stdin=subprocess.PIPE, **popen):
    """A headless host whose lines are read as they come, once it says that it runs."""
    process = subprocess.Popen([host, "--headless", "--ascii", "--no-frames", "--data", data, *extra],
                               stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **popen)
    lines = Lines(process.stdout)
    lines.until("The controller runs")
    return process, lines


def kept_descriptors(pid, data):
    """The descriptors the host keeps while it runs, once nothing is open for its start any more: its
    standard streams, pipes and sockets, the JVM's modules and the host's classes, the data directory's
    lock and storage areas. None while anything else is open (a file read or written at the start) or a
    descriptor below the highest is free."""
    kept = (os.path.join(data, "lock"), os.path.join(data, "storage", "area-0.bin"),
            os.path.join(data, "storage", "area-1.bin"))
    found = {}
    for name in os.listdir(f"/proc/{pid}/fd"):
        try:
            found[int(name)] = os.readlink(f"/proc/{pid}/fd/{name}")
        except OSError:
            return None  # closed meanwhile: the start is not over
    for target in found.values():
        if not (target.startswith(("pipe:", "socket:", "anon_inode:", "/dev/")) or target in kept
                or target.endswith(("/lib/modules", ".jar", ".jsa"))):
            return None
    return len(found) if sorted(found) == list(range(len(found))) else None


def section_descriptors(host, work):
    data = fresh(work, "descriptors")
    process, lines = started(host, data)
    # Every descriptor the host may open is in use: the next open fails. Counted once the start's own
    # files are closed, which may come after its line on a busy machine.
    held, deadline = None, time.monotonic() + DEADLINE
    while held is None and time.monotonic() < deadline and process.poll() is None:
        held = kept_descriptors(process.pid, os.path.realpath(data))
        if held is None:
            time.sleep(0.02)
    listing = subprocess.run(["ls", "-l", f"/proc/{process.pid}/fd"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True).stdout
    check(held is not None, "the host keeps only its own descriptors once it runs", listing)
    if held is None:
        process.kill()
        process.wait()
        return
    before = resource.prlimit(process.pid, resource.RLIMIT_NOFILE)
    resource.prlimit(process.pid, resource.RLIMIT_NOFILE, (held, before[1]))
    process.stdin.write(f"png {data}/first.png\necho tried\n")
    process.stdin.flush()
    lines.until("^tried$")
    resource.prlimit(process.pid, resource.RLIMIT_NOFILE, before)
    process.stdin.write(f"png {data}/second.png\nset Language=English\n")
    process.stdin.close()
    status = end_of(process, STOP_LIMIT)
    text = "\n".join(lines.rest() if status is not None else lines.seen)
    failed = re.findall(r"^Error: png .*$", text, re.M)
    check(len(failed) == 1 and "too many open files" in failed[0] and "first.png" in failed[0],
          "the png without a descriptor says so in one line", text)
    check(re.search(r"^Display written to .*second\.png( \(.*\))?$", text, re.M) is not None
          and os.path.exists(f"{data}/second.png"), "with descriptors free again png works", text)
    check(not os.path.exists(f"{data}/first.png"), "the first picture was not written")
    check(status == 4, f"the run ends with the status of a file not written (status {status})", text)
    _, got, err, _ = run(host, ["--data", data, "--get", "Language"])
    check("Language = English" in got, "the setting made after it is kept", got + err)
    if process.poll() is None:
        process.kill()
        process.wait()


# A user id of this test's own: no other process counts against its process limit.
# Two user ids of each checkout's own (from where its tests are): the tests of several checkouts on
# one machine do not count against each other's process limits either.
_CHECKOUT_IDS = 2 * (zlib.crc32(os.path.realpath(__file__).encode()) % 5000)
TEST_UID = 47391 + _CHECKOUT_IDS


# The launcher's refusals run as another: the two tests run side by side.
LAUNCHER_UID = TEST_UID + 1


def as_user(limit, uid=TEST_UID):
    def enter():
        resource.setrlimit(resource.RLIMIT_NPROC, (limit, limit))
        os.setgroups([])
        os.setgid(uid)
        os.setuid(uid)
    return enter


# What each --set under a process limit sets (one value per row, none at its default) and how
# --get shows it.
SET_UNDER_LIMITS = [("Language", "English")] + [(f"Heizung_Heizkreis{circuit}_tSommerTagEin", f"{circuit + 5}:15")
                                                 for circuit in range(1, 8)]


def section_threads(host, work):
    if os.geteuid() != 0:
        print("skipped: a process limit for a user id of its own needs root")
        sys.exit(SKIPPED)
    probe = fresh(work, "threads-probe")
    os.chown(probe, TEST_UID, TEST_UID)
    reach = subprocess.run(["/bin/sh", "-c", f'test -w "{probe}" && test -x "{host}"'], preexec_fn=as_user(1000))
    if reach.returncode != 0:
        print(f"skipped: user id {TEST_UID} cannot reach the work directory or the host")
        sys.exit(SKIPPED)
    refused = 0
    # From a limit the JVM cannot start under to one the host may start and refuse later on.
    for limit in (5, 17, 23, 27, 30):
        data = fresh(work, f"threads-{limit}")
        os.chown(data, TEST_UID, TEST_UID)
        script = os.path.join(work, "threads.txt")
        with open(script, "w") as lines:
            lines.write("set Language=English\nget Language\n")
        with open(script) as stdin:
            # One stream, as a terminal shows it: what comes after the Error: line counts.
            result = subprocess.run([host, "--headless", "--ascii", "--no-frames", "--data", data, "--uart", "0=0"],
                                    stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    preexec_fn=as_user(limit), timeout=DEADLINE)
        text = result.stdout
        errors = re.findall(r"^Error: .*$", text, re.M)
        name = f"ulimit -u {limit}"
        check(not re.search(r"^(\tat |Exception in thread|Error occurred during)", text, re.M),
              f"{name}: no stack trace, nothing of the JVM's own", text)
        if result.returncode == 0:
            check(not errors, f"{name}: the host ran", text)
            continue
        refused += 1
        check(result.returncode == 1 and len(errors) == 1, f"{name}: one Error: line, status 1 "
              f"(status {result.returncode})", text)
        if not errors:
            continue
        if "room for at least" in errors[0]:
            check(text == errors[0] + "\n" and "ulimit -u" in errors[0],
                  f"{name}: the launcher says so alone, the JVM not started", text)
            continue
        check(limit > 5, f"{name}: the JVM started (below, the launcher tells it)", text)
        after = text[text.index(errors[0]):]
        check("The controller runs" not in after and not re.search(r"^Serial port \d: ", after, re.M),
              f"{name}: nothing after the Error: line says the controller runs", text)
        # A command the console began before the refusal may end after it; none begins after it.
        ran = len(re.findall(r"^Language = ", text, re.M))
        check(len(re.findall(r"^Language = ", after, re.M)) <= 1, f"{name}: no command begins after it", text)
        if "Data directory" in text and ran == 0:
            check(re.search(r"^2 lines of the input were not run \(the first: set Language=English\): the host stops\.$",
                            after, re.M) is not None,
                  f"{name}: the lines not run are said in one line", text)
    check(refused >= 2, f"the limits refused the host ({refused} of them)")
    # A --set under limits that refuse a thread while the controller starts or once it runs: the
    # line says what the stop does, and the next start reads what it says. The rows take turns on
    # one data directory, each setting a value of its own, so that one start reads them all.
    data = prepared.copy(host, work, "threads-set")
    for folder, _, files in os.walk(data):
        for path in [folder] + [os.path.join(folder, name) for name in files]:
            os.lchown(path, TEST_UID, TEST_UID)
    rows = []
    for limit, (value, wanted) in zip(range(23, 31), SET_UNDER_LIMITS):
        result = subprocess.run([host, "--data", data, "--set", f"{value}={wanted}"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, preexec_fn=as_user(limit), timeout=DEADLINE)
        rows.append((limit, value, wanted, result))
    _, got, err, _ = run(host, ["--data", data] + [word for _, value, _, _ in rows for word in ("--get", value)])
    told = 0
    for limit, value, wanted, result in rows:
        text = result.stdout
        errors = re.findall(r"^Error: .*$", text, re.M)
        kept = re.search(rf"^{value} = {wanted} ", got, re.M) is not None
        name = f"--set under ulimit -u {limit}"
        check(not re.search(r"^(\tat |Exception in thread|Error occurred during)", text, re.M),
              f"{name}: no stack trace, nothing of the JVM's own", text)
        if not errors:
            check(result.returncode == 0 and kept, f"{name}: the host ran and kept it (status {result.returncode})",
                  text + got + err)
            continue
        check(result.returncode == 1 and len(errors) == 1, f"{name}: one Error: line, status 1 "
              f"(status {result.returncode})", text)
        if "room for at least" in errors[0]:
            continue
        told += 1
        if errors[0].endswith("Nothing was changed."):
            check(not kept and "The settings are saved." not in text,
                  f"{name}: nothing was changed, and the next start reads none of it", text + got + err)
        else:
            check(errors[0].endswith("The host saves what changed and ends.") and kept
                  and "The settings are saved." in text,
                  f"{name}: the line says that the host saves what changed, and the next start reads it",
                  text + got + err)
    check(told >= 1, f"the limits refused the --set a thread ({told} of them)")


def limited(kind, value):
    """A child's preexec that lowers one of its limits."""
    return lambda: resource.setrlimit(kind, (value, value))


def into_deleted(folder):
    """A child's preexec that starts it in a current folder that was deleted."""
    def enter():
        os.makedirs(folder, exist_ok=True)
        os.chdir(folder)
        os.rmdir(folder)
    return enter


def launcher_with(host, work, name, value):
    """A copy of the launcher whose line `name=...` names another file (a JDK or a jar removed after
    the build)."""
    copy = os.path.join(fresh(work, f"launcher-{name}"), "run-host")
    with open(host) as original, open(copy, "w") as changed:
        changed.write(re.sub(rf"^{name}='[^']*'$", f"{name}='{value}'", original.read(), flags=re.M))
    os.chmod(copy, 0o755)
    return copy


# A settings file for --import: the launcher refuses before it is read.
IMPORTED = "b4.set"


def refusals(host, work, run_sh):
    """The launcher's refusals, one row each: (what, command, preexec, status, the Error: line's
    start, the stream it is on), the command without the host's arguments."""
    held = ["bash", "-c", 'exec "$0" "$@" 15</dev/null', host]
    rows = [
        ("ulimit -n 10", [host], limited(resource.RLIMIT_NOFILE, 10), 1,
         "the host needs at least 16 file descriptors, and this process may open 10 (ulimit -n):", "stderr"),
        ("ulimit -n 5", [host], limited(resource.RLIMIT_NOFILE, 5), 1,
         "the host needs at least 16 file descriptors, and this process may open 5 (ulimit -n):", "stderr"),
        # No descriptor free: not even standard error can be put in standard output's place.
        ("ulimit -n 4", [host], limited(resource.RLIMIT_NOFILE, 4), 1,
         "the host needs at least 16 file descriptors, and this process may open 4 (ulimit -n):", "stdout"),
        ("ulimit -n 16, descriptor 15 held", held, limited(resource.RLIMIT_NOFILE, 16), 1,
         "the host needs at least 16 file descriptors, and this process may open 16 (ulimit -n), 1 of them held "
         "open by the program that started it:", "stderr"),
        ("the JVM missing", [launcher_with(host, work, "java", "/nonexistent/bin/java")], None, 1,
         "the Java runtime the host was built with, /nonexistent/bin/java, is missing:", "stderr"),
        ("the host's classes missing", [launcher_with(host, work, "jar", "/nonexistent/zorvovm-host.jar")], None, 1,
         "the host's classes, /nonexistent/zorvovm-host.jar, are missing:", "stderr"),
        ("ulimit -v 256 MiB", [host], limited(resource.RLIMIT_AS, 256 << 20), 1,
         "the host needs ", "stderr"),
        ("a deleted current folder", [host], into_deleted(os.path.join(work, "deleted")), 4,
         "the current folder was deleted:", "stderr"),
        ("run.sh: ulimit -n 10", [run_sh], limited(resource.RLIMIT_NOFILE, 10), 1,
         "the host needs at least 16 file descriptors, and this process may open 10 (ulimit -n):", "stderr"),
        ("run.sh: a deleted current folder", [run_sh], into_deleted(os.path.join(work, "deleted")), 4,
         "the current folder was deleted:", "stderr"),
    ]
    # As root, a process limit for a user id of its own (that can reach the launcher).
    if os.geteuid() == 0 and subprocess.run(["/bin/sh", "-c", f'test -x "{host}"'],
                                            preexec_fn=as_user(1000, LAUNCHER_UID)).returncode == 0:
        rows.append(("ulimit -u 5 (a user id of its own)", [host], as_user(5, LAUNCHER_UID), 1,
                     "the host needs room for at least 16 threads among this user's processes", "stderr"))
    return rows


# Command lines that change settings, each form once among the rows; a refusal of each says that
# nothing was changed, of --get not.
CHANGES = [["--set", "Language=English"], ["--get", "Language", "--set-raw", "Language=1"], ["--import", IMPORTED],
           ["--set=Language=English"]]
UNCHANGED = ["--get", "Language"]


def section_launcher(host, work):
    for limit in (5, 10, 15):
        result = subprocess.run([host, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)),
                                timeout=DEADLINE)
        check(result.returncode == 1 and result.stdout == ""
              and re.fullmatch(r"Error: the host needs at least 16 file descriptors, [^\n]*ulimit -n[^\n]*\n",
                               result.stderr), f"ulimit -n {limit}: one Error: line (status {result.returncode})",
              result.stdout + result.stderr)
    result = subprocess.run([host, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (16, 16)), timeout=DEADLINE)
    check(result.returncode == 0 and "Usage:" in result.stdout, "ulimit -n 16: the host starts",
          result.stdout + result.stderr)
    # A launcher whose JVM is gone (a JDK removed after the build).
    moved = launcher_with(host, work, "java", "/nonexistent/bin/java")
    status, out, err, _ = run(moved, ["--help"])
    check(status == 1 and out == "" and re.fullmatch(r"Error: the Java runtime [^\n]*/nonexistent/bin/java[^\n]*\n", err),
          f"a missing JVM: one Error: line (status {status})", out + err)

    # Every refusal, of a command line that changes settings and of one that does not: one line,
    # which says that nothing was changed where the line would have changed something.
    run_sh = launcher_checkout(host, work)
    for row, (what, command, preexec, status, start, stream) in enumerate(refusals(host, work, run_sh)):
        for words, changes in ((CHANGES[row % len(CHANGES)], True), (UNCHANGED, False)):
            data = fresh(work, "refused")
            result = subprocess.run(command + ["--data", data] + words, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, preexec_fn=preexec, cwd=work, timeout=DEADLINE)
            name = f"{what}: run.sh {' '.join(words)}"
            told = getattr(result, stream)
            if command == [run_sh]:
                # Bash's own warning of the deleted folder, before run.sh runs a line.
                told = re.sub(r"^shell-init: [^\n]*\n", "", told)
            other = result.stderr if stream == "stdout" else result.stdout
            check(result.returncode == status and other == "" and told.count("\n") == 1
                  and told.startswith("Error: " + start) and told.endswith(".\n")
                  and told.count(" Nothing was changed.\n") == changes,
                  f"{name}: one Error: line on standard {'output' if stream == 'stdout' else 'error'}, status "
                  f"{status}{', which ends with Nothing was changed.' if changes else ''} (status {result.returncode})",
                  result.stdout + result.stderr)
            check(not os.listdir(data), f"{name}: the data directory untouched", "\n".join(os.listdir(data)))

    # Descriptors the caller gives are the host's to write into: the launcher leaves them open, the
    # lowest one (where the launcher reads its limits when it is free) and the sixteenth.
    for number in (3, 15):
        data = fresh(work, f"given-{number}")
        picture = os.path.join(data, f"out{number}.png")
        result = subprocess.run(["bash", "-c", f'exec "$0" --headless --no-frames --data "$1" --png /dev/fd/{number} '
                                 f'{number}>"$2" </dev/null', host, data, picture], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, timeout=DEADLINE)
        with open(picture, "rb") as written:
            head = written.read(8)
        check(result.returncode == 0 and head == b"\x89PNG\r\n\x1a\n",
              f"--png /dev/fd/{number} {number}>file: the picture is written there (status {result.returncode}, "
              f"{os.path.getsize(picture)} bytes)", result.stdout)


def section_memory(host, work):
    data = fresh(work, "memory")

    def at(limit, args, stdin=None):
        return subprocess.run([host, "--data", data] + args, input=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, preexec_fn=limited(resource.RLIMIT_AS, limit),
                              timeout=DEADLINE)
    change = ["--set", "Urlaubsfunktion_Tage=9"]
    result = at(256 << 20, change)
    told = re.fullmatch(r"Error: the host needs (\d+) MiB of address space, and ulimit -v allows 256 MiB: [^\n]*"
                        r"\. Nothing was changed\.\n", result.stderr)
    check(result.returncode == 1 and result.stdout == "" and told is not None,
          f"ulimit -v 256 MiB: one Error: line with what the host needs (status {result.returncode})",
          result.stdout + result.stderr)
    # Without a figure, 1 GiB: more than the host needs.
    need = int(told.group(1)) if told else 1024
    # A KiB below the figure: refused, before anything changed.
    result = at((need << 20) - 1024, change)
    check(result.returncode == 1 and result.stdout == "" and re.fullmatch(
        rf"Error: the host needs {need} MiB of address space, and ulimit -v allows {need - 1} MiB: [^\n]*\n",
        result.stderr), f"ulimit -v {need} MiB less 1 KiB: refused (status {result.returncode})",
        result.stdout + result.stderr)
    check(not os.listdir(data), "the data directory untouched", "\n".join(os.listdir(data)))
    # At the figure: the change is saved, and read back by the next start.
    result = at(need << 20, change)
    check(result.returncode == 0 and "The settings are saved." in result.stdout + result.stderr,
          f"ulimit -v {need} MiB: the --set is saved (status {result.returncode})", result.stdout + result.stderr)
    # The next start is the console's, at the figure too: it reads the change first.
    result = at(need << 20, ["--headless", "--ascii", "--no-frames", "--speed", "100"],
                "get Urlaubsfunktion_Tage\nset Language=English\nadvance 1h\nget Language\n")
    check(re.search(r"^Urlaubsfunktion_Tage = 9 d ", result.stdout, re.M) is not None, "the next start reads it",
          result.stdout[-2000:] + result.stderr)
    # Standard error holds no word of the JVM's own (its warnings of a full code cache, say).
    check(result.returncode == 0 and "Language = English" in result.stdout and "Error" not in result.stdout
          and all(line == "Saving the settings..." for line in result.stderr.splitlines()),
          f"ulimit -v {need} MiB: the console runs in fast time (status {result.returncode})",
          result.stdout[-2000:] + result.stderr)

    # What needs no controller is told under any memory limit: --help as without a limit, and a wrong
    # command line refused as without one while the JVM can start to read it (683 MiB, below the
    # host's figure); below even that the launcher prints the help itself. The data directory stays
    # untouched.
    plain = subprocess.run([host, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=DEADLINE)
    ascii = subprocess.run([host, "--help"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=DEADLINE, env=dict(os.environ, LC_ALL="C"))
    check(plain.returncode == 0 and plain.stdout.startswith("Usage:") and ascii.stdout != plain.stdout,
          "--help without a limit, in UTF-8 and in ASCII", plain.stdout + ascii.stdout)
    wrong = [(["--bogus"], "Error: unknown option --bogus\nSee run.sh --help.\n"),
             (["--get", "Nope"], "Error: --get Nope: no value named Nope"),
             (["--set", "Language=English", "--speed", "fast"], "Error: --speed fast: needs a whole number")]
    for kib in (700000, 256 << 10, 64 << 10):
        for args, env, wanted in ((["--help"], None, plain.stdout), (["--help"], {"LC_ALL": "C"}, ascii.stdout),
                                  (["--help", "--ascii"], None, ascii.stdout)):
            data = fresh(work, "memory-help")
            result = subprocess.run([host, "--data", data] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, preexec_fn=limited(resource.RLIMIT_AS, kib << 10), timeout=DEADLINE,
                                    env=dict(os.environ, **env) if env else None)
            check(result.returncode == 0 and result.stdout == wanted and result.stderr == "" and not os.listdir(data),
                  f"ulimit -v {kib}: {' '.join(args)}{' under LC_ALL=C' if env else ''} prints the help "
                  f"(status {result.returncode})", result.stdout[:300] + result.stderr)
        if kib != 700000:
            continue
        for args, says in wrong:
            data = fresh(work, "memory-wrong")
            result = subprocess.run([host, "--data", data] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, preexec_fn=limited(resource.RLIMIT_AS, kib << 10), timeout=DEADLINE)
            check(result.returncode == 2 and result.stdout == "" and result.stderr.startswith(says)
                  and result.stderr.endswith("\nSee run.sh --help.\n") and not os.listdir(data),
                  f"ulimit -v {kib}: {' '.join(args)} is refused as a wrong command line (status {result.returncode})",
                  result.stdout + result.stderr)

    # A crash of the JVM (a fault it cannot handle, here one sent by kill): its report goes to /tmp,
    # and it dumps no core, also where the limit would take one.
    def cores():
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
    process, lines = started(host, fresh(work, "crash"), preexec_fn=cores, cwd=work)
    process.send_signal(signal.SIGSEGV)
    status = end_of(process, STOP_LIMIT)
    text = "\n".join(lines.rest() if status is not None else lines.seen)
    report = f"/tmp/zorvovm-host-crash-{process.pid}.log"
    check(status is not None and status != 0 and os.path.exists(report),
          f"a crash: the JVM's report in {report} (status {status})", text)
    if os.path.exists(report):
        os.remove(report)
    left = [name for name in os.listdir(work) if re.match(r"(hs_err|replay)_pid\d+\.log$|core(\.\d+)?$", name)]
    check(not left, "no crash file left in the current folder", " ".join(left))


def section_filesize(host, work):
    # Areas made and a setting of its own saved (commissioned) by a start of other tests.
    data = prepared.copy(host, work, "filesize", "commissioned")
    areas = sorted(os.listdir(os.path.join(data, "storage")))
    check(areas == ["area-0.bin", "area-1.bin"], "the areas are made", " ".join(areas))

    def limited():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (500 * 1024, 500 * 1024))
    result = subprocess.run([host, "--data", data, "--set", "InbetriebnahmeAbgeschlossen=Nein"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, preexec_fn=limited, timeout=DEADLINE)
    errors = re.findall(r"^Error: .*$", result.stderr, re.M)
    check(result.returncode == 1 and len(errors) == 1 and "ulimit -f 500" in errors[0] and "1024 KiB" in errors[0]
          and "Nothing was changed." in errors[0], f"--set: the limit against the area's size, in one line "
          f"(status {result.returncode})", result.stdout + result.stderr)
    result = subprocess.run([host, "--headless", "--ascii", "--no-frames", "--data", data],
                            input="get InbetriebnahmeAbgeschlossen\n",
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, preexec_fn=limited,
                            timeout=DEADLINE)
    told = re.findall(r"^Storage area.*$", result.stdout, re.M)
    check(result.returncode == 0 and len(told) == 1 and "ulimit -f 500" in told[0] and "read-only for this run" in told[0],
          "the console's start tells the limit in one line", result.stdout + result.stderr)
    check("InbetriebnahmeAbgeschlossen = Ja" in result.stdout, "the settings are read", result.stdout)

    # A limit between the areas' sizes on a new data directory: area 1 is made and keeps the change,
    # area 0 is not, and its line comes once a run, whether it is told at the start or again when
    # a command line's held writes make the areas.
    def between():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (2000 * 1024, 2000 * 1024))
    for what, args, stdin in (("--set", ["--set", "Language=English"], None),
                              ("the console", ["--headless", "--ascii", "--no-frames"], "set Language=English\n")):
        result = subprocess.run([host, "--data", fresh(work, "between")] + args, input=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, preexec_fn=between, timeout=DEADLINE)
        told = re.findall(r"^Storage area.*$", result.stdout + result.stderr, re.M)
        check(result.returncode == 0 and len(told) == 1 and told[0].startswith("Storage area 0 ")
              and "needs 3072 KiB" in told[0] and "ulimit -f 2000" in told[0],
              f"ulimit -f 2000, a new data directory, {what}: the area-0 line once (status {result.returncode})",
              result.stdout + result.stderr)


# Commands that end a script themselves, and what follows them: (what, the input, the status, how
# many "get Language" ran, how many lines the stop tells not run).
ENDED_BY_A_COMMAND = [
    ("quit", "get Language\nquit\n" + "get Language\n" * 3, 0, 1, 3),
    ("a wait that runs out", "wait until relay R1 on within 1s\nget Language\n# a comment\n\nget Language\n", 5, 0, 2),
]


# What follows quit beyond the part of a long input that is counted, and the line that tells it: (what,
# what follows, the line). The input is a file: all of it is there to be counted.
COUNTED_IN_PART = [
    ("a line of 200 000 characters", "x" * 200_000,
     "At least 1 line of the input was not run: the host stops (the rest of the input was not read)."),
    ("comments alone", "# a comment\n" * 8000, "The rest of the input was not read: the host stops."),
]


def section_stop(host, work):
    for what, rest, said in COUNTED_IN_PART:
        data = fresh(work, "counted")
        script = os.path.join(work, "counted.txt")
        with open(script, "w") as counted:
            counted.write("get Language\nquit\n" + rest)
        with open(script) as stdin:
            result = subprocess.run([host, "--headless", "--ascii", "--no-frames", "--speed", "0", "--data", data],
                                    stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    timeout=DEADLINE)
        told = [line for line in result.stdout.splitlines() if " the input " in line]
        check(result.returncode == 0 and told == [said], f"after quit, {what}: {said!r} (status {result.returncode})",
              result.stdout[-2000:])
    for what, script, want, ran, left in ENDED_BY_A_COMMAND:
        data = fresh(work, "ended")
        status, out, err, _ = run(host, ["--headless", "--ascii", "--no-frames", "--speed", "0", "--data", data],
                                  stdin=script)
        check(status == want and len(re.findall(r"^Language = ", out, re.M)) == ran
              and re.search(rf"^{left} lines of the input were not run: the host stops\.$", out, re.M) is not None,
              f"after {what} the lines left are told in one line, none run (status {status})", out + err)
    # Lines behind a command that waits: the stop runs none of them and counts them.
    data = fresh(work, "stop-waiting")
    process, lines = started(host, data)
    process.stdin.write("sleep 60\n" + "get Language\n" * 200 + "# a comment\n\n")
    process.stdin.flush()
    time.sleep(0.5)
    process.send_signal(signal.SIGTERM)
    status = end_of(process, STOP_LIMIT)
    text = "\n".join(lines.rest() if status is not None else lines.seen)
    check(status == 143, f"SIGTERM ends the host (status {status})", text)
    check(re.search(r"^200 lines of the input were not run: the host stops\.$", text, re.M) is not None
          and "Language =" not in text, "the lines waiting are said in one line, none run", text)
    # A long input: only a bounded part of it is read to count it.
    data = fresh(work, "stop-long")
    script = os.path.join(work, "long.txt")
    with open(script, "w") as long:
        long.write("sleep 60\n" + "get Language\n" * 100_000)
    with open(script) as stdin:
        process, lines = started(host, data, stdin=stdin)
        time.sleep(0.5)
        process.send_signal(signal.SIGINT)
        status = end_of(process, STOP_LIMIT)
    text = "\n".join(lines.rest() if status is not None else lines.seen)
    told = re.findall(r"^At least (\d+) lines of the input were not run: the host stops \(the rest of the input was"
                      r" not read\)\.$", text, re.M)
    check(status == 130 and len(told) == 1 and 0 < int(told[0]) < 100_000,
          f"a long input is counted in part (status {status}, {told})", text)
    os.remove(script)


SECTIONS = {
    "descriptors": section_descriptors,
    "threads": section_threads,
    "launcher": section_launcher,
    "memory": section_memory,
    "filesize": section_filesize,
    "stop": section_stop,
}

if __name__ == "__main__":
    host, work, section = arguments(SECTIONS)
    os.chdir(work)
    SECTIONS[section](host, work)
    report()
