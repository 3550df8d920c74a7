"""Data directories set up once for all the tests of a run, not once per test: a test whose subject
is not how the directory was set up begins on a copy (prepared.py names the common kinds).

  data = tree_prepared.copy(host, work, "case-name", ["--set", "InbetriebnahmeAbgeschlossen=Ja"])
  data, said = tree_prepared.made(host, work, "case-name", [...])  # and what the making run printed

The arguments are the host's value commands that set the directory up from nothing, in one run.
The first test that asks for a kind makes it (the others wait on a lock, across processes) beside
the tests' work folders, where the run's clean-up removes it with them. A kind made by another
build of the host (its launcher, jar or library changed since) is made anew.
"""

import fcntl
import hashlib
import os
import re
import shutil
import subprocess

COMMISSIONED = ["--set", "InbetriebnahmeAbgeschlossen=Ja"]
# The solar scheme 1-1-1 of article 1, commissioned.
SOLAR = ["--article", "1", "--set", "Solar_SystemId=1-1-1", "--set", "InbetriebnahmeAbgeschlossen=Ja"]


def _build(host):
    """What tells one build of the host from another: its launcher's, jar's and library's sizes and times."""
    with open(host) as f:
        launcher = f.read()
    files = [host] + re.findall(r"^jar='([^']*)'", launcher, re.M) + re.findall(r"-Dzorvovm\.library='([^']*)'",
                                                                                 launcher)
    stamp = []
    for path in files:
        info = os.stat(path)
        stamp.append("%s %d %d" % (path, info.st_size, info.st_mtime_ns))
    return "\n".join(stamp)


def settle(path):
    """Removes the memory card's folder where it holds only the empty TK4 that the card's mount makes:
    a start slow enough to reach the mount leaves it, a quick one does not, and a kind must be the
    same on a busy machine as on a quiet one."""
    card = os.path.join(path, "card")
    try:
        if os.listdir(card) == ["TK4"] and not os.listdir(os.path.join(card, "TK4")):
            shutil.rmtree(card)
    except OSError:
        pass


def source(host, work, args):
    """The kind's folder, made once for the tests beside `work`: its path."""
    key = hashlib.sha1(("\0".join(args) + "\n" + _build(os.path.abspath(host))).encode()).hexdigest()[:16]
    folder = os.path.join(os.path.dirname(os.path.abspath(work)), "tree-prepared")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, key)
    with open(path + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (os.path.isdir(path) and os.path.isfile(path + ".said")):
            shutil.rmtree(path, ignore_errors=True)
            making = path + ".making"
            shutil.rmtree(making, ignore_errors=True)
            result = subprocess.run([host, "--data", making] + list(args), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
            if result.returncode != 0:
                raise RuntimeError("the data directory of %s could not be made:\n%s" % (" ".join(args), result.stdout))
            settle(making)
            # What the run printed, for a test whose case it is (made).
            with open(path + ".said", "w") as said:
                said.write(result.stdout)
            # Whole or not there: a test that failed while making it leaves no half for the next.
            os.rename(making, path)
    return path


def made(host, work, name, args, folder=None):
    """A copy of the kind's data directory at FOLDER/name (the test's work folder by default), and
    what the run that made it printed (standard output and error; it ended with status 0): (path, text)."""
    target = copy(host, work, name, args, folder=folder)
    with open(source(host, work, args) + ".said") as said:
        return target, said.read()


def copy(host, work, name, args=COMMISSIONED, folder=None):
    """A copy of the kind's data directory at FOLDER/name (the test's work folder by default;
    whatever was there is removed): its path."""
    target = os.path.join(folder or work, name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source(host, work, args), target, symlinks=True)
    return target
