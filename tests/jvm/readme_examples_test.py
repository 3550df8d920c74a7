#!/usr/bin/env python3
"""The README's examples are what the host prints, run as a new user runs them:
every example block of README.md, top to bottom, in one directory that stands
for a fresh clone (/home/me/solar in the README), command by command as written
(through the shell, so that a script piped into the headless console is run too),
and each command's output is compared with the lines the README prints under it,
line for line and in their order ("..." stands for any lines). So a block that
leans on what an earlier one left (the data directory's article, a setting) fails
here as it fails for the reader.

The reader's first run is the quick start's window on the clone's data/run, in which the wizard's
first page takes English (Down, then Enter): the test plays those keys in the headless console, the
same controller, before the first block, so that a block that works on data/run meets what the
reader left there (its choices in English).

A headless console typed into (the lines that start with "console> " under
./run.sh --headless) gets those lines as its input; its lines are the README's
in their order, with the frames and lines the running controller prints meanwhile
between them (a session in progress). A host whose serial ports are on TCP runs
while the block's later commands, its peers, run beside it (in another terminal,
for the reader): they begin once it printed the README's lines of it, on free
TCP ports of the test's told as the README's, a peer with "&" in the background
until the block ends, and the host ends at the block's end as its console's
input ends. A peer in the background prints nothing to the terminal: its lines
would come amid those of the commands after it (the reader's shell is one), so
one that prints fails. An example makes the files it uses (head cuts a file the
host wrote).

  readme_examples_test.py --host RUN_HOST --readme README.md --work DIR

A block whose host serves peers on its serial ports, and whose every host names a data directory
of its own that no other block names, leans on no other block: it runs beside the others (its
peers' seconds were most of the test's time).

./run.sh in the clone is the host on the clone's data/run, and tools/ and examples/
are the checkout's. A data directory an example names outside the clone
(--data /tmp/partner) is one of the test's own. Where the test runs in a git
checkout, the clone is a git repository with the checkout's .gitignore, and what
the examples leave in it (data directories, exported files) must be ignored:
git status --porcelain shows nothing new after them, as in the reader's checkout.

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

import tree_prepared

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs
import tool_runs  # noqa: E402

CHECKOUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
HOME = "/home/me"


# Parts of a line that differ from run to run, by design, or that depend on the settings (the
# README says so where it shows them): (pattern, how far a number may differ; None: any value).
# Outside the named groups the lines must be equal.
VARYING = [
    # A CRC over settings: its value depends on them (the README marks it so).
    (re.compile(r"^20/0 0010 <- \S+ cmd 1705 id \S+ value (?P<crc>[0-9a-f]{8}) \((?P<number>\d+)\)$"), None),
    # The clock in the title line of a screen: the PC's time.
    (re.compile(r"^  \S.*   (?P<clock>\d{1,2}:\d{2})$"), None),
    # How fast an advance ran: the machine's speed.
    (re.compile(r"^Advanced .* in (?P<seconds>\d+(\.\d)?) s \((?P<times>\d+) times real time\)\.$"), None),
    # A wait in a held time is measured from the tick at which the console took it, which may
    # fall a tick apart from run to run.
    (re.compile(r"^wait until .*: after (?P<seconds>\d+(\.\d)?) s \(.*\)$"), 0.05),
]


# The mark of a line typed into the headless console (the host shows no prompt of its own).
TYPED = "console> "


def commands_of(block):
    """The block's commands (continued lines joined) with the lines printed under each and the
    lines typed into its console (no lines it printed)."""
    commands = []
    lines = block.splitlines()
    at = 0
    while at < len(lines):
        line = lines[at]
        at += 1
        if line.startswith(TYPED):
            if commands:
                commands[-1][2].append(line[len(TYPED):])
            continue
        if line.startswith("$ "):
            command = line[2:]
            while command.endswith("\\") and at < len(lines):
                command = command[:-1].rstrip() + " " + lines[at].strip()
                at += 1
            commands.append([command, [], []])
        elif commands:
            commands[-1][1].append(line)
    return commands


def runnable(command, typed):
    """Why the command is left out, or None when the test runs it."""
    words = shlex.split(command, comments=True)
    if not words:
        return "no command"
    piped = "|" in words
    program = words[words.index("|") + 1] if piped else words[0]
    if words[0] not in ("./run.sh", "printf", "head") and not words[0].startswith("tools/"):
        return "not the host or a tool of the checkout"
    if program == "./run.sh" and "--headless" in words and not piped and not typed and not serving(command):
        return "a console typed into, without its lines"
    return None


def serving(command):
    """Whether the command is a host that runs while the block's next commands (its peers) run
    beside it: one whose serial ports are on TCP."""
    words = shlex.split(command, comments=True)
    return words[:1] == ["./run.sh"] and "--headless" in words and "|" not in words and any(
        word in ("--uart", "--uart-port") for word in words)


# The TCP ports an example names (--uart N=PORT, --port PORT): each block's are put on free ports
# of the test's (another test may hold the README's), and told back as the README's in the output.
PORT_WORDS = re.compile(r"(--uart \d=|--uart-port |--port )(\d{4,5})\b")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def own_ports(block):
    """The block's TCP ports, each mapped to a free one: {README's: test's}."""
    ports = {}
    for command, _, _ in block:
        for _, port in PORT_WORDS.findall(command):
            ports.setdefault(port, str(free_port()))
    return ports


