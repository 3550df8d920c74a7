"""Data directories set up once and copied: a case whose subject is not a host's first start begins
on a copy of one, not on a start of its own (each start of a host costs the machine about half a
second of processor time, and the suite runs hundreds).

  data = prepared.copy(host, work, "case-name")                 # as a first --get leaves it
  data = prepared.copy(host, work, "case-name", "commissioned")  # and commissioned

Each kind is made once per test process (the first caller makes it, the others wait for it), by
the host under test, in the test's work folder.

  data = prepared.shared_copy(host, work, "case-name", "commissioned")

does the same for tests that set a kind up once each: the kind is made once for all the tests
whose work folders lie side by side (tree_prepared.py).
"""

import os
import shutil
import subprocess
import threading

import tree_prepared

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
        tree_prepared.settle(path)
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


def shared_copy(host, work, name, kind="fresh", folder=None):
    """A copy at FOLDER/name (the test's work folder by default; whatever was there is removed) of
    the kind's data directory made once for the tests whose work folders lie beside this one: its path."""
    return tree_prepared.copy(host, work, name, KINDS[kind], folder=folder)
