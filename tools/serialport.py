"""A TCP connection to one of the host's serial ports, read with a deadline.

Shared by the bus and remote-procedure peers (buspeer.py, rpcpeer.py)."""

import socket
import time


def connect(port, host="127.0.0.1", timeout=5.0):
    return socket.create_connection((host, port), timeout=timeout)


def received(sock, end):
    """Yields the bytes that arrive until the monotonic time `end`; stops early
    when the host closes the connection."""
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        sock.settimeout(left)
        try:
            data = sock.recv(4096)
        except socket.timeout:
            return
        if not data:
            return
        yield data