def on_ports(command, ports):
    return PORT_WORDS.sub(lambda found: found.group(1) + ports.get(found.group(2), found.group(2)), command)


def ports_back(output, ports):
    for named, mine in ports.items():
        output = re.sub(r"\b%s\b" % mine, named, output)
    return output


class Serving:
    """A host the block's later commands talk to, its output read as it comes."""

    def __init__(self, shell_command, home, environment):
        self.process = subprocess.Popen(["bash", "-c", shell_command], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, cwd=home,
                                        env=environment)
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(None)
            self.changed.notify_all()

    def await_lines(self, test):
        """Until its output passes the test (lines so far, the end not among them) or it ended."""
        with self.changed:
            self.changed.wait_for(lambda: None in self.lines or test([l for l in self.lines if l is not None]),
                                  timeout=300)

    def end(self):
        """Ends it as the end of its console's input does: (output, status)."""
        self.process.stdin.close()
        status = self.process.wait(timeout=300)
        self.await_lines(lambda lines: False)
        return "\n".join(line for line in self.lines if line is not None) + "\n", status


def examples(readme):
    """The blocks: for each, its commands to run (command, expected lines) and those left out."""
    blocks = []
    for block in re.findall(r"```text\n(.*?)```", readme, re.S):
        run, left = [], []
        for command, expected, typed in commands_of(block):
            why = None if left else runnable(command, typed)
            if why is None and not left:
                run.append((command, expected, typed))
            else:
                left.append((command, why))
        if run or left:
            blocks.append((run, left))
    return blocks


def varying_match(expected, actual):
    for pattern, tolerance in VARYING:
        want, got = pattern.match(expected), pattern.match(actual)
        if not want or not got:
            continue
        names = list(pattern.groupindex)

        def fixed(found, line):
            parts, last = [], 0
            for name in sorted(names, key=found.start):
                parts.append(line[last:found.start(name)])
                last = found.end(name)
            return parts + [line[last:]]

        if fixed(want, expected) != fixed(got, actual):
            continue
        if tolerance is None or all(abs(float(want.group(n)) - float(got.group(n))) <= tolerance for n in names):
            return True
    return False


def line_matches(expected, actual):
    return expected == actual or varying_match(expected, actual)


# Said by a stop whose save is not over within a second, and then how it ended: on a busy machine
# they may come where the README shows none.
SLOW_SAVE = "Saving the settings..."
SAVE_ENDED = "The settings are saved."


def matches(expected, actual):
    """Whether the lines match, in order, "..." standing for any number of lines."""
    if actual and actual[0] == SLOW_SAVE and (not expected or expected[0] not in (SLOW_SAVE, "...")):
        ended = 2 if actual[1:2] == [SAVE_ENDED] else 1
        return matches(expected, actual[ended:])
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(matches(expected[1:], actual[i:]) for i in range(len(actual) + 1))
    return bool(actual) and line_matches(expected[0], actual[0]) and matches(expected[1:], actual[1:])


