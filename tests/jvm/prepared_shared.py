"""prepared.py's data directories set up once for all the tests of a run, not once per test: a
test that starts a handful of hosts saves a start of its own (half a second of processor time).

  data = prepared_shared.copy(host, work, "case-name")                 # as prepared.copy
  data = prepared_shared.copy(host, work, "case-name", "commissioned")

The source of a kind is made by the first test that asks for it, under a lock that the others
wait on, beside the test's work folder (the folder that holds every JVM test's work, which the
suite removes at its end). A source is kept for one build of the host: the launcher and the
files it names (the jar, the library) as they are now.
"""

import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import threading

import prepared

_lock = threading.Lock()
_made = {}


def _build(host):
    """A name for the host's build: its launcher and the files the launcher names, as they are."""
    with open(host, "rb") as f:
        launcher = f.read()
    digest = hashlib.sha256(launcher)
    for path in sorted(set(re.findall(rb"'(/[^']+\.(?:jar|so|jsa))'", launcher))):
        try:
            status = os.stat(path)
        except OSError:
            continue
        digest.update(b"%s %d %d\n" % (path, status.st_size, status.st_mtime_ns))
    return digest.hexdigest()[:16]


def source(host, work, kind="fresh"):
    """The folder of the kind, made once for the run: its path."""
    root = os.path.dirname(os.path.abspath(work))
    path = os.path.join(root, "prepared-shared-%s-%s" % (kind, _build(host)))
    with _lock:
        if path in _made:
            return path
        with open(path + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not os.path.isdir(path):
                making = "%s.%d" % (path, os.getpid())
                shutil.rmtree(making, ignore_errors=True)
                result = subprocess.run([host, "--data", making] + prepared.KINDS[kind], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
                if result.returncode != 0:
                    shutil.rmtree(making, ignore_errors=True)
                    raise RuntimeError("the prepared data directory %r could not be made:\n%s" % (kind, result.stdout))
                # Whole or not at all: a test that finds the folder finds it made.
                os.rename(making, path)
        _made[path] = True
    return path


def copy(host, work, name, kind="fresh", folder=None):
    """A copy of the kind's data directory at FOLDER/name (the test's work folder by default;
    whatever was there is removed): its path."""
    target = os.path.join(folder or work, name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source(host, work, kind), target, symlinks=True)
    return target
