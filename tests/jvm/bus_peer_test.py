#!/usr/bin/env python3
"""The device bus over the Java host's serial ports, with the peer codec
(tools/buspeer.py) as an extension module, a room controller, a remote
sensor and a service tool: the host started as a user starts it with
--uart 0=0 --uart 1=0 (free TCP ports, which it prints), several peers on
one port at a time, and what each of them sees; the service tool's
values named by their names, and a monitor that hears nothing told why a
line may be quiet. Then hosts of the other
article numbers, whose controllers have other bus addresses, with the tool's
command line without --controller (run by its main in this interpreter,
tool_runs.py; the module it plays is a process of its own).

  bus_peer_test.py --host RUN_HOST --work DIR --values VALUE_LIST.TSV [--trace FILE] [session|articles]

The plain product's session and the other articles' hosts are two groups, a test each (side by
side); without a group both run.

VALUE_LIST.TSV is the build's listing of the value table (ids, names, types,
blocks), from which the checksum over a range of values is worked out with
zlib. The monitor's trace goes to FILE (default DIR/bus.trace).

Exit status 0 passes, 1 fails.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs

import buspeer  # noqa: E402
import tool_runs  # noqa: E402
from host_start_test import host_lines, start_reader  # noqa: E402

OWN = 0x3511          # the plain product's address
# The other article numbers and their controllers' bus addresses.
OTHER_ARTICLES = [("1", 0x3411), ("10386250", 0x3711), ("10387739", 0x1F11)]
TOOL_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "buspeer.py")
TOOL = 0x0010         # the service tool
OTHER_TOOL = 0x0020
DEADLINE = 60         # seconds for the host to start, and for each wait
BUILD_TIME = 0x59B49AC2

LANGUAGE, BEDIENERCODE, INBETRIEBNAHME = 70, 71, 86
MODUL1_AKTIVIERT, MODUL1_ONLINE, RC1_AKTIVIERT = 219, 222, 249
SENSOR_MODUL1_S1 = 1120             # Sensor_Modul1_S1_Wert_C
SENSOR_MODUL1_S1_STATUS = 1117
SENSOR_RC1, SENSOR_ZA, SENSOR_ZA_STATUS = 2173, 2474, 2471
BLOB = 19261                         # a weekly timer's day, 12 bytes

failures = []


def check(condition, what):
    print(("ok     " if condition else "FAILED ") + what, flush=True)
    if not condition:
        failures.append(what)


class Monitor:
    """A peer that only listens: every unit it hears, with the seconds since
    it connected."""

    def __init__(self, port):
        self.link = buspeer.Link(port)
        self.units = []
        self.start = time.monotonic()
        self.stopped = False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopped:
            for unit in self.link.units(0.2):
                self.units.append((time.monotonic() - self.start, unit))

    def close(self):
        self.stopped = True
        self.thread.join(timeout=5)
        self.link.close()

    def trace(self):
        return ["%7.3f %s" % (t, buspeer.describe(u)) for t, u in self.units]


class Device(threading.Thread):
    """A peer that answers what is addressed to it (module or room
    controller), as tools/buspeer.py's roles do."""

    def __init__(self, port, address, reply):
        super().__init__(daemon=True)
        self.link = buspeer.Link(port)
        self.address = address
        self.reply = reply
        self.answers = 0
        self.stopped = False

    def run(self):
        while not self.stopped:
            for unit in self.link.units(0.2):
                if unit.dst == self.address and buspeer.complete(unit):
                    reply = self.reply(unit)
                    if reply:
                        self.link.send(reply)
                        self.answers += 1

    def close(self):
        self.stopped = True
        self.join(timeout=5)
        self.link.close()


class Tool:
    """The service tool: one request, its answer or None."""

    def __init__(self, port, me=TOOL):
        self.link = buspeer.Link(port)
        self.me = me

    def ask(self, cmd, ident=0, value=0, seconds=5.0):
        packet = buspeer.packet20(OWN, self.me, cmd, ident, value & 0xFFFFFFFF)
        answer = buspeer.request(self.link, packet, self.me, seconds)
        return None if answer is None else (answer.cmd, answer.id, answer.value)

    def read(self, ident, sub=0):
        answer = self.ask(0x0300 | sub, ident)
        return None if answer is None else answer[2]

    def close(self):
        self.link.close()


def wait_for(what, condition, seconds=DEADLINE):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.2)
    return False


def value_table(path):
    """id -> (name, type, block) of the build's listing."""
    table = {}
    with open(path, encoding="utf-8") as f:
        next(f)
        for line in f:
            cells = line.rstrip("\n").split("\t")
            table[int(cells[0])] = (cells[1], cells[2], cells[3])
    return table


