"""The peers of tools/ run as a user runs them (their command line, their exit status, their standard
output and error in one), one after another in one Python process that has read the tools once: a
Python start each would cost the tests' processors a quarter of a second or more.

    tools = ToolRuns()
    status, output = tools.run(["/path/to/tools/buspeer.py", "write", "70", "0", "--port", "4000"])
    tools.run([...], cwd=folder)  # in another current folder
    tools.close()
    ToolRuns(env=c_locale)        # the process in another environment

Each run executes its tool's file as __main__ (its folder first on sys.path, its sys.argv), with
standard streams of its own as an interpreter started with pipes has them: standard input empty,
standard output buffered and standard error by the line, both into one file (descriptors 1 and 2
too); it ends as the interpreter would: the status that sys.exit gives, 1 and the traceback after an
exception that nothing caught. A run past its time is ended there (status -14, as by SIGALRM). What
one run cannot leave to the next: the modules the tools import keep no state, and a run that
starts threads is not for this (a monitor that runs beside the test is a process of its own).
Runs from threads beside each other take their turns.

    toolruns.py --serve   # the process: its requests on standard input, its answers on standard output
"""

import io
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import traceback


class ToolRuns:
    def __init__(self, env=None):
        self.env = env
        self.process = None
        self.lock = threading.Lock()

    def run(self, argv, timeout=300, cwd=None):
        """(status, output) of the tool's file with its arguments (argv[0] the file), in the folder
        cwd (else the process's own)."""
        with self.lock:
            if self.process is None:
                self.process = subprocess.Popen([sys.executable, "-B", os.path.abspath(__file__), "--serve"],
                                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=self.env)
            self.process.stdin.write(json.dumps({"argv": argv, "timeout": timeout, "cwd": cwd}) + "\n")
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


class _OutOfTime(BaseException):
    pass


def _out_of_time(signum, frame):
    raise _OutOfTime()


def _run(code, argv, timeout):
    """The tool's run in this process, its streams a file of its own: (status, output)."""
    kept = {fd: os.dup(fd) for fd in (0, 1, 2)}
    streams = sys.stdin, sys.stdout, sys.stderr
    status = 0
    with tempfile.TemporaryFile() as output, open(os.devnull, "rb") as nothing:
        os.dup2(nothing.fileno(), 0)
        os.dup2(output.fileno(), 1)
        os.dup2(output.fileno(), 2)
        encoding = streams[1].encoding
        sys.stdin = io.TextIOWrapper(open(0, "rb", closefd=False), encoding=encoding)
        sys.stdout = io.TextIOWrapper(open(1, "wb", closefd=False), encoding=encoding)
        sys.stderr = io.TextIOWrapper(open(2, "wb", closefd=False), encoding=encoding, errors="backslashreplace",
                                      line_buffering=True)
        sys.argv = list(argv)
        sys.path[0] = os.path.dirname(argv[0])
        signal.alarm(timeout)
        try:
            exec(code, {"__name__": "__main__", "__file__": argv[0], "__builtins__": __builtins__})
        except SystemExit as end:
            if end.code is None:
                status = 0
            elif isinstance(end.code, int):
                status = end.code & 0xff
            else:
                print(end.code, file=sys.stderr)
                status = 1
        except _OutOfTime:
            status = -signal.SIGALRM
        except BaseException:
            traceback.print_exc()
            status = 1
        finally:
            signal.alarm(0)
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except (OSError, ValueError):
                pass
        sys.stdin, sys.stdout, sys.stderr = streams
        for fd, copy in kept.items():
            os.dup2(copy, fd)
            os.close(copy)
        output.seek(0)
        text = output.read().decode(encoding, "replace")
    return status, text.replace("\r\n", "\n").replace("\r", "\n")


def _serve():
    signal.signal(signal.SIGALRM, _out_of_time)
    compiled = {}
    home = os.getcwd()
    for request in sys.stdin:
        request = json.loads(request)
        argv = request["argv"]
        os.chdir(request.get("cwd") or home)
        if argv[0] not in compiled:
            with open(argv[0], "rb") as f:
                compiled[argv[0]] = compile(f.read(), argv[0], "exec")
        status, text = _run(compiled[argv[0]], argv, max(1, int(request["timeout"])))
        sys.stdout.write(json.dumps({"status": status, "output": text}) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1:] == ["--serve"]:
        _serve()
