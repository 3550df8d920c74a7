"""What the generator tests share: a generator run on a data folder into a
fresh output folder, and the check that a faulty folder fails with the given
messages and writes nothing.

A run is the generator's script run in the test's own interpreter, as a
process of its own runs it (tool_runs.script): a Python start cost more than
most generator runs, and a test makes dozens. A run with process=True starts
the generator as the build does."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import tool_runs


class Completed:
    """What a run left, as subprocess.run gives it."""

    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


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
            result = Completed(*tool_runs.script(self.generator, argv))
        return result, out

    def assert_fails(self, folder, *messages):
        result, out = self.run_generator(folder)
        self.assertEqual(result.returncode, 1, result.stderr)
        for message in messages:
            self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, self.output)))
