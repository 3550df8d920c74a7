#!/usr/bin/env python3
"""The remote procedure server through the Java host as a user starts it
(--rpc --uart 4=0, its own serial port beside the device bus's 0), with the
independent peer of tools/rpcpeer.py on the serial port's TCP port: the
worked example byte for byte, malformed input each followed by a good
request that is answered, the value methods, and the host's consent and the
peer's user level before a write; the menu walked with keys, refused storage
and serial-port indexes, events read by position up to the heartbeat; the
bus peer of tools/buspeer.py and the remote procedure peer used at once; a
second host that allows an update and restarts after it; a third whose peer
sets a value and resets, and the value is there after the restart; values
named by their names; a line with the eight peers it takes, on which one
more is turned away and told so. Each host is a section of its own (peer,
update, reset). The peers' command
lines run by their main in this interpreter (tool_runs.py).

  rpc_peer_test.py --host RUN_HOST --work DIR --values VALUE_LIST.TSV SECTION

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
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs

import buspeer  # noqa: E402
import rpcpeer  # noqa: E402
import tool_runs  # noqa: E402
from host_start_test import host_lines, start_reader, stop as stop_host, terminate  # noqa: E402

DEADLINE = 60
LANGUAGE = 70
# Peers a serial port takes at a time (the README's figure).
LINE_PEERS = 8
CODES = "1111,2221,2222,2223,3331,3332,4444"   # level 1, 2 (three), 3 (two), 4
LEVEL3 = 3331
EVENT3 = bytes.fromhex("00 09 82 03 81 1A 59 B4 9A C2 00")
failures = []
# The device bus's TCP port of each host, by its process id.
BUS_PORTS = {}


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
    process = subprocess.Popen([host, "--data", data, "--headless", "--ascii", "--rpc", "--uart", "4=0",
                                "--uart", "0=0"] + list(extra), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, cwd=data)
    lines = start_reader(process.stdout)
    port, opened, seen = None, None, []
    for line in host_lines(lines, DEADLINE):
        seen.append(line)
        found = re.match(r"Serial port ([04]): 127\.0\.0\.1:(\d+)", line)
        if found and found.group(1) == "4":
            port = int(found.group(2))
        elif found:
            BUS_PORTS[process.pid] = int(found.group(2))
        if line.startswith("Remote procedure server:"):
            opened = line.strip()
        if port is not None and opened is not None and process.pid in BUS_PORTS:
            break
    return process, lines, port, opened, seen


def stop(process, lines):
    return stop_host(process, lines, terminate)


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
    # Under load the server may still be dropping the bad bytes (its receive queue full) when the
    # next request arrives, and loses that request as it is meant to: it has recovered once a good
    # request is answered, asked up to three times.
    for _ in range(3):
        r = peer.call(12, [LANGUAGE])
        if r is not None and r.error is None:
            break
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
    check(r is not None and r.results[4] == [[0, 999999999]] and took < 10.0,
          "method 6 on a 0..999,999,999 value answers one run in %.3f s (%r)" % (took, r))
    r = peer.call(8, [LANGUAGE, 1])
    check(r is not None and r.error == -1012, "a write without the peer's operator code is refused (%r)" % r)
    r = peer.call(12, [0x10046])
    language = peer.call(12, [LANGUAGE])
    check(r is not None and r.error is None and r.results == language.results,
          "a value id above 0xFFFF names the value of its low 16 bits (%r)" % r)


def drain(lines):
    while True:
        try:
            lines.get_nowait()
        except queue.Empty:
            break


def advance(process, lines, time_text):
    """Runs the controller's time forward by the console's advance, as fast as
    it goes, and waits until it is there."""
    drain(lines)
    process.stdin.write("advance %s\n" % time_text)
    process.stdin.flush()
    if any(line.startswith("Advanced ") for line in host_lines(lines, DEADLINE)):
        return True
    check(False, "the console advanced %s" % time_text)
    return False


def eventually(condition, seconds=DEADLINE, pause=0.05):
    """Polls until the condition gives something true, or the time is up;
    returns its last result."""
    end = time.monotonic() + seconds
    result = condition()
    while not result and time.monotonic() < end:
        time.sleep(pause)
        result = condition()
    return result


def console_lines(process, lines, command=""):
    """The host's lines up to a mark that the console echoes after the command (or at once): all it
    printed before it read the mark."""
    mark = "@@mark %d" % time.monotonic_ns()
    process.stdin.write(("%s\n" % command if command else "") + "echo %s\n" % mark)
    process.stdin.flush()
    got = []
    for line in host_lines(lines, DEADLINE):
        if line.rstrip("\n") == mark:
            break
        got.append(line)
    return got


def screen(process, lines):
    """The display's text as the headless console prints it."""
    drain(lines)
    return "".join(console_lines(process, lines, "screen"))


