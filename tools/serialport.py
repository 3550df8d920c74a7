"""A TCP connection to one of the host's serial ports, read with a deadline,
and the command line's ways the peers keep to as the host does: a failure is
one line that starts with "Error:", with its exit status.

Shared by the bus and remote-procedure peers (buspeer.py, rpcpeer.py)."""

import argparse
import os
import re
import socket
import sys
import time

# Exit statuses.
FAILED, USAGE, REFUSED = 1, 2, 3


class Failure(Exception):
    """A failed command: its exit status and the line that says why."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


def main(run):
    """Runs a tool's command line, `run()` giving its exit status: a Failure is its one "Error:"
    line and status; a reader of the output that went away (| head) ends the tool quietly."""
    try:
        try:
            status = run()
        except Failure as failure:
            sys.stdout.flush()
            sys.stderr.write("Error: %s\n" % failure)
            return failure.status
        sys.stdout.flush()
        return status
    except BrokenPipeError:
        # What the reader did not take is dropped, also at the interpreter's last flush.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0


class Parser(argparse.ArgumentParser):
    """Tells a wrong command line in one line (no usage block)."""

    def error(self, message):
        if message.startswith("argument "):
            message = message[len("argument "):]
        command = self.prog.partition(" ")[2]
        raise Failure(USAGE, "%s%s (see %s --help)" % (command + ": " if command else "", message, self.prog))


def reason(error):
    """The system's reason for a failed read, in words of a sentence ("permission denied")."""
    text = error.strerror or str(error)
    return text[:1].lower() + text[1:]


def tcp_port(text):
    try:
        port = int(text, 0)
    except ValueError:
        port = 0
    if not 1 <= port <= 65535:
        raise argparse.ArgumentTypeError("a TCP port is a number from 1 to 65535, not %r" % text)
    return port


def seconds(text):
    """A time in seconds, more than 0."""
    try:
        value = float(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a number of seconds" % text)
    if not value > 0:
        raise argparse.ArgumentTypeError("a time of more than 0 seconds, not %s" % text)
    return value


# The line the host sends a peer it turns away, as its serial port has all the peers it takes
# (Uart.fullNotice), before it closes the connection.
FULL_LINE = re.compile(rb"Serial port (\d+) takes no more peers: it takes (\d+) at a time\.\n")


def turned_away(data):
    """The failure of a peer the host turned away for a full line, when the bytes are its notice."""
    full = FULL_LINE.match(data)
    if full is None:
        return None
    return Failure(FAILED, "the host turned this peer away: serial port %s has the %s peers it takes at a time"
                           " (end one of them, or wait until one ends, and try again)"
                   % (full.group(1).decode(), full.group(2).decode()))


def connect(port, host="127.0.0.1", timeout=5.0):
    return socket.create_connection((host, port), timeout=timeout)


def send(sock, data, where):
    """Sends the bytes; a line the host ended meanwhile (it stopped or restarts) is a failure."""
    try:
        sock.sendall(data)
    except OSError as error:
        # A host that turned the peer away closed the line after its notice, which may wait unread.
        try:
            waiting = sock.recv(4096, socket.MSG_DONTWAIT)
        except OSError:
            waiting = b""
        raise turned_away(waiting) or Failure(FAILED, "the line to %s was lost: %s (the host stopped or restarts)"
                                              % (where, error.strerror or error))


def received(sock, end, on_close=None):
    """Yields the bytes that arrive until the monotonic time `end`; stops early
    when the host closes the connection (and calls on_close then)."""
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        sock.settimeout(left)
        try:
            data = sock.recv(4096)
        except socket.timeout:
            return
        except ConnectionResetError:
            data = b""
        if not data:
            if on_close is not None:
                on_close()
            return
        refused = turned_away(data)
        if refused:
            raise refused
        yield data