def in_order(expected, actual):
    """Whether the README's lines of a console typed into come in the output in their order, any
    lines between them ("..." too stands for any)."""
    at = 0
    for line in expected:
        if line == "...":
            continue
        while at < len(actual) and not line_matches(line, actual[at]):
            at += 1
        if at == len(actual):
            return False
        at += 1
    return True


def contents_agree(readme):
    """Whether the README's table of contents lists its sections, each under its own, in their
    order, each linked to its title's anchor."""
    listed = re.findall(r"^( *)- \[(.*)\]\(#(.*)\)$", readme.split("\n## ", 2)[1], re.M)
    titles = []
    for hashes, title in re.findall(r"^(#{2,4}) (.*)$", readme, re.M):
        if title == "Contents":
            continue
        anchor = re.sub(r"[^\w\- ]", "", title.replace("`", "")).lower().replace(" ", "-")
        titles.append(("  " * (len(hashes) - 2), title, anchor))
    return listed == titles


def clone_at(work, host):
    """The fresh clone's directory: ./run.sh in it is the host on its data/run unless the command
    names a data directory."""
    home = os.path.join(work, "clone", "home")
    os.makedirs(home)
    data = os.path.join(home, "data", "run")
    # The clone's data/ (the checkout keeps it), without data/run.
    os.makedirs(os.path.dirname(data))
    for name in ("tools", "examples"):
        os.symlink(os.path.join(CHECKOUT, name), os.path.join(home, name))
    with open(os.path.join(home, "run.sh"), "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\ncase " $* " in *" --data "*) exec %s "$@";; esac\nexec %s --data %s "$@"\n'
                % (shlex.quote(host), shlex.quote(host), shlex.quote(data)))
    os.chmod(os.path.join(home, "run.sh"), 0o755)
    return home


