"""A layer checker of tools/ run on a tree as its test needs it: its main in the test's interpreter
(an interpreter's start costs more than most checks), or as the program of its own that the build
runs (its command line and exit status).

    run = check_runs.runner(CHECK)
    result = run(root)                 # .returncode, .stdout, .stderr as subprocess.run gives them
    result = run(root, process=True)   # through a process of its own
"""
import importlib.util
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs
import tool_runs  # noqa: E402


def runner(check):
    spec = importlib.util.spec_from_file_location(os.path.splitext(os.path.basename(check))[0], check)
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)

    def run(root, process=False):
        if process:
            return subprocess.run([sys.executable, check, "--root", root], capture_output=True, text=True)
        status, out, err = tool_runs.main(checker, ["--root", root])
        return subprocess.CompletedProcess([check, "--root", root], status, out, err)

    return run
