"""The programs of tools/ (the peers, the checkers, the generators) run in the test's own
interpreter, with what a process of their own gives: its exit status, its standard output and its
standard error. A Python process costs the machine more than most of their runs (its start and its
site imports), and a test runs dozens. Their command lines as programs of their own are run by the
build (the generators) and by tests of their own (tests/bus, tests/rpc, tests/jvm/host_tool_test.py's
paths).

    sys.path.insert(0, "tests/tools")  # as a path from the test's own file
    import tool_runs                   # puts tools/ on the path
    import buspeer
    status, out, err = tool_runs.main(buspeer, ["read", "70", "--port", str(port)])
    status, out, err = tool_runs.script("tools/gen_texts.py", ["--data", data, "--out", out])

main() runs a module's main(argv); runs of it may go on in threads side by side, each thread's
output caught apart. script() runs a script file as `python FILE ARGS` does (as __main__, its
arguments in sys.argv), one at a time.
"""

import io
import os
import runpy
import sys
import threading
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

_caught = threading.local()
_lock = threading.Lock()


class _Stream:
    """sys.stdout or sys.stderr: into the thread's caught output while a run goes on in it, else
    into the stream it stands for."""

    def __init__(self, name, original):
        self._name = name
        self._original = original

    def _target(self):
        return getattr(_caught, self._name, None) or self._original

    def write(self, text):
        return self._target().write(text)

    def flush(self):
        return self._target().flush()

    def __getattr__(self, attribute):
        return getattr(self._target(), attribute)


def _run(call):
    """call() in this thread with its output caught: (status, stdout, stderr), the status as the
    interpreter ends a program with it."""
    with _lock:
        if not isinstance(sys.stdout, _Stream):
            sys.stdout = _Stream("stdout", sys.stdout)
        if not isinstance(sys.stderr, _Stream):
            sys.stderr = _Stream("stderr", sys.stderr)
    out, err = io.StringIO(), io.StringIO()
    _caught.stdout, _caught.stderr = out, err
    try:
        try:
            status = call()
        except SystemExit as leaving:
            status = leaving.code
        except Exception:
            # An exception the program let out ends it with its traceback and status 1.
            err.write(traceback.format_exc())
            status = 1
        # As sys.exit(code) ends the interpreter: None is 0, a number itself, anything else printed
        # and 1.
        if status is None:
            status = 0
        elif not isinstance(status, int):
            err.write("%s\n" % status)
            status = 1
    finally:
        _caught.stdout = _caught.stderr = None
    return status, out.getvalue(), err.getvalue()


def main(tool, argv):
    """The tool module's main(argv): (status, stdout, stderr)."""
    return _run(lambda: tool.main(list(argv)))


def script(path, argv, cwd=None):
    """The script file run as `python path argv...` runs it, in the folder cwd when given (this
    process's current folder meanwhile): (status, stdout, stderr)."""
    path = os.path.abspath(path)
    saved, here = sys.argv, os.getcwd()
    sys.argv = [path] + list(argv)
    try:
        if cwd is not None:
            os.chdir(cwd)
        return _run(lambda: runpy.run_path(path, run_name="__main__") and None)
    finally:
        os.chdir(here)
        sys.argv = saved
