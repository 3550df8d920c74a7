#!/usr/bin/env python3
"""The README's examples are what the host prints: every example block of
README.md is run again, command by command as written (through the shell,
so that a script piped into the headless console is run too), on a new data
directory of its own, and each command's output is compared with the lines
the README prints under it, in their order ("..." stands for any lines).

A block is run up to its first command that needs more than a shell: a
window or a terminal to type into (--headless with nothing piped in; the
lines typed into its console start with "console> "), or another program at
the same time (serial ports, the remote procedures, "&"). An example makes
the files it uses (head cuts a file the host wrote).

  readme_examples_test.py --host RUN_HOST --readme README.md --work DIR

Each block runs in a directory of its own, which stands for the checkout the
user runs it in (/home/me/solar in the README): ./run.sh there is the host on the block's data
directory, and tools/ and examples/ are the checkout's. A data directory an
example names (--data /tmp/partner) is one of the block's own.

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import threading

import tree_prepared

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs
import tool_runs  # noqa: E402

CHECKOUT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
HOME = "/home/me"

# Options of commands that need more than a shell (left out with what follows them in their
# block), and why.
LEFT_OUT = {
    "--uart": "peers on its serial ports run beside it",
    "--rpc": "peers on its serial ports run beside it",
    "&": "it runs in the background",
}

# Parts of a line that differ from run to run, by design: (pattern, how far a number may differ;
# None: any value). Outside the named groups the lines must be equal.
VARYING = [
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
    """The block's commands (continued lines joined) with the lines printed under each; the lines
    typed into a console are no lines it printed."""
    commands = []
    lines = block.splitlines()
    at = 0
    while at < len(lines):
        line = lines[at]
        at += 1
        if line.startswith(TYPED):
            continue
        if line.startswith("$ "):
            command = line[2:]
            while command.endswith("\\") and at < len(lines):
                command = command[:-1].rstrip() + " " + lines[at].strip()
                at += 1
            commands.append([command, []])
        elif commands:
            commands[-1][1].append(line)
    return commands


def runnable(command):
    """Why the command is left out, or None when the test runs it."""
    words = shlex.split(command)
    if not words:
        return "no command"
    piped = "|" in words
    program = words[words.index("|") + 1] if piped else words[0]
    if words[0] not in ("./run.sh", "printf", "head") and not words[0].startswith("tools/"):
        return "not the host or a tool of the checkout"
    for word in words:
        if word in LEFT_OUT:
            return LEFT_OUT[word]
    if program == "./run.sh" and "--headless" in words and not piped:
        return "its console is typed into"
    return None


def examples(readme):
    """The blocks: for each, its commands to run (command, expected lines) and those left out."""
    blocks = []
    for block in re.findall(r"```text\n(.*?)```", readme, re.S):
        run, left = [], []
        for command, expected in commands_of(block):
            why = None if left else runnable(command)
            if why is None and not left:
                run.append((command, expected))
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


def home_for(work, number, host):
    """The block's directory: ./run.sh in it is the host on the block's data directory unless the
    command names one."""
    home = os.path.join(work, "block%d" % number, "home")
    os.makedirs(home)
    data = os.path.join(work, "block%d" % number, "data")
    for name in ("tools", "examples"):
        os.symlink(os.path.join(CHECKOUT, name), os.path.join(home, name))
    with open(os.path.join(home, "run.sh"), "w", encoding="utf-8") as f:
        f.write('#!/bin/sh\ncase " $* " in *" --data "*) exec %s "$@";; esac\nexec %s --data %s "$@"\n'
                % (shlex.quote(host), shlex.quote(host), shlex.quote(data)))
    os.chmod(os.path.join(home, "run.sh"), 0o755)
    return home


def own_data_directories(command, home):
    """The command with each data directory it names put in the block's directory, and the
    replacements that turn the block's paths back into the README's."""
    back = []

    def own(found):
        named = found.group(2)
        mine = os.path.join(os.path.dirname(home), "named" + re.sub(r"[^A-Za-z0-9]", "_", named))
        back.append((mine, named))
        return found.group(1) + shlex.quote(mine)

    return re.sub(r"(--data\s+)(\S+)", own, command), back


# The kinds of data directories that tests set up once for the run, by the commands that set them up.
PREPARED = [tree_prepared.SOLAR, tree_prepared.COMMISSIONED]


def prepared_start(command, home, host, work):
    """(output, status) of a command that sets a new data directory up as a kind made once for the
    run: a copy of the kind where the command names it, and what the run that made it printed
    (stdout and stderr, ended with status 0), its data directory's paths as the command's; else None."""
    words = shlex.split(command)
    if words[:2] != ["./run.sh", "--data"] or words[3:] not in PREPARED:
        return None
    _, back = own_data_directories(command, home)
    mine, _ = back[0]
    if os.path.exists(mine):
        return None
    _, said = tree_prepared.made(host, work, os.path.basename(mine), words[3:], folder=os.path.dirname(mine))
    made = tree_prepared.source(host, work, words[3:])
    return said.replace(made + ".making", mine).replace(made, mine), 0


# The tools' runs in this interpreter change its current folder: one at a time.
TOOL_LOCK = threading.Lock()


def tool_start(command, home):
    """(output, status) of a command that is a tool of tools/ with its arguments, nothing more for
    the shell, run by its file in this interpreter in the folder `home`; else None."""
    words = shlex.split(command)
    if (not words[0].startswith("tools/") or any(c in command for c in "|&;<>$`*?()#~{}[]\\")
            or not os.path.isfile(os.path.join(home, words[0]))):
        return None
    with TOOL_LOCK:
        status, out, err = tool_runs.script(os.path.join(home, words[0]), words[1:], cwd=home)
    return out + err, status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--readme", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    with open(args.readme, encoding="utf-8") as f:
        blocks = examples(f.read())
    # The tools' "#!/usr/bin/env python3" finds this test's interpreter first: the one on the PATH
    # may be a slow wrapper (pyenv's shim costs more than a second of the processors a start).
    interpreter = os.path.join(work, "bin")
    os.makedirs(interpreter)
    os.symlink(sys.executable, os.path.join(interpreter, "python3"))
    environment = dict(os.environ, PATH=interpreter + os.pathsep + os.environ.get("PATH", ""))
    def run_block(number, block):
        """The block's commands in order, in a home of its own: (report lines, failures, commands, consoles)."""
        host = os.path.abspath(args.host)
        home = home_for(work, number, host)
        report, failed, consoles = [], 0, 0
        for command, expected in block:
            shell_command, back = own_data_directories(command, home)
            ran = prepared_start(command, home, host, work) or tool_start(command, home)
            if ran is None:
                result = subprocess.run(["bash", "-c", shell_command], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True, timeout=300,
                                        cwd=home, env=environment)
                ran = result.stdout, result.returncode
            output, status = ran
            # The block's own data directory stands for the checkout's data/run.
            default = os.path.join(os.path.dirname(home), "data")
            for mine, named in back + [(default, HOME + "/solar/data/run"), (home, HOME + "/solar")]:
                output = output.replace(mine, named)
            actual = output.splitlines()
            consoles += "| ./run.sh" in command
            # A command shown failing says so in an "Error:" line; any other ends with status 0.
            failing = any(line.startswith("Error:") for line in expected)
            if matches(expected, actual) and (status != 0) == failing:
                report.append("ok     $ " + command)
            else:
                failed += 1
                report.append("FAILED $ " + command)
                report.append("  the README prints:\n" + "\n".join("    | " + line for line in expected))
                report.append("  it printed (exit status %d):\n" % status
                              + "\n".join("    | " + line for line in actual))
        return report, failed, len(block), consoles

    failures = ran = consoles = 0
    # The blocks are independent of each other (a home and data directories of their own): they run
    # beside each other, as most of their time is the start and stop of hosts; each block's commands
    # run in their order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, len(blocks))) as pool:
        outcomes = list(pool.map(lambda item: run_block(item[0], item[1][0]), enumerate(blocks)))
    for (block, left), (report, failed, count, block_consoles) in zip(blocks, outcomes):
        print("\n".join(report), flush=True)
        failures += failed
        ran += count
        consoles += block_consoles
        if left:
            command, why = left[0]
            after = ", and the %d after it" % (len(left) - 1) if len(left) > 1 else ""
            print("left   $ %s (%s)%s" % (command, why, after))
    if ran < 8 or consoles < 1:
        print("FAILED only %d examples found in the README, %d of them console scripts" % (ran, consoles))
        return 1
    print("%d passed, %d failed" % (ran - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
