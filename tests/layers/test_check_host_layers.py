"""The host's layer check: passes on the project, fails on a planted upward use or circle."""
import os
import shutil
import sys
import tempfile
import unittest

import check_runs

CHECK = sys.argv.pop(1)
ROOT = sys.argv.pop(1)
SOURCES = os.path.join("host", "src", "de", "zorvo", "zorvovm")


run = check_runs.runner(CHECK)


class HostLayerCheckTest(unittest.TestCase):
    def tree(self, layers, files):
        """A small host: its layers file and classes (path below the package folder: text)."""
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, True)
        os.makedirs(os.path.join(root, SOURCES, "platform"))
        with open(os.path.join(root, "host", "layers.txt"), "w") as f:
            f.write("# bottom first\n" + layers)
        for path, text in files.items():
            package = "de.zorvo.zorvovm" + (".platform" if path.startswith("platform/") else "")
            with open(os.path.join(root, SOURCES, path), "w") as f:
                f.write(f"package {package};\n\n{text}\n")
        return root

    def project_copy(self):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, True)
        shutil.copytree(os.path.join(ROOT, SOURCES), os.path.join(root, SOURCES))
        shutil.copy(os.path.join(ROOT, "host", "layers.txt"), os.path.join(root, "host", "layers.txt"))
        return root

    def plant(self, root, path, line):
        """Adds a line of code before the class's last brace."""
        file = os.path.join(root, SOURCES, path)
        with open(file) as f:
            text = f.read().rstrip()
        with open(file, "w") as f:
            f.write(text[:-1] + line + "\n}\n")
        return text[:-1].count("\n") + 1

    LAYERS = "low: platform/ Low\nmiddle: Middle Other\nhigh: High\n"

    def test_the_project_keeps_its_order(self):
        result = run(ROOT, process=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("no upward use", result.stdout)

    def test_an_upward_use_planted_in_the_project_fails(self):
        cases = (
            # A simple name of the same package, a whole name, and an import from below the package.
            ("ExitStatus.java", "    static final Object X = Main.class;", "ExitStatus (words) uses Main"),
            ("HostStop.java", "    static Object x(de.zorvo.zorvovm.HeadlessConsole c) { return c; }",
             "HostStop (process) uses HeadlessConsole"),
            ("platform/Storage.java", "    static final Object X = de.zorvo.zorvovm.Main.class;",
             "platform/Storage (platform) uses Main"),
        )
        for path, line, said in cases:
            with self.subTest(path=path):
                root = self.project_copy()
                self.assertEqual(run(root).returncode, 0)
                number = self.plant(root, path, line)
                result = run(root)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"{path}:{number}: {said}", result.stderr.replace(SOURCES + "/", ""))

    def test_a_planted_import_of_a_higher_class_fails(self):
        cases = (
            # The import alone; a whole package's, then the class named; a static one of its members.
            ("import de.zorvo.zorvovm.Main;", ""),
            ("import de.zorvo.zorvovm.*;", "    static final Object X = Main.class;"),
            ("import static de.zorvo.zorvovm.Main.*;", ""),
        )
        for imported, line in cases:
            with self.subTest(imported=imported):
                root = self.project_copy()
                file = os.path.join(root, SOURCES, "platform", "Way.java")
                with open(file) as f:
                    text = f.read()
                with open(file, "w") as f:
                    f.write(text.replace("import java.io.IOException;", imported + "\nimport java.io.IOException;", 1))
                if line:
                    self.plant(root, "platform/Way.java", line)
                result = run(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn("platform/Way (platform) uses Main of the higher layer start", result.stderr)

    def test_downward_and_own_layer_uses_pass(self):
        root = self.tree(self.LAYERS, {
            "platform/Base.java": "public final class Base {}",
            "Low.java": "final class Low { de.zorvo.zorvovm.platform.Base b; }",
            "Middle.java": "final class Middle { Low low; Other other; }",
            "Other.java": "final class Other { Low low; }",
            "High.java": "import de.zorvo.zorvovm.platform.Base;\nfinal class High { Middle m; Base b; }",
        })
        result = run(root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_words_that_are_no_use_pass(self):
        # Comments, strings, characters, a type of the file's own, an import from elsewhere, a member.
        root = self.tree(self.LAYERS, {
            "platform/Base.java": "import java.io.File;\npublic final class Base { File f; }",
            "platform/File.java": "public final class File { Base b; }",
            "Low.java": "/** Unlike {@link High}. */\nfinal class Low {\n"
                        "    // High is above.\n"
                        "    String s = \"High\" + '\"' + \"\"\"\n        High \\\"\"\"\n        \"\"\";\n"
                        "    static final class Middle {}\n"
                        "    Middle m;\n"
                        "    Object o = some.where.High.VALUE;\n}",
            "Middle.java": "import java.util.List;\nfinal class Middle {}",
            "Other.java": "import some.where.High;\nfinal class Other { High h; }",
            "High.java": "final class High {}",
        })
        result = run(root)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_classes_that_use_each_other_fail_within_a_layer(self):
        root = self.tree(self.LAYERS, {
            "platform/Base.java": "public final class Base {}",
            "Low.java": "final class Low {}",
            "Middle.java": "final class Middle { Other o; }",
            "Other.java": "final class Other { Middle m; }",
            "High.java": "final class High {}",
        })
        result = run(root, process=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("classes that use each other (2 in one circle), such as: Middle -> Other -> Middle",
                      result.stderr)

    def test_classes_that_use_each_other_through_whole_package_imports_fail(self):
        # Each imports the other's package whole and names the other only by its simple name.
        root = self.tree(self.LAYERS, {
            "platform/Base.java": "import de.zorvo.zorvovm.*;\npublic final class Base { Low l; }",
            "Low.java": "import de.zorvo.zorvovm.platform.*;\nfinal class Low { Base b; }",
            "Middle.java": "final class Middle {}", "Other.java": "final class Other {}",
            "High.java": "final class High {}",
        })
        result = run(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("classes that use each other (2 in one circle), such as: Low -> platform/Base -> Low",
                      result.stderr)

    def test_a_class_outside_the_layers_fails(self):
        root = self.tree(self.LAYERS, {
            "platform/Base.java": "public final class Base {}",
            "Low.java": "final class Low {}", "Middle.java": "final class Middle {}",
            "Other.java": "final class Other {}", "High.java": "final class High {}",
            "Extra.java": "final class Extra {}",
        })
        result = run(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Extra stands in no layer", result.stderr)

    def test_a_layer_that_names_a_missing_class_fails(self):
        root = self.tree(self.LAYERS + "top: Gone\n", {
            "platform/Base.java": "public final class Base {}",
            "Low.java": "final class Low {}", "Middle.java": "final class Middle {}",
            "Other.java": "final class Other {}", "High.java": "final class High {}",
        })
        result = run(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("no class Gone", result.stderr)


if __name__ == "__main__":
    unittest.main()
