#!/usr/bin/env python3
"""The remote procedure server through the Java host as a user starts it
(--rpc 1 --uart 1=0), with the independent peer of tools/rpcpeer.py on the
serial port's TCP port: the worked example byte for byte, malformed input
each followed by a good request that is answered, the value methods, and
the host's consent and the peer's user level before a write.

  rpc_peer_test.py --host RUN_HOST --work DIR --values VALUE_LIST.TSV

Exit status 0 passes, 1 fails.
"""

import argparse
import os
import queue
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import rpcpeer  # noqa: E402
from host_start_test import start_reader  # noqa: E402

DEADLINE = 60
LANGUAGE = 70
failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        failures.append(what)


def value_ids(path):
    ids = {}
    with open(path, encoding="utf-8") as f:
        next(f)
        for line in f:
            cells = line.split("\t")
            ids[cells[1]] = int(cells[0])
    return ids


def start_host(host, data, *extra):
    process = subprocess.Popen([host, "--data", data, "--headless", "--ascii", "--rpc", "1", "--uart", "1=0"]
                               + list(extra), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, cwd=data)
    lines = start_reader(process.stdout)
    port, opened, seen = None, None, []
    end = time.monotonic() + DEADLINE
    while (port is None or opened is None) and time.monotonic() < end:
        try:
            line = lines.get(timeout=1)
        except queue.Empty:
            continue
        if line is None:
            break
        seen.append(line)
        found = re.match(r"Serial port 1: 127\.0\.0\.1:(\d+)", line)
        if found:
            port = int(found.group(1))
        if line.startswith("Remote procedure server:"):
            opened = line.strip()
    return process, lines, port, opened, seen


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()


def raw_exchange(port, wire, expected_length, seconds=5.0):
    """Sends bytes on a connection of its own and collects what comes back."""
    with socket.create_connection(("127.0.0.1", port), timeout=seconds) as sock:
        sock.sendall(wire)
        got = b""
        end = time.monotonic() + seconds
        while len(got) < expected_length and time.monotonic() < end:
            sock.settimeout(max(0.05, end - time.monotonic()))
            try:
                data = sock.recv(4096)
            except socket.timeout:
                break
            if not data:
                break
            got += data
        return got


def good(peer, what):
    r = peer.call(12, [LANGUAGE])
    check(r is not None and r.error is None, "after %s a good request is answered (%r)" % (what, r))


def section_wire(port):
    got = raw_exchange(port, bytes.fromhex("0009 83010C811846 7348 00"), 10)
    check(got == bytes.fromhex("0005 8301F68103 AC8B 00"),
          "request [1, 12, [70]] is answered 00 05 83 01 F6 81 03 AC 8B 00 (%s)" % got.hex(" "))
    request = bytes.fromhex("83010080")
    got = raw_exchange(port, rpcpeer.frame(request + rpcpeer.struct.pack("<H", rpcpeer.crc16_x25(request))), 12)
    check(got == bytes.fromhex("0000 0983013952 5CF6309E 00"),
          "request [1, 0, []] is answered 00 00 09 83 01 39 52 5C F6 30 9E 00 (%s)" % got.hex(" "))


def section_malformed(peer):
    cases = [
        ("a bad CRC", lambda: peer.send_payload(bytes.fromhex("83010C811846"), crc=0x4873 ^ 0xFFFF), None),
        ("an empty frame", lambda: peer.send_raw(b"\x00\x00"), None),
        ("a two-element array", lambda: peer.send_payload(bytes.fromhex("82010C")), [None, -21088, None]),
        ("a text request id", lambda: peer.send_payload(bytes.fromhex("8361610C80")), [None, -1024, None]),
        ("method 0", lambda: peer.send_payload(rpcpeer.cbor_encode([7, 0, []])), [7, -21085, None]),
        ("method 24", lambda: peer.send_payload(rpcpeer.cbor_encode([7, 24, []])), [7, -21085, None]),
        ("method 2^32+1", lambda: peer.send_payload(rpcpeer.cbor_encode([7, 2 ** 32 + 1, []])), [7, -21085, None]),
        ("missing parameters", lambda: peer.send_payload(rpcpeer.cbor_encode([7, 12, []])), [7, -21087, None]),
        ("an indefinite parameter array", lambda: peer.send_payload(rpcpeer.cbor_encode(
            [7, 12, rpcpeer.Indefinite()])), [7, -1024, None]),
        ("a 700-byte frame", lambda: peer.send_payload(rpcpeer.cbor_encode([7, 12, [b"A" * 690]])), None),
        ("a flood of 3000 bytes", lambda: peer.send_raw(b"\x05" * 3000), None),
    ]
    for what, send, expected in cases:
        send()
        if expected is not None:
            r = peer.reply(expected[0], 3.0)
            got = None if r is None else [r.id, r.error, r.results]
            check(got == expected, "%s is answered %r (%r)" % (what, expected, got))
        good(peer, what)


def section_values(peer, ids):
    r = peer.call(12, [LANGUAGE])
    check(r is not None and r.results == [0], "method 12 reads Language (%r)" % r)
    r = peer.call(7, [LANGUAGE, 1, 12])
    check(r is not None and r.results == ["English"], "method 7 shows Language 1 as English (%r)" % r)
    r = peer.call(6, [LANGUAGE])
    check(r is not None and r.results[1:5] == [0, 16, 1, [[0, 16]]], "method 6 describes Language (%r)" % r)
    huge = ids["Wmz1_WertUebertrag"]
    start = time.monotonic()
    r = peer.call(6, [huge])
    took = time.monotonic() - start
    check(r is not None and r.results[4] == [[0, 999999999]] and took < 1.0,
          "method 6 on a 0..999,999,999 value answers one run in %.3f s (%r)" % (took, r))
    r = peer.call(8, [LANGUAGE, 1])
    check(r is not None and r.error == -1012, "a write without the peer's operator code is refused (%r)" % r)
    r = peer.call(12, [0x10046])
    check(r is not None and r.error == -21095, "a value id above 0xFFFF names no value (%r)" % r)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--values", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    data = os.path.join(args.work, "data")
    os.makedirs(data)
    ids = value_ids(args.values)

    process, lines, port, opened, seen = start_host(os.path.abspath(args.host), data)
    if port is None or opened is None:
        stop(process)
        print("FAILED the host did not open the server on a TCP port:\n" + "".join(seen))
        return 1
    check(opened.endswith("values, uart"), "the host names what a peer may change: " + opened)
    peer = rpcpeer.Peer(port)
    try:
        section_wire(port)
        section_malformed(peer)
        section_values(peer, ids)
        check(process.poll() is None, "the host keeps running")
    finally:
        peer.close()
        stop(process)
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