def expected_crc(tool, table, first, last):
    """The CRC-32 (zlib's) of the records of the block-1 values first..last
    with id, storage key and data, each read over the bus."""
    records = b""
    for ident in range(first, last + 1):
        if ident not in table or table[ident][2] != "1":
            continue
        name, kind, _ = table[ident]
        key = tool.ask(0x1000, ident)[2]
        records += ident.to_bytes(2, "little") + key.to_bytes(4, "little")
        if re.fullmatch(r"[iu](8|16|32)", kind):
            records += tool.read(ident).to_bytes(4, "little")
        elif kind.startswith("blob"):
            length = int(kind[4:])
            data = b"".join(tool.read(ident, sub).to_bytes(4, "little") for sub in range((length + 3) // 4))
            records += data[:length]
    return zlib.crc32(records)


def start_host(host, data, extra=()):
    process = subprocess.Popen([host, "--data", data, "--headless", "--ascii", "--uart", "0=0", "--uart", "1=0"]
                               + list(extra),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               cwd=data)
    lines = start_reader(process.stdout)
    ports = {}
    for line in host_lines(lines, DEADLINE):
        found = re.match(r"Serial port (\d): 127\.0\.0\.1:(\d+)", line)
        if found:
            ports[int(found.group(1))] = int(found.group(2))
        if len(ports) == 2:
            break
    return process, ports


def stop_host(process):
    process.terminate()
    try:
        process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()


def peer(port, *words):
    """(status, standard output, standard error) of tools/buspeer.py's command line."""
    return tool_runs.main(buspeer, list(words) + ["--port", str(port)])


def names(port, values):
    """The service tool takes a value's name where it takes its id, as the host does."""
    # (command line, status, what it prints). A tool of its own address: the answers to the test's
    # tool do not reach it.
    cases = [
        (["read", "Language"], 0, "<- 3511 cmd 0100 id 0046 value"),
        (["read", "language"], 0, "<- 3511 cmd 0100 id 0046 value"),
        (["key", "Language"], 0, "<- 3511 cmd 1001 id 0046 value"),
        (["crc", "Language", "InbetriebnahmeAbgeschlossen"], 0, "<- 3511 cmd 1705 id 010e value"),
        (["write", "Language", "99"], 3, "Error: write Language 99: refused: the controller keeps"),
        (["read", "Languag"], 2, "Error: read: no value named Languag; did you mean Language?"),
        (["session", "write", "Language", "English"], 2, "Error: session: 'English' is not a whole"
         " number"),
    ]
    for words, expected, says in cases:
        status, out, err = peer(port, *(words + ["--values", values, "--me", "0x0030"]))
        check(status == expected and says in out + err and ("Traceback" not in err),
              "buspeer.py %s: status %d, %r (%r)" % (" ".join(words), expected, says, (out + err).strip()))


def other_articles(host, work):
    """The tool finds the controller of every article without --controller; on article 1 it writes,
    plays a module that answers the controller, and says where the controller is when a request
    is left without an answer."""
    hosts = {}
    try:
        # The hosts start side by side; each but article 1's stops once it answered.
        def start(article):
            data = os.path.join(work, "article" + article)
            os.makedirs(data)
            hosts[article] = start_host(host, data, ["--article", article])

        with concurrent.futures.ThreadPoolExecutor(max_workers=len(OTHER_ARTICLES)) as pool:
            list(pool.map(start, [article for article, _ in OTHER_ARTICLES]))
        for article, address in OTHER_ARTICLES:
            process, ports = hosts[article]
            if len(ports) < 2:
                check(False, "the host of article %s named its serial ports' TCP ports" % article)
                continue
            status, out, err = peer(ports[0], "read", "0")
            check(status == 0 and "<- %04x cmd 0100 id 0000 value 59b49ac2" % address in out,
                  "article %s: read without --controller is answered from 0x%04X (%s)"
                  % (article, address, (out + err).strip()))
            if article != "1":
                stop_host(process)

        _, ports = hosts["1"]
        if len(ports) < 2:
            return
        status, out, err = peer(ports[0], "write", str(MODUL1_AKTIVIERT), "1")
        check(status == 0 and "<- 3411 cmd 0100 id 00db value 00000001" in out,
              "article 1: module 1 activated by a write without --controller (%s)" % (out + err).strip())
        status, out, err = peer(ports[0], "request", "0x0600")
        check(status == 0, "and the commands' hold on the cycles ended (%s)" % (out + err).strip())
        monitor = Monitor(ports[0])
        module = subprocess.Popen([sys.executable, TOOL_SCRIPT, "module", "1", "--port", str(ports[0]),
                                   "--seconds", str(DEADLINE)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            check(wait_for("module", lambda: any(u.src == 0x6651 and u.dst == 0x3411 and u.cmd == 0x0100
                                                 for _, u in monitor.units)),
                  "the module played without --controller answers the controller's polls to 0x3411")
        finally:
            module.terminate()
            module.wait(timeout=60)
            monitor.close()
        check(wait_for("online", lambda: peer(ports[0], "read", str(MODUL1_ONLINE))[1].endswith("(1)\n")),
              "and the controller counts module 1 as online")

        # A request left without an answer: which address it went to and where the controller is.
        cases = [
            (ports[0], ["read", "0", "--controller", "0x3511"], "no answer from bus address 0x3511",
             "the controller on this line has the address 0x3411 (give --controller 0x3411"),
            (ports[0], ["read", "0xfff0"], "the controller (bus address 0x3411) answers, but not a read of id 65520",
             "no read or write of an id that no value has"),
            (ports[1], ["read", "0"], "no controller answered", "serves the service tool on serial port 0"),
        ]
        # Each waits out its time (the controller answers what it answers within it: 5 s is ample),
        # side by side, each a tool of its own address, as the answers to one address reach every
        # peer of that address.
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
            outcomes = list(pool.map(lambda n: peer(cases[n][0], *(cases[n][1] + ["--seconds", "5", "--me",
                                                                                "0x%04x" % (0x0021 + n)])),
                                     range(len(cases))))
        for (port, words, first, second), (status, out, err) in zip(cases, outcomes):
            check(status == 1 and out == "" and err.startswith("Error: ") and err.count("\n") == 1
                  and first in err and second in err, "%s: %s" % (" ".join(words), err.strip()))
    finally:
        for process, _ in hosts.values():
            stop_host(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--values", required=True)
    parser.add_argument("--trace")
    parser.add_argument("group", nargs="?", choices=["session", "articles"])
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    if args.group != "articles":
        session(args)
    if args.group != "session":
        os.makedirs(args.work, exist_ok=True)
        other_articles(os.path.abspath(args.host), args.work)
    if failures:
        print("%d failed" % len(failures))
        return 1
    return 0


def session(args):
    """The plain product's host with several peers on its serial ports."""
    data = os.path.join(args.work, "data")
    os.makedirs(data)
    table = value_table(args.values)

    process, ports = start_host(os.path.abspath(args.host), data)
    if len(ports) < 2:
        process.kill()
        check(False, "the host named its two serial ports' TCP ports")
        return
    monitor = Monitor(ports[0])
    tool = Tool(ports[0])
    other = Tool(ports[0], OTHER_TOOL)
    devices = []
    try:
        # Three peers and a monitor share serial port 0.
        check(wait_for("cycles", lambda: any(u.cmd == 0x0500 for _, u in monitor.units)),
              "the monitor hears the end of an outputs-only cycle")

        # The command table.
        check(tool.ask(0x0300) == (0x0100, 0, BUILD_TIME), "id 0 reads the build time")
        check(tool.ask(0x0301) == (0x0101, 0, 0), "id 0 with a sub-index reads 0")
        check(tool.ask(0x0300, 0xFFF0, seconds=1.5) is None, "an unknown id gets no answer")
        # Forty requests in one write, far beyond the port's receive buffer: a line brings them at
        # its pace, so each is answered.
        burst = b"".join(buspeer.packet20(OWN, TOOL, 0x0300, LANGUAGE if n % 2 else 0, 0) for n in range(40))
        tool.link.send(burst)
        answered = []
        for unit in tool.link.units(DEADLINE):
            if unit.version == 0x20 and unit.dst == TOOL:
                answered.append(unit.id)
                if len(answered) == 40:
                    break
        check(answered == [LANGUAGE if n % 2 else 0 for n in range(40)],
              "a burst of 40 requests (%d bytes) is answered whole and in order (%d answers)"
              % (len(burst), len(answered)))
        key = tool.ask(0x1000, LANGUAGE)
        check(key is not None and key[0] == 0x1001, "the storage key of Language")
        check(tool.ask(0x1100, 0, key[2]) == (0x1101, LANGUAGE, key[2]), "and the id of that key")
        check(tool.ask(0x0201, BLOB, 0x44332211) == (0x0101, BLOB, 0x44332211), "a blob written at offset 4")
        check(tool.read(BLOB, 1) == 0x44332211 and tool.read(BLOB, 3) == 0, "read back; nothing past its end")
        check(tool.ask(0x0200, LANGUAGE, 200) == (0x0100, LANGUAGE, 0), "a write out of range is refused")
        check(tool.read(BEDIENERCODE) == 0, "the operator code reads 0")
        names(ports[0], args.values)

        crc = tool.ask(0x1704, 0x010E, 110 << 16 | 60)
        check(crc is not None and crc[2] == expected_crc(tool, table, 60, 110),
              "the checksum of values 60..110 is zlib's CRC-32 of their records")

        # The session: opened by the tool, refused to another address.
        check(tool.ask(0x1400, 0, 30) == (0x1401, 0, 0), "a session opened")
        check(other.ask(0x1500, LANGUAGE, 2) == (0x1600, LANGUAGE, (-1012) & 0xFFFFFFFF),
              "another address cannot write in it")
        check(tool.ask(0x1500, LANGUAGE, 1) == (0x1600, LANGUAGE, 0), "the owner writes in it")
        check(tool.ask(0x1402) == (0x1403, 0, 0), "and ends it")
        check(tool.read(LANGUAGE) == 1 and tool.read(INBETRIEBNAHME) == 1,
              "the value is written and commissioning is complete")
        check(tool.ask(0x1402) == (0x1403, 0, (-1016) & 0xFFFFFFFF), "no session any more")

        # A module and a room controller: activated, then polled by every cycle
        # (reads would hold the cycles back, so the test only listens).
        module = Device(ports[0], 0x6651, lambda unit: buspeer.module_answer(
            1, OWN, [1100000, 1200000, 0xFFFFFFFF, 0, 0, 0]) if unit.cmd == 0x0200 else None)
        room = Device(ports[0], 0x2161, lambda unit: buspeer.room_answer(
            1, bytes.fromhex("340888136c0703" "00000000000007")) if unit.cmd == 4 else None)
        devices = [module, room]
        for device in devices:
            device.start()
        check(tool.ask(0x0200, MODUL1_AKTIVIERT, 1) == (0x0100, MODUL1_AKTIVIERT, 1), "module 1 activated")
        check(tool.ask(0x0200, RC1_AKTIVIERT, 1) == (0x0100, RC1_AKTIVIERT, 1), "room controller 1 activated")
        tool.link.send(buspeer.packet20(OWN, TOOL, 0x0600, 0, 0))  # lifts the commands' hold on the cycles
        check(wait_for("answers", lambda: module.answers > 0 and room.answers > 0),
              "the module and the room controller were polled and answered")

        # The remote sensor on serial port 1.
        remote = buspeer.Link(ports[1])
        remote.send(buspeer.remote_temperature(256))
        check(wait_for("remote", lambda: tool.read(SENSOR_ZA) == 256 and tool.read(SENSOR_ZA_STATUS) == 7),
              "the remote temperature 25.6 degC with status 7")
        remote.close()
        # Nothing is sent on the second line now: the monitor says why it may hear nothing.
        status, out, err = peer(ports[1], "monitor", "--seconds", "1")
        check(status == 0 and out == "" and err.count("\n") == 1 and not err.startswith("Error:")
              and "no packet on the serial port on 127.0.0.1:%d in 1 s" % ports[1] in err
              and "holds them back for 10 s after a parameter command" in err,
              "a monitor that hears nothing says so, and that the controller holds its cycles back after a"
              " parameter command (%r)" % (out + err))

        check(wait_for("online", lambda: tool.read(MODUL1_ONLINE) == 1), "module 1 counts as online")
        check(wait_for("inputs", lambda: tool.read(SENSOR_MODUL1_S1_STATUS) == 7),
              "its first input reads as a temperature (%s)" % tool.read(SENSOR_MODUL1_S1))
        check(wait_for("room", lambda: tool.read(SENSOR_RC1) == 210), "the room controller's 21.0 degC")
        heard = {(u.src, u.dst, u.cmd) for _, u in monitor.units if u.index < 0 or u.version == 0x20}
        check({(OWN, 0x6651, 0x0200), (0x6651, OWN, 0x0100), (OWN, 0x2161, 4), (0x2161, 0x0010, 5),
               (TOOL, OWN, 0x0300), (OWN, TOOL, 0x0100), (OWN, 0x0000, 0x0500)} <= heard,
              "the monitor heard the polls, the peers' answers and requests, and the end of a cycle")
    finally:
        for device in devices:
            device.close()
        tool.close()
        other.close()
        monitor.close()
        stop_host(process)
    trace = args.trace or os.path.join(args.work, "bus.trace")
    with open(trace, "w", encoding="ascii") as f:
        f.write("\n".join(monitor.trace()) + "\n")
    print("The monitor's trace: " + trace)


if __name__ == "__main__":
    sys.exit(main())