def selected(text):
    return [line for line in text.splitlines() if line.lstrip().startswith(">")]


def section_menu(peer, process, lines):
    """Keys from the peer walk the menu. While the peer's remote-access
    session runs the display shows its busy picture; Back ends the session
    and the display shows the menu where the peer left it."""
    # The start-up screen stays six user-interface seconds: the controller's time runs past them.
    advance(process, lines, "6s")
    shown = []

    def page_with_selection():
        shown[:] = [screen(process, lines)]
        return selected(shown[0])

    eventually(page_with_selection)
    before = shown[0]
    check(bool(selected(before)), "the host shows a page with a selected line:\n" + before)
    before_menu = peer.call(2)
    for _ in range(2):
        r = peer.call(3, [4])
        check(r is not None and r.error is None and r.results == [], "method 3 presses key 4 (down) (%r)" % r)
    moved = []

    def menu_moved():
        moved[:] = [peer.call(2)]
        return before_menu is None or moved[0] is None or moved[0].results[1] != before_menu.results[1]

    eventually(menu_moved, 10)
    after_menu = moved[0]
    check(before_menu is not None and after_menu is not None and before_menu.results[1] != after_menu.results[1],
          "the menu's selected line moved: %r -> %r" % (before_menu and before_menu.results[:3],
                                                        after_menu and after_menu.results[:3]))
    r = peer.call(1)
    check(r is not None and r.error is None and r.results[-1][0] == after_menu.results[0],
          "method 1 ends with the current menu (%r)" % r)
    r = peer.call(3, [6])
    check(r is not None and r.error is None, "key 6 (back) ends the remote-access session (%r)" % r)
    eventually(lambda: page_with_selection() and selected(shown[0]) != selected(before), 10)
    after = shown[0]
    check(selected(after) and selected(after) != selected(before),
          "the display the host shows changed with the keys: %r -> %r" % (selected(before), selected(after)))
    # The session's guard time (3 ticks) passes before the next session.
    advance(process, lines, "4s")
    r = peer.call(3, [8])
    check(r is not None and r.error == -1024, "key 8 is refused (%r)" % r)
    r = peer.call(4, [0xFFFFFFFF])
    check(r is not None and r.error == -21097, "line index 4294967295 is refused (%r)" % r)
    r = peer.call(11, [0])
    check(r is not None and r.error == -21097, "virtual line 0 is refused (%r)" % r)
    r = peer.call(10)
    check(r is not None and r.error is None and len(r.results[3]) >= 1, "method 10 lists the visible lines")


def section_device(peer, process):
    r = peer.call(13, [0])
    check(r is not None and r.results == [256, 12288], "method 13 gives area 0's geometry (%r)" % r)
    r = peer.call(19, [0, b"x"])
    check(r is not None and r.error == -1012, "sending on a serial port needs the peer's level 3 (%r)" % r)
    r = peer.call(5, [LEVEL3])
    check(r is not None and r.error is None, "method 5 enters the level-3 code (%r)" % r)
    for area in (2, 1000, -1):
        r = peer.call(13, [area])
        check(r is not None and r.error == -1020, "storage area %d is refused (%r)" % (area, r))
    for uart in (2, 9, 4096, -1):
        r = peer.call(19, [uart, b"abc"])
        check(r is not None and r.error == -21091, "serial port %d is refused (%r)" % (uart, r))
    # The server's own port: refused with its reply whole, whatever the length.
    for data in (b"A", b"AB"):
        r = peer.call(19, [4, data])
        check(r is not None and r.error == -21091, "the server's own port 4 is refused for %r (%r)" % (data, r))
    r = peer.call(15, [1, 0, b"x"])
    check(r is not None and r.error == -1021, "storage writes are not allowed by default (%r)" % r)
    r = peer.call(16, [1])
    check(r is not None and r.error == -1021, "a reset is not allowed by default (%r)" % r)
    r = peer.call(23)
    check(r is not None and r.error == -1021, "an update is not allowed by default (%r)" % r)
    r = peer.call(17)
    check(r is not None and r.results == [256, 0x59B49AC2, None, 0x7DFE], "method 17 gives the versions (%r)" % r)
    r = peer.call(8, [LANGUAGE, 1])
    check(r is not None and r.error is None, "with the code a value is set (%r)" % r)
    r = peer.call(12, [LANGUAGE])
    check(r is not None and r.results == [1], "and reads back (%r)" % r)
    peer.call(8, [LANGUAGE, 0])
    check(process.poll() is None, "the host keeps running after the refused indexes")


