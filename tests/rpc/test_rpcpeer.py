"""What the remote procedure peer (tools/rpcpeer.py) tells of the server's refusals and of a line
the host ended, against a stand-in server on a socket pair (no host, no timing: the stand-in
answers each request as it arrives)."""

import io
import os
import socket
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import rpcpeer  # noqa: E402
import serialport  # noqa: E402


class StandIn:
    """serialport.connect giving one end of a socket pair; the other end answers every request
    with the error reply `code`, or is closed at once when `code` is None."""

    def __init__(self, code):
        self.code = code

    def __enter__(self):
        self.connect = serialport.connect
        serialport.connect = self._connect
        return self

    def __exit__(self, *exc):
        serialport.connect = self.connect

    def _connect(self, port, host="127.0.0.1", timeout=5.0):
        ours, theirs = socket.socketpair()
        ours.settimeout(timeout)
        if self.code is None:
            theirs.close()
        else:
            threading.Thread(target=self._answer, args=(theirs,), daemon=True).start()
        return ours

    def _answer(self, sock):
        pending = bytearray()
        with sock:
            while True:
                data = sock.recv(4096)
                if not data:
                    return
                pending += data
                while pending.count(0) >= 2:
                    start = pending.index(0)
                    end = pending.index(0, start + 1)
                    body = bytes(pending[start + 1:end])
                    del pending[:end + 1]
                    if not body:
                        pending[:0] = b"\x00"
                        continue
                    request, _ = rpcpeer.cbor_decode(rpcpeer.cobs_decode(body)[:-2])
                    reply = rpcpeer.cbor_encode([request[0], self.code, None])
                    sock.sendall(rpcpeer.frame(reply + rpcpeer.crc16_x25(reply).to_bytes(2, "little")))


def run(args):
    out, err = io.StringIO(), io.StringIO()
    old = sys.stdout, sys.stderr
    sys.stdout, sys.stderr = out, err
    try:
        status = rpcpeer.main(["--port", "4004"] + args)
    finally:
        sys.stdout, sys.stderr = old
    return status, out.getvalue(), err.getvalue()


class WhatThePeerSays(unittest.TestCase):
    def test_refusals_say_what_to_do(self):
        cases = (
            (-21091, ["call", "19", "4", "hex:41"], "the server's own"),
            (-1012, ["set", "70", "1"], "enter it first with the command code N"),
            # The controller's code of many causes: for the menu methods, what it means there...
            (-1024, ["menu"], "method 2: error -1024 (the menu methods (1 to 11) are refused for a moment after the"
                              " back key (key 6) ended the remote session; call again)"),
            (-1024, ["path"], "method 1: error -1024 (the menu methods"),
            # ...elsewhere no cause it may not be.
            (-1024, ["get", "70"], "method 12: error -1024 (the controller's general refusal code, which does not"
                                   " tell the cause)"),
        )
        for code, args, says in cases:
            with StandIn(code):
                status, out, err = run(args)
            self.assertEqual(status, 3, err)
            self.assertEqual(err.count("\n"), 1, err)
            self.assertTrue(err.startswith("Error: method ") and says in err, err)

    def test_a_line_the_host_ended_is_one_error_line(self):
        with StandIn(None):
            status, out, err = run(["get", "70"])
        self.assertEqual(status, 1)
        self.assertRegex(err, r"^Error: the line to the remote procedure server on 127\.0\.0\.1:4004 was lost: .*\n$")


if __name__ == "__main__":
    unittest.main()
