"""Data directories set up once and copied: a case whose subject is not a host's first start begins
on a copy of one, not on a start of its own (each start of a host costs the machine about half a
second of processor time, and the suite runs hundreds).

  data = prepared.copy(host, work, "case-name")                 # as a first --get leaves it
  data = prepared.copy(host, work, "case-name", "commissioned")  # and commissioned

Each kind is made once per test process (the first caller makes it, the others wait for it), by
the host under test, in the test's work folder.

  data = prepared.shared_copy(host, work, "case-name", "commissioned")

does the same for tests that set a kind up once each: the kind is made once for all the tests
whose work folders lie side by side (in the folder that holds them), by the first test that asks,
under a lock file that the others wait on; and made again where the host was built anew since.
"""

import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import threading

KINDS = {
    # What the host's first start leaves: the storage areas written, the article kept.
    "fresh": ["--get", "Language"],
    # Commissioned (the start-up wizard done), as a person who set the controller up leaves it.
    "commissioned": ["--set", "InbetriebnahmeAbgeschlossen=Ja"],
    # A setting of its own saved: the language set to English.
    "english": ["--set", "Language=English"],
}

_lock = threading.Lock()
_made = {}
_making = {}


def source(host, work, kind="fresh"):
    """The folder of the kind, made once: its path."""
    with _lock:
        if kind in _made:
            return _made[kind]
        event = _making.get(kind)
        if event is None:
            event = _making[kind] = threading.Event()
            maker = True
        else:
            maker = False
    if not maker:
        event.wait()
        with _lock:
            if kind not in _made:
                raise RuntimeError("the prepared data directory %r could not be made" % kind)
            return _made[kind]
    path = os.path.join(work, "prepared-" + kind)
    try:
        shutil.rmtree(path, ignore_errors=True)
        result = subprocess.run([host, "--data", path] + KINDS[kind], stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
        if result.returncode != 0:
            raise RuntimeError("the prepared data directory %r could not be made:\n%s" % (kind, result.stdout))
        with _lock:
            _made[kind] = path
        return path
    finally:
        event.set()


def copy(host, work, name, kind="fresh"):
    """A copy of the kind's data directory at work/name (whatever was there is removed): its path."""
    target = os.path.join(work, name)
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source(host, work, kind), target, symlinks=True)
    return target


def _build(host):
    """What tells one build of the host from another: its launcher, and the times and sizes of the
    files it names (its classes, their archive, the controller's library)."""
    with open(host) as f:
        launcher = f.read()
    parts = [launcher]
    for path in re.findall(r"'(/[^']+\.(?:jar|jsa|so))'", launcher):
        try:
            status = os.stat(path)
            parts.append("%s %d %d" % (path, status.st_mtime_ns, status.st_size))
        except OSError:
            parts.append(path + " missing")
    return hashlib.sha256("\n".join(parts).encode()).hexdigest()


def shared_copy(host, work, name, kind="fresh"):
    """A copy at work/name (whatever was there is removed) of the kind's data directory made once
    for the tests whose work folders lie beside this one: its path."""
    source = os.path.join(os.path.dirname(os.path.abspath(work)), "prepared-shared-" + kind)
    build = _build(host)
    target = os.path.join(work, name)
    shutil.rmtree(target, ignore_errors=True)
    with open(source + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(source + ".build") as f:
                made = f.read()
        except OSError:
            made = None
        if made != build or not os.path.isdir(source):
            if made is not None:
                os.remove(source + ".build")
            shutil.rmtree(source, ignore_errors=True)
            result = subprocess.run([host, "--data", source] + KINDS[kind], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
            if result.returncode != 0:
                raise RuntimeError("the prepared data directory %r could not be made:\n%s" % (kind, result.stdout))
            with open(source + ".build", "w") as f:
                f.write(build)
        shutil.copytree(source, target, symlinks=True)
    return target