def section_events_begin(peer):
    """The first read of the events; returns the position after it and when
    it was read."""
    r = peer.call(18, [0])
    read_at = time.monotonic()
    check(r is not None and r.error is None and r.results[0] == 0 and bytes(r.results[1]).startswith(EVENT3),
          "method 18 at position 0 gives event 3 first (%r)" % r)
    return ((r.results[0] + len(r.results[1])) & 0xFFFF if r is not None and r.error is None else 0), read_at


def section_events_end(peer, position, read_at):
    # A read that leaves the buffer empty restarts the heartbeat counting:
    # wait for 500 periodic calls of 20 ms without reading, then read. The
    # calls are paced by the PC's clock (not the controller's ticks), and a
    # busy machine passes over some: each read that empties the buffer before
    # the heartbeat came waits longer for the next. The other sections run
    # meanwhile, as they read no events (the bytes the bus peer sent on port 0
    # are events too: an answer holds a piece of the buffer, so it is read on
    # at once until it is empty).
    stream = b""
    heartbeat = False
    waits = [11, 15, 20, 30]
    time.sleep(max(0.0, 10.5 - (time.monotonic() - read_at)))
    for _ in range(1000):
        r = peer.call(18, [position])
        if r is None or r.error is not None:
            break
        start, piece = r.results
        stream += piece
        position = (start + len(piece)) & 0xFFFF
        heartbeat = b"\x00\x04\x82\x07\x80\x00" in stream
        if piece:
            continue
        if heartbeat or not waits:
            break
        time.sleep(waits.pop(0))
    # Whole frames only (a stream cut short may end within one).
    events = [rpcpeer.cbor_decode(rpcpeer.cobs_decode(b))[0] for b in stream.split(b"\x00")[:-1] if b]
    check(heartbeat and [7, []] in events, "after event 3 the heartbeat comes by position (%r)" % events)
    r = peer.call(18, [position])
    check(r is not None and r.results == [position, b""], "acknowledged events are gone (%r)" % r)


def ended(process, lines, seen):
    """Waits until the host ends by itself (a restart); its status (None when it did not end) and
    all it printed."""
    try:
        status = process.wait(timeout=DEADLINE)
    except subprocess.TimeoutExpired:
        status = None
    return status, "".join(seen) + stop_host(process, lines, lambda p: None)