def git_status(home):
    """What git status --porcelain says of the clone (a set of its lines), or None where the test
    runs in no git checkout (nor has git): the clone is then made a repository of its own that
    ignores what the checkout ignores."""
    git = shutil.which("git")
    if git is None or subprocess.run([git, "-C", CHECKOUT, "rev-parse", "--git-dir"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL).returncode != 0:
        return None
    if not os.path.isdir(os.path.join(home, ".git")):
        shutil.copy(os.path.join(CHECKOUT, ".gitignore"), os.path.join(home, ".gitignore"))
        subprocess.run([git, "init", "-q", home], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = subprocess.run([git, "-C", home, "status", "--porcelain", "--untracked-files=all"],
                            stdout=subprocess.PIPE, text=True, check=True).stdout
    return set(status.splitlines())


def own_data_directories(command, home):
    """The command with each data directory it names outside the clone put in the test's own
    folder, the replacements that turn those paths back into the README's, and the path of each
    data directory named (one in the clone by its place there)."""
    back, named_paths = [], []

    def own(found):
        named = found.group(2)
        if not named.startswith("/"):
            named_paths.append(os.path.join(home, named))
            return found.group(0)
        mine = os.path.join(os.path.dirname(home), "named" + re.sub(r"[^A-Za-z0-9]", "_", named))
        back.append((mine, named))
        named_paths.append(mine)
        return found.group(1) + shlex.quote(mine)

    return re.sub(r"(--data\s+)(\S+)", own, command), back, named_paths


# The kinds of data directories that tests set up once for the run, by the commands that set them up.
PREPARED = [tree_prepared.SOLAR, tree_prepared.COMMISSIONED]


def named_data(run, home):
    """The data directories the block's hosts name, or None when a host of it names none."""
    named = set()
    for command, _, _ in run:
        if shlex.split(command, comments=True)[:1] == ["./run.sh"]:
            _, _, paths = own_data_directories(command, home)
            if not paths:
                return None
            named.update(paths)
    return named


def apart(blocks, home):
    """The numbers of the blocks that run beside the others: each serves peers, and its hosts' data
    directories are its own."""
    named = [named_data(run, home) for run, _ in blocks]
    return {number for number, (run, _) in enumerate(blocks)
            if any(serving(command) for command, _, _ in run) and named[number]
            and not any(named[number] & (other or set()) for at, other in enumerate(named) if at != number)}


def prepared_start(command, home, host, work):
    """(output, status) of a command that sets a new data directory up as a kind made once for the
    run: a copy of the kind where the command names it, and what the run that made it printed
    (stdout and stderr, ended with status 0), its data directory's paths as the command's; else None."""
    words = shlex.split(command, comments=True)
    if words[:2] != ["./run.sh", "--data"] or words[3:] not in PREPARED:
        return None
    _, _, named = own_data_directories(command, home)
    mine = named[0]
    if os.path.exists(mine):
        return None
    _, said = tree_prepared.made(host, work, os.path.basename(mine), words[3:], folder=os.path.dirname(mine))
    made = tree_prepared.source(host, work, words[3:])
    return said.replace(made + ".making", mine).replace(made, mine), 0


def tool_start(command, home):
    """(output, status) of a command that is a tool of tools/ with its arguments, nothing more for
    the shell, run by its file in this interpreter in the folder `home`; else None."""
    words = shlex.split(command, comments=True)
    if (not words[0].startswith("tools/") or any(c in command for c in "|&;<>$`*?()#~{}[]\\")
            or not os.path.isfile(os.path.join(home, words[0]))):
        return None
    status, out, err = tool_runs.script(os.path.join(home, words[0]), words[1:], cwd=home)
    return out + err, status


# What the quick start tells the reader to do in the window on a new data directory, and the same
# keys in the console: past the start-up screen (the controller's time held), Down, then Enter.
WINDOW_STEP = "Down, then Enter takes English"
WINDOW_KEYS = ["sleep 10s", "tap down", "tap ok", "wait until Language = English within 10s"]


def quick_start_window(readme, home, environment):
    """Plays the quick start's window on the clone's data/run as its keys in the console; what went
    wrong, or None."""
    if WINDOW_STEP not in readme.split("\n## ", 1)[0]:
        return "the quick start no longer says %r, the step the test plays" % WINDOW_STEP
    result = subprocess.run(["bash", "-c", "./run.sh --headless --no-frames --speed 0"], cwd=home, env=environment,
                            input="".join(line + "\n" for line in WINDOW_KEYS), stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=300)
    if result.returncode != 0:
        return "its keys in the console ended with status %d:\n%s" % (result.returncode, result.stdout)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    blocks = examples(readme)
    # The tools' "#!/usr/bin/env python3" finds this test's interpreter first: the one on the PATH
    # may be a slow wrapper (pyenv's shim costs more than a second of the processors a start).
    interpreter = os.path.join(work, "bin")
    os.makedirs(interpreter)
    os.symlink(sys.executable, os.path.join(interpreter, "python3"))
    environment = dict(os.environ, PATH=interpreter + os.pathsep + os.environ.get("PATH", ""))
    host = os.path.abspath(args.host)
    home = clone_at(work, host)
    untracked = git_status(home)
    printing = threading.Lock()
    # One clone, the blocks in the README's order: what an example finds is what the ones before
    # it left, as for the reader.
    def report(command, expected, output, status, in_between):
        """Compares a command's output with the README's lines: ok, or what differs."""
        actual = output.splitlines()
        # A command shown failing says so in an "Error:" line; any other ends with status 0.
        failing = any(line.startswith("Error:") for line in expected)
        agrees = in_order(expected, actual) if in_between else matches(expected, actual)
        with printing:
            if agrees and (status != 0) == failing:
                print("ok     $ " + command, flush=True)
                return 0
            print("FAILED $ " + command)
            print("  the README prints:\n" + "\n".join("    | " + line for line in expected))
            print("  it printed (exit status %d):\n" % status + "\n".join("    | " + line for line in actual),
                  flush=True)
            return 1

    def run_block(run, left):
        """Runs a block; (its failures, its commands run, its consoles)."""
        failures = ran = consoles = 0
        ports = own_ports(run)
        server = None
        beside = []
        for command, expected, typed in run:
            shell_command, back, _ = own_data_directories(on_ports(command, ports), home)

            def readme_words(text):
                for mine, named in back + [(home, HOME + "/solar")]:
                    text = text.replace(mine, named)
                return ports_back(text, ports)
            consoles += "| ./run.sh" in command or bool(typed)
            ran += 1
            if serving(command):
                # The peers that follow run once it shows what the README shows of it.
                server = (command, expected, Serving(shell_command, home, environment), readme_words)
                server[2].await_lines(lambda lines: in_order(expected, [readme_words(l) for l in lines]))
                continue
            if shell_command.rstrip().split("#")[0].rstrip().endswith("&"):
                # A peer in the background: it runs beside the rest of the block, which ends it; what
                # it prints to the terminal is kept to be told, as it comes (a terminal takes a
                # Python program's lines one by one).
                terminal = tempfile.TemporaryFile()
                beside.append((command, terminal, subprocess.Popen(
                    ["bash", "-c", "exec " + shell_command.split("#")[0].rstrip()[:-1]], stdin=subprocess.DEVNULL,
                    stdout=terminal, stderr=subprocess.STDOUT, cwd=home, env=dict(environment, PYTHONUNBUFFERED="1"))))
                continue
            outcome = prepared_start(command, home, host, work) or tool_start(on_ports(command, ports), home)
            if outcome is None:
                stdin = "".join(line + "\n" for line in typed) if typed else None
                result = subprocess.run(["bash", "-c", shell_command], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, input=stdin,
                                        stdin=None if typed else subprocess.DEVNULL, text=True, timeout=300,
                                        cwd=home, env=environment)
                outcome = result.stdout, result.returncode
            output, status = outcome
            failures += report(command, expected, readme_words(output), status, bool(typed))
        for command, terminal, peer in beside:
            peer.terminate()
            peer.wait()
            terminal.seek(0)
            printed = terminal.read().decode(errors="replace").splitlines()
            terminal.close()
            with printing:
                if printed:
                    failures += 1
                    print("FAILED $ %s   (in the background: it printed %d lines amid the output of the commands"
                          " after it)\n" % (command, len(printed)) + "\n".join("    | " + line for line in printed[:5]),
                          flush=True)
                else:
                    print("ok     $ " + command + "   (ran beside the rest of the block, quietly)", flush=True)
        if server is not None:
            command, expected, serving_host, readme_words = server
            output, status = serving_host.end()
            failures += report(command, expected, readme_words(output), status, True)
        if left:
            command, why = left[0]
            after = ", and the %d after it" % (len(left) - 1) if len(left) > 1 else ""
            print("left   $ %s (%s)%s" % (command, why, after))
        return failures, ran, consoles

    aside = apart(blocks, home)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, len(aside))) as pool:
        started = [pool.submit(run_block, *blocks[number]) for number in sorted(aside)]
        # The reader's window comes before the blocks on data/run (beside the others, which name
        # data directories of their own).
        window = quick_start_window(readme, home, environment)
        with printing:
            print("ok     the quick start's window: " + WINDOW_STEP if window is None
                  else "FAILED the quick start's window (%s): %s" % (WINDOW_STEP, window), flush=True)
        counts = [(1, 0, 0)] if window else []
        counts += [run_block(*block) for number, block in enumerate(blocks) if number not in aside and not window]
        counts += [future.result() for future in started]
    failures, ran, consoles = (sum(count[at] for count in counts) for at in range(3))
    if untracked is not None:
        left = sorted(git_status(home) - untracked)
        if left:
            failures += 1
            print("FAILED the examples leave what git does not ignore in the checkout:\n"
                  + "\n".join("    | " + line for line in left))
    if not contents_agree(readme):
        failures += 1
        print("FAILED the table of contents at the top lists the sections as their titles stand")
    if not window and (ran < 8 or consoles < 1):
        print("FAILED only %d examples found in the README, %d of them console scripts" % (ran, consoles))
        return 1
    print("%d passed, %d failed" % (ran - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
