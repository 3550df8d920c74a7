"""The layer check: passes on the project, fails on a planted upward include."""
import os
import shutil
import sys
import tempfile
import unittest

import check_runs

CHECK = sys.argv.pop(1)
ROOT = sys.argv.pop(1)


run = check_runs.runner(CHECK)


class LayerCheckTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, True)
        with open(os.path.join(root, "CMakeLists.txt"), "w") as f:
            f.write("set(ZVM_LAYERS kernel util values app)\n")
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    def test_the_project_keeps_its_order(self):
        result = run(ROOT, process=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_downward_and_own_includes_pass(self):
        root = self.tree({"src/util/a.cpp": '#include "util/a.h"\n#include "kernel/k.h"\n#include <vector>\n',
                          "src/jni/j.cpp": '#include "app/x.h"\n'})
        self.assertEqual(run(root).returncode, 0)

    def test_a_planted_upward_include_fails(self):
        for folder, header in (("kernel", "util/bytes.h"), ("values", "app/controller.h"),
                               ("app", "jni/jni_kernel.h")):
            with self.subTest(folder=folder):
                root = self.tree({f"src/{folder}/x.h": f'#pragma once\n  #  include "{header}"\n'})
                result = run(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"src/{folder}/x.h:2", result.stderr)
                self.assertIn(header.split("/")[0], result.stderr)

    def test_a_sub_folder_belongs_to_its_layer(self):
        root = self.tree({"src/values/group/a.cpp": '#include "values/other/b.h"\n#include "util/x.h"\n',
                          "src/util/deep/er/c.h": '#include "app/controller.h"\n'})
        result = run(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/util/deep/er/c.h:1", result.stderr)
        self.assertNotIn("src/values/group", result.stderr)

    def test_a_folder_outside_the_order_fails(self):
        root = self.tree({"src/extra/x.cpp": "int x;\n"})
        result = run(root, process=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/extra", result.stderr)


if __name__ == "__main__":
    unittest.main()
