"""The peers of tools/ run as a user runs them (their command line, their exit status, their standard
output and error in one), each run a fork of one Python process that has the tools' modules read
once: a Python start each would cost the tests' processors a quarter of a second or more.

    tools = ToolRuns()
    status, output = tools.run(["/path/to/tools/buspeer.py", "write", "70", "0", "--port", "4000"])
    tools.close()

The forks start from a process with no other thread, with this process's environment and current
folder; each runs its tool's file as __main__ (its folder first on sys.path), its standard input
empty, its standard output and error one file, and ends as the interpreter would: the status that
sys.exit gives, 1 and the traceback after an exception that nothing caught. Runs from threads
beside each other take their turns. Where the tools cannot run so (no fork on this system), each
starts an interpreter of its own.

    toolruns.py --serve   # the forking process: its requests on standard input, its answers on standard output
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import traceback


class ToolRuns:
    def __init__(self):
        self.process = None
        self.lock = threading.Lock()

    def run(self, argv, timeout=300):
        """(status, output) of the tool's file with its arguments (argv[0] the file)."""
        if not hasattr(os, "fork"):
            result = subprocess.run([sys.executable] + argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, text=True, timeout=timeout)
            return result.returncode, result.stdout
        with self.lock:
            if self.process is None:
                self.process = subprocess.Popen([sys.executable, "-B", os.path.abspath(__file__), "--serve"],
                                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self.process.stdin.write(json.dumps({"argv": argv, "timeout": timeout}) + "\n")
            self.process.stdin.flush()
            answer = self.process.stdout.readline()
            if not answer:
                raise RuntimeError("the tools' process ended (status %s)" % self.process.wait())
            answer = json.loads(answer)
            return answer["status"], answer["output"]

    def close(self):
        with self.lock:
            if self.process is not None:
                self.process.stdin.close()
                self.process.wait(timeout=60)
                self.process = None


def _child(code, argv, output, timeout):
    """In the fork: the tool's run, then its end as the interpreter's; a run past its time is ended
    by SIGALRM."""
    status = 0
    signal.alarm(timeout)
    try:
        os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
        os.dup2(output, 1)
        os.dup2(output, 2)
        sys.argv = list(argv)
        sys.path[0] = os.path.dirname(argv[0])
        exec(code, {"__name__": "__main__", "__file__": argv[0], "__builtins__": __builtins__})
    except SystemExit as end:
        if end.code is None:
            status = 0
        elif isinstance(end.code, int):
            status = end.code
        else:
            print(end.code, file=sys.stderr)
            status = 1
    except BaseException:
        traceback.print_exc()
        status = 1
    try:
        sys.stdout.flush()
        sys.stderr.flush()
    except BaseException:
        pass
    os._exit(status & 0xff)


def _serve():
    compiled = {}
    for request in sys.stdin:
        request = json.loads(request)
        argv = request["argv"]
        if argv[0] not in compiled:
            with open(argv[0], "rb") as f:
                compiled[argv[0]] = compile(f.read(), argv[0], "exec")
            # The modules it imports are read here once, for every fork after (its functions are
            # defined, nothing runs).
            sys.path.insert(0, os.path.dirname(argv[0]))
            exec(compiled[argv[0]], {"__name__": "__toolruns__", "__file__": argv[0], "__builtins__": __builtins__})
            del sys.path[0]
        with tempfile.TemporaryFile() as output:
            sys.stdout.flush()
            sys.stderr.flush()
            pid = os.fork()
            if pid == 0:
                _child(compiled[argv[0]], argv, output.fileno(), max(1, int(request["timeout"])))
            _, status = os.waitpid(pid, 0)
            output.seek(0)
            text = output.read().decode(sys.stdout.encoding, "replace")
        code = os.waitstatus_to_exitcode(status)
        text = text.replace("\r\n", "\n").replace("\r", "\n")
        sys.stdout.write(json.dumps({"status": code, "output": text}) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1:] == ["--serve"]:
        _serve()