def get_language(host, data):
    """A new start's --get Language; (status, output)."""
    result = subprocess.run([host, "--data", data, "--get", "Language"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=DEADLINE)
    return result.returncode, result.stdout


def tool(*args):
    """Runs a peer of tools/ by its command line; (status, its standard output and then its standard
    error)."""
    status, out, err = tool_runs.main({"buspeer.py": buspeer, "rpcpeer.py": rpcpeer}[args[0]], args[1:])
    return status, out + err


def section_side_by_side(process, rpc_port):
    """The bus peer and the remote procedure peer on one host at once: each gets its answers."""
    bus_port = BUS_PORTS.get(process.pid)
    check(bus_port is not None, "the device bus listens beside the server")
    if bus_port is None:
        return
    results = {}

    def bus():
        results["bus"] = [tool("buspeer.py", "read", str(LANGUAGE), "--port", str(bus_port)) for _ in range(3)]

    def rpc():
        results["rpc"] = [tool("rpcpeer.py", "--port", str(rpc_port), "--timeout", str(DEADLINE), "get",
                               str(LANGUAGE), "--", "describe",
                               str(LANGUAGE)) for _ in range(3)]

    threads = [threading.Thread(target=bus), threading.Thread(target=rpc)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    bus_ok = all(status == 0 and re.search(r"id 0046 value 0000000[01]", out) for status, out in results["bus"])
    rpc_ok = all(status == 0 and out.splitlines()[0] in ("[0]", "[1]") for status, out in results["rpc"])
    check(bus_ok, "the bus peer reads Language on port 0 while the other peer works (%r)" % results["bus"])
    check(rpc_ok, "the remote procedure peer reads it on port 4 meanwhile (%r)" % results["rpc"])


def taken_on(port):
    """A peer the host took on (it answers it), or None when the host turned it away."""
    other = rpcpeer.Peer(port)
    try:
        if other.call(17, seconds=DEADLINE) is not None:
            return other
    except rpcpeer.Failure:
        pass
    other.close()
    return None


def section_full_line(process, lines, port):
    """The line takes eight peers at a time: one more is turned away, and its tool says so in its own
    words, the host once (not once per peer) until a place is free again; then a peer is taken on."""
    others = []
    try:
        # The test's peer and seven more. The tools' peers before have left, but the host notices
        # a peer's end only when it reads it: a place may be taken a moment longer.
        while len(others) < LINE_PEERS - 1:
            others.append(eventually(lambda: taken_on(port)))
        console_lines(process, lines)
        turned_away = [tool("rpcpeer.py", "--port", str(port), "get", str(LANGUAGE)) for _ in range(2)]
        said = [line for line in console_lines(process, lines) if "turned a peer away" in line]
        for status, out in turned_away:
            check(status == 1 and out.count("\n") == 1 and out.startswith(
                "Error: the host turned this peer away: serial port 4 has the 8 peers it takes at a time"),
                "a ninth peer is told that the line has the peers it takes (%r)" % out)
        check(len(said) == 1 and said[0].startswith("Serial port 4 turned a peer away: it takes 8 peers at a time"),
              "the host says once that it turned peers away (%r)" % said)
        # What the host says the peers are told is what they are told.
        check(len(said) == 1 and '"Serial port 4 takes no more peers: it takes 8 at a time."' in said[0]
              and "without a word" not in said[0], "the host's line quotes what each further peer is told (%r)" % said)
        others.pop().close()  # a place is free again
        # The host frees the place once it sees the peer's end.
        taken = eventually(lambda: tool("rpcpeer.py", "--port", str(port), "--timeout", str(DEADLINE), "get",
                                        str(LANGUAGE))[0] == 0)
        check(taken, "once a peer left, a peer is taken on again")
    finally:
        for other in others:
            if other is not None:
                other.close()


def section_names(port, values):
    """The tool takes a value's name where it takes its id, as the host does."""
    cases = [(["get", "Language"], 0, "[0]"), (["describe", "language"], 0, "[0, 0, 16, 1, [[0, 16]], 70,"),
             (["show", "Language", "1"], 0, "['English']"),
             (["get", "Languag"], 2, "Error: get: no value named Languag; did you mean Language?")]
    for words, expected, says in cases:
        status, out = tool("rpcpeer.py", "--port", str(port), "--timeout", str(DEADLINE), "--values", values, *words)
        check(status == expected and says in out, "rpcpeer.py %s: status %d, %r (%r)"
              % (" ".join(words), expected, says, out))


def section_codes(rpc_port):
    """The peer tool tells a code that opens no user level from one that does (method 5 answers []
    to both)."""
    cases = [("1111", 0, "[]"), ("4444", 0, "[]"), ("1234", 3, "Error: code 1234 opens no user level"),
             ("0", 3, "Error: code 0 opens no user level")]
    for code, status, text in cases:
        got, out = tool("rpcpeer.py", "--port", str(rpc_port), "--timeout", str(DEADLINE), "code", code)
        check(got == status and text in out, "rpcpeer.py code %s: status %d, %r (got %d: %r)"
              % (code, status, text, got, out))


def section_reset_keeps(host, data):
    """A peer sets a value and resets the controller a moment later: the host saves, ends with its
    restart status, and the value is there at the next start."""
    process, lines, port, opened, seen = start_host(host, data, "--rpc-allow", "values,reset",
                                                    "--operator-codes", CODES)
    if port is None:
        stop(process, lines)
        check(False, "the resetting host opened the server")
        return
    peer = rpcpeer.Peer(port)
    try:
        check(peer.call(5, [LEVEL3]).error is None and peer.call(8, [LANGUAGE, 1]).results == [],
              "the peer sets Language to English")
        # Method 16 has no reply.
        peer.send_payload(rpcpeer.cbor_encode([99, 16, [0]]))
    finally:
        peer.close()
    status, output = ended(process, lines, seen)
    check(status == 75 and "asked for a reset" in output and "GURU" not in output,
          "the reset saves and ends the host with status 75, no fatal report (status %r)" % status)
    _, got = get_language(host, data)
    check("Language = English" in got, "after the restart Language is English:\n" + got)


def start_allowing(host, data):
    return start_host(host, data, "--rpc-allow", "all", "--operator-codes", CODES)


def section_allowed(host, data, started):
    """A host that allows everything: the update image is copied and the
    restart after it ends the host with the restart status."""
    process, lines, port, opened, seen = started
    if port is None:
        stop(process, lines)
        check(False, "the second host opened the server")
        return
    check(opened.endswith("values, storage, uart, reset, update"), "the host allows everything: " + opened)
    peer = rpcpeer.Peer(port)
    try:
        peer.call(5, [LEVEL3])
        image = bytes((i * 7) & 0xFF for i in range(4096))
        ok = all(peer.call(15, [0, 0x8000 + at, image[at:at + 512]]).results == [] for at in range(0, 4096, 512))
        check(ok, "method 15 writes the update image into storage area 0")
        r = peer.call(22, [0x8000])
        check(r is not None and r.error is None, "method 22 sets the image's offset (%r)" % r)
        r = peer.call(23)
        check(r is not None and r.error is None, "method 23 is answered before the copy (%r)" % r)
    finally:
        peer.close()
    status, output = ended(process, lines, seen)
    check(status == 75, "the restart after the update ended the host with status 75 (%r)" % status)
    check("Remote update: 4096 bytes copied" in output and "asked for a reset" in output
          and "GURU" not in output, "the host told the copy and the restart, no fatal report")
    # The image was copied over the first copy of the settings in storage area 0; the save before
    # the restart wrote that copy again, so the next start finds both copies whole.
    code, got = get_language(host, data)
    check(code == 0 and "Language = " in got and "Storage" not in got, "the next start finds the settings whole:\n"
          + got)


def run_peer(host, work, ids, values):
    """The first host, with the sections one peer runs against it."""
    data = os.path.join(work, "data")
    os.makedirs(data)
    process, lines, port, opened, seen = start_host(host, data, "--operator-codes", CODES)
    if port is None or opened is None:
        stop(process, lines)
        check(False, "the host opened the server on a TCP port:\n" + "".join(seen))
        return
    check(opened.endswith("values, uart"), "the host names what a peer may change: " + opened)
    peer = rpcpeer.Peer(port)
    try:
        section_wire(port)
        section_malformed(peer)
        position, read_at = section_events_begin(peer)
        section_menu(peer, process, lines)
        section_values(peer, ids)
        section_device(peer, process)
        section_side_by_side(process, port)
        section_codes(port)
        section_names(port, values)
        section_full_line(process, lines, port)
        section_events_end(peer, position, read_at)
        check(process.poll() is None, "the host keeps running")
    finally:
        peer.close()
        stop(process, lines)


def run_update(host, work, ids, values):
    data = os.path.join(work, "allowing")
    os.makedirs(data)
    section_allowed(host, data, start_allowing(host, data))


def run_reset(host, work, ids, values):
    data = os.path.join(work, "resetting")
    os.makedirs(data)
    section_reset_keeps(host, data)


# Each a test of its own: a host and its data directory each.
SECTIONS = {"peer": run_peer, "update": run_update, "reset": run_reset}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--values", required=True)
    parser.add_argument("section", choices=sorted(SECTIONS))
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    SECTIONS[args.section](os.path.abspath(args.host), os.path.abspath(args.work), value_ids(args.values),
                           os.path.abspath(args.values))
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
