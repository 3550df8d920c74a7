"""What the generator tests share: a generator run on a data folder into a
fresh output folder, and the check that a faulty folder fails with the given
messages and writes nothing.

A run is the generator's script run as __main__ in this interpreter, with its
command line in sys.argv and its output caught, its exit status the one the
interpreter would give: a Python process of its own costs more than most
generator runs (its start and site imports), and a test makes dozens. A run
with process=True starts the generator as the build does."""

import contextlib
import io
import os
import runpy
import shutil
import subprocess
import sys
import tempfile
import traceback
import unittest


class Completed:
    """What a run left: its exit status and its two outputs, as subprocess.run gives them."""

    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run_script(path, argv):
    """The script at `path` run as `python path argv...` runs it, in this process: a Completed."""
    out, err = io.StringIO(), io.StringIO()
    saved = sys.argv
    sys.argv = [path] + list(argv)
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            try:
                runpy.run_path(path, run_name="__main__")
                status = 0
            except SystemExit as leaving:
                # As the interpreter ends on sys.exit(code): None is 0, a number itself, else printed and 1.
                code = leaving.code
                if code is None:
                    status = 0
                elif isinstance(code, int):
                    status = code
                else:
                    print(code, file=sys.stderr)
                    status = 1
            except BaseException:  # noqa: B036 - an uncaught exception ends the program with its traceback
                traceback.print_exc()
                status = 1
    finally:
        sys.argv = saved
    return Completed(status, out.getvalue(), err.getvalue())


class GeneratorCase(unittest.TestCase):
    generator = None   # path of the generator, set by the test's main
    output = None      # a file the generator writes on success

    def run_generator(self, folder, process=False):
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out, True)
        argv = ["--data", folder, "--out", out]
        if process:
            result = subprocess.run([sys.executable, self.generator] + argv, capture_output=True, text=True)
        else:
            result = run_script(self.generator, argv)
        return result, out

    def assert_fails(self, folder, *messages):
        result, out = self.run_generator(folder)
        self.assertEqual(result.returncode, 1, result.stderr)
        for message in messages:
            self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, self.output)))
