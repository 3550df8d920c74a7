"""The host's command lines that it refuses before its controller starts (a wrong option, a bad
path or file, a data directory it cannot use), run through the host's Main one after another in
one JVM instead of a JVM each (MainCases in the tests' jar): the JVM's start was most of what such
a case cost the processors.

That JVM starts as the launcher starts the host, by the launcher's own exec line with MainCases
for Main: the same JVM, options and encodings of the standard streams. Each case gives what the
launcher gives: its exit status, and its standard output and standard error apart, as text alike.
A case that would start the controller is not started: it fails with status -2. Cases that the
JVM cannot hold as they are, run through the launcher: arguments that are not UTF-8 text, another
current directory, another environment, the standard streams named as files.

    refusals = Refusals(host)  # the tests' jar named by ZVM_CASES_JAR (CMake sets it)
    status, out, err, seconds = refusals.run(["--data", data, "--get"])
    refusals.run([...], agree=check)  # through the launcher too: both must give the same
    Refusals(host, cwd, env=c_locale)  # its JVM in another environment, for the cases run in that one

Without ZVM_CASES_JAR (a test run by hand) every case runs through the launcher.
"""

import locale
import os
import re
import struct
import subprocess
import threading
import time

# A case that got as far as the controller's start (MainCases.STARTS).
STARTS = -2
# Names that mean the host's own standard streams: the launcher's, not the cases' JVM's.
OWN_STREAMS = re.compile(r"/dev/(stdin|stdout|stderr|fd/|tty)|/proc/self/")


def launcher_run(host, args, stdin=None, timeout=300, cwd=None, env=None):
    """Runs the host through its launcher; (status, stdout, stderr, seconds)."""
    begin = time.monotonic()
    result = subprocess.run([host] + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=timeout, cwd=cwd, env=env)
    return result.returncode, result.stdout, result.stderr, time.monotonic() - begin


def text(data):
    """Bytes as subprocess's text mode reads them: the locale's encoding, universal line ends."""
    return data.decode(locale.getpreferredencoding(False)).replace("\r\n", "\n").replace("\r", "\n")


class Refusals:
    """One JVM for the refusals of one test, started on the first case, in `cwd` (else this one)."""

    def __init__(self, host, cwd=None, env=None):
        self.host = host
        # The environment the JVM starts in (None: this one's); a case run in another goes through the launcher.
        self.env = env
        self.jar = os.environ.get("ZVM_CASES_JAR")
        self.cwd = os.path.abspath(cwd or os.getcwd())
        self.process = None
        # Cases that threads run beside each other take their turns.
        self.lock = threading.Lock()

    def _start(self):
        with open(self.host) as f:
            launcher = f.read()
        command, count = re.subn(r"-cp '([^']*)' de\.zorvo\.zorvovm\.Main ",
                                 lambda m: "-cp '%s:%s' de.zorvo.zorvovm.MainCases " % (m.group(1), self.jar),
                                 launcher)
        if count != 1:
            raise RuntimeError("the launcher %s has no exec line of de.zorvo.zorvovm.Main" % self.host)
        self.process = subprocess.Popen(["sh", "-c", command, self.host], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, cwd=self.cwd, env=self.env)

    def _read(self, size):
        data = self.process.stdout.read(size)
        if len(data) != size:
            raise RuntimeError("the cases' JVM ended (status %s)" % self.process.wait())
        return data

    def _block(self):
        return self._read(struct.unpack(">i", self._read(4))[0])

    def held(self, args, cwd=None, env=None):
        """Whether the JVM takes the case as it is."""
        try:
            encoded = [arg.encode("utf-8") for arg in args]
        except UnicodeEncodeError:
            return False
        return (self.jar is not None and env == self.env and (cwd is None or os.path.abspath(cwd) == self.cwd)
                and not any(OWN_STREAMS.search(arg) for arg in args) and all(b"\0" not in arg for arg in encoded))

    def run(self, args, stdin=None, timeout=300, cwd=None, env=None, agree=None):
        """(status, stdout, stderr, seconds) of the case. With `agree` (a test's check function) the
        launcher runs it too, and both must give the same status and texts on the same streams. A case
        not over within `timeout` seconds raises subprocess.TimeoutExpired, through the launcher or not."""
        if not self.held(args, cwd, env):
            return launcher_run(self.host, args, stdin, timeout, cwd or self.cwd, env)
        begin = time.monotonic()
        encoded = [arg.encode("utf-8") for arg in args]
        with self.lock:
            if self.process is None:
                self._start()
            # A case not over within the timeout ends the JVM, as subprocess.run ends the launcher's
            # run: the next case starts another.
            process, expired = self.process, threading.Event()

            def expire():
                expired.set()
                process.kill()
            timer = threading.Timer(timeout, expire)
            timer.start()
            try:
                process.stdin.write(struct.pack(">i", len(encoded)) +
                                    b"".join(struct.pack(">i", len(arg)) + arg for arg in encoded))
                process.stdin.flush()
                status = struct.unpack(">i", self._read(4))[0]
                out, err = text(self._block()), text(self._block())
            except (OSError, RuntimeError):
                if expired.is_set():
                    self._forget()
                    raise subprocess.TimeoutExpired(["MainCases"] + args, timeout) from None
                raise
            finally:
                timer.cancel()
            if expired.is_set():
                self._forget()
        if status == STARTS:
            err += "(this case got as far as the controller's start: it is no refusal)\n"
        got = (status, out, err, time.monotonic() - begin)
        if agree is not None:
            launcher = launcher_run(self.host, args, stdin, timeout, self.cwd, self.env)
            agree(launcher[:3] == got[:3], "the launcher and Main in one JVM give alike: run.sh " + " ".join(args),
                  "launcher: %r\none JVM:  %r" % (launcher[:3], got[:3]))
        return got

    def _forget(self):
        """Drops the JVM that a timeout killed, reaped and its pipes closed: the next case starts another."""
        process, self.process = self.process, None
        process.wait()
        for stream in (process.stdin, process.stdout):
            try:
                stream.close()
            except OSError:
                pass  # bytes of a case that the killed JVM never read

    def close(self):
        if self.process is not None:
            self.process.stdin.close()
            self.process.wait(timeout=60)
            self.process.stdout.close()
            self.process = None
