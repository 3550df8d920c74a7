"""What the generator tests share: a generator run on a data folder into a
fresh output folder, and the check that a faulty folder fails with the given
messages and writes nothing."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest


class GeneratorCase(unittest.TestCase):
    generator = None   # path of the generator, set by the test's main
    output = None      # a file the generator writes on success

    def run_generator(self, folder):
        out = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, out, True)
        result = subprocess.run([sys.executable, self.generator, "--data", folder, "--out", out],
                                capture_output=True, text=True)
        return result, out

    def assert_fails(self, folder, *messages):
        result, out = self.run_generator(folder)
        self.assertEqual(result.returncode, 1, result.stderr)
        for message in messages:
            self.assertIn(message, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(out, self.output)))
