"""The peer codec against its golden vectors, and random packets of every
version and both check modes between the peer and the controller's own codec
(bus_codec_tool, named by BUS_CODEC_TOOL); the peer's roles against a
stand-in for the host's serial-port bridge."""

import concurrent.futures
import io
import os
import random
import re
import socket
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))  # tool_runs

import buspeer  # noqa: E402
import tool_runs  # noqa: E402

READ_REQUEST = bytes.fromhex("aa 11 34 10 00 20 00 03 00 00 00 00 00 00 00 07")


class GoldenVectors(unittest.TestCase):
    def test_checks(self):
        self.assertEqual(buspeer.crc7(b"123456789"), 0x75)
        self.assertEqual(buspeer.sum7(b""), 0x7F)
        self.assertEqual(buspeer.sum7(bytes([1, 2])), 0x7C)

    def test_read_request(self):
        self.assertEqual(buspeer.packet20(0x3411, 0x0010, 0x0300, 0, 0), READ_REQUEST)
        (unit,) = buspeer.decode(READ_REQUEST)
        self.assertEqual((unit.version, unit.dst, unit.src, unit.cmd, unit.id, unit.value),
                         (0x20, 0x3411, 0x0010, 0x0300, 0, 0))

    def test_refuses_what_the_line_cannot_carry(self):
        for build in (lambda: buspeer.packet20(0x80, 0x10, 3, 0, 0),
                      lambda: buspeer.packet20(0x10, 0x10, 0x0380, 0, 0),
                      lambda: buspeer.header30(0x10, 0x10, 1, 4),
                      lambda: buspeer.header30(0x10, 0x10, 32, 0),
                      lambda: buspeer.packet20(0x10, 0x10, 3, 0, 1 << 32),
                      lambda: buspeer.packet20(0x10, 0x10, 3, 0, 0, mode=2)):
            with self.assertRaises(ValueError):
                build()

    def test_damage_and_resynchronisation(self):
        packet = buspeer.packet10(0x0010, 0x6651, 0x0100, bytes(range(0x7E, 0x86)))
        for position in range(1, len(packet)):
            damaged = bytearray(packet)
            damaged[position] ^= 0x01
            units = buspeer.decode(bytes(damaged) + packet)
            # Units before the damaged one, then the whole packet again.
            before = 0 if position < 10 else 1 + (position - 10) // 6
            self.assertEqual(len(units), before + 3, position)
            self.assertEqual(units[before:], buspeer.decode(packet))

    def test_command_line(self):
        out = io.StringIO()
        old, sys.stdout = sys.stdout, out
        try:
            self.assertEqual(buspeer.main(["encode", "20", "--dst", "0x3411", "--src", "0x10", "--cmd", "0x300"]), 0)
            self.assertEqual(buspeer.main(["decode", READ_REQUEST.hex()]), 0)
        finally:
            sys.stdout = old
        lines = out.getvalue().splitlines()
        self.assertEqual(lines[0], READ_REQUEST.hex(" "))
        self.assertEqual(lines[1], "20/0 3411 <- 0010 cmd 0300 id 0000 value 00000000 (0)")


def random_address(rng):
    return rng.randrange(0x80) | rng.randrange(0x80) << 8


@unittest.skipUnless(os.environ.get("BUS_CODEC_TOOL"), "BUS_CODEC_TOOL names the controller's codec tool")
class RoundTrip(unittest.TestCase):
    """Both directions for random packets; the bytes of both sides must be
    the same, too."""

    @classmethod
    def setUpClass(cls):
        cls.tool = subprocess.Popen([os.environ["BUS_CODEC_TOOL"]], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True)

    @classmethod
    def tearDownClass(cls):
        cls.tool.stdin.close()
        cls.tool.wait(timeout=10)

    def ask(self, line):
        self.tool.stdin.write(line + "\n")
        self.tool.stdin.flush()
        lines = []
        while True:
            answer = self.tool.stdout.readline()
            self.assertTrue(answer, "the codec tool ended")
            answer = answer.rstrip("\n")
            if answer == "end":
                return lines
            lines.append(answer)

    @staticmethod
    def expected_calls(units):
        """The tool's text for each callback (see bus_link_spy)."""
        calls = []
        for u in units:
            if u.version == 0x20:
                calls.append("20 %04x %04x %x %04x %08x" % (u.dst, u.src, u.cmd, u.id, u.value))
            else:
                calls.append("%02x %04x %04x %x %d %d %s" % (u.version, u.dst, u.src, u.cmd, u.count, u.index,
                                                             "-" if u.data is None else u.data.hex()))
        return calls

    def test_random_packets(self):
        rng = random.Random(20261212)
        for _ in range(400):
            mode = rng.randrange(2)
            dst, src = random_address(rng), random_address(rng)
            version = rng.choice((0x10, 0x20, 0x30))
            if version == 0x20:
                cmd, ident, value = random_address(rng), rng.randrange(1 << 16), rng.randrange(1 << 32)
                wire = buspeer.packet20(dst, src, cmd, ident, value, mode)
                ours = self.ask("p20 %x %x %x %x %x %x" % (mode, dst, src, cmd, ident, value))
            else:
                width = 4 if version == 0x10 else 7
                frames = rng.randrange(6 if version == 0x10 else 4)
                cmd = random_address(rng) if version == 0x10 else rng.randrange(32)
                data = bytes(rng.randrange(256) for _ in range(width * frames))
                build = buspeer.packet10 if version == 0x10 else buspeer.packet30
                wire = build(dst, src, cmd, data, mode)
                tag = "%x" % (version >> 4)
                ours = self.ask("h%s0 %x %x %x %x %x" % (tag, mode, dst, src, cmd, frames))
                for i in range(frames):
                    ours += self.ask("f%s0 %x %s" % (tag, mode, data[i * width:(i + 1) * width].hex()))
            # Our transmitters send exactly the peer's bytes.
            self.assertEqual(bytes.fromhex("".join(ours)), wire)
            # Our receiver reads the peer's packet as the peer reads it.
            units = buspeer.decode(wire)
            self.assertEqual(self.ask("rx " + wire.hex()), self.expected_calls(units))

    def test_port_layer_records(self):
        """The port layer queues the peer's bytes (7-bit sum) and reads the
        peer's packets into records."""
        rng = random.Random(77)
        for _ in range(200):
            dst, src = random_address(rng), random_address(rng)
            version = rng.choice((0x10, 0x20, 0x30))
            if version == 0x20:
                cmd, ident, value = random_address(rng), rng.randrange(1 << 16), rng.randrange(1 << 32)
                wire = buspeer.packet20(dst, src, cmd, ident, value)
                queued = self.ask("q20 %x %x %x %x %x" % (dst, src, cmd, ident, value))
                record = "20 %04x %04x %04x %04x %s" % (dst, src, cmd, ident, value.to_bytes(4, "little").hex())
            else:
                width = 4 if version == 0x10 else 7
                frames = rng.randrange(1, 6 if version == 0x10 else 4)
                cmd = random_address(rng) if version == 0x10 else rng.randrange(32)
                # A short last frame is padded with 0 on both sides.
                data = bytes(rng.randrange(256) for _ in range(width * frames - rng.randrange(width)))
                build = buspeer.packet10 if version == 0x10 else buspeer.packet30
                wire = build(dst, src, cmd, data, count=frames)
                padded = data + bytes(width * frames - len(data))
                queued = self.ask("q%x0 %x %x %x %x %s" % (version >> 4, dst, src, cmd, frames, data.hex()))
                command, extra = (cmd, frames) if version == 0x10 else (cmd | frames << 8, 0)
                record = "%02x %04x %04x %04x %04x %s" % (version, dst, src, command, extra, padded.hex())
            self.assertEqual(queued, [wire.hex()])
            self.assertEqual(self.ask("prx " + wire.hex()), [record])


TRACES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")


def read_trace(name):
    """A golden trace of the controller's schedule, read by the peer codec:
    one line per unit with the milliseconds of the flush that completed it."""
    receiver = buspeer.Receiver()
    lines = []
    with open(os.path.join(TRACES, name + ".trace"), encoding="ascii") as f:
        for line in f:
            when, data = line.split()
            lines += ["%5s %s" % (when, buspeer.describe(u)) for u in receiver.feed(bytes.fromhex(data))]
    return lines


class GoldenTraces(unittest.TestCase):
    """The transmit cycles of bus_schedule_test's fixture (cycle_*.trace) as
    the peer reads them (cycle_*.peer). python3 test_buspeer.py write-traces
    writes the .peer files anew from the .trace files."""

    def check(self, name):
        with open(os.path.join(TRACES, name + ".peer"), encoding="ascii") as f:
            self.assertEqual(read_trace(name), f.read().splitlines())

    def test_full_cycle(self):
        self.check("cycle_full")
        with open(os.path.join(TRACES, "cycle_full.trace"), encoding="ascii") as f:
            units = buspeer.decode(b"".join(bytes.fromhex(line.split()[1]) for line in f))
        # Every byte the controller sent belongs to a unit that passed its check.
        headers = [u for u in units if u.index < 0]
        self.assertEqual(len(units), len(headers) + sum(u.count for u in headers))
        self.assertTrue(all(u.mode == 0 for u in units))

    def test_outputs_only_cycle(self):
        self.check("cycle_outputs")
        self.assertFalse([line for line in read_trace("cycle_outputs") if " 0010 <- " in line or " 0015 <- " in line])


class FakeBridge:
    """Stands in for the host's serial-port bridge: one TCP peer on a
    loopback port; records what the peer sends and plays bytes to it, and
    answers each unit it receives with what `respond` makes of it."""

    def __init__(self, respond=None, close_after=None):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.received = bytearray()
        self.to_send = []
        self.respond = respond
        # Once this many bytes came, the line is closed: a role that listens ends then, not when its
        # time is up.
        self.close_after = close_after
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        self.server.settimeout(5)
        conn, _ = self.server.accept()
        receiver = buspeer.Receiver()
        with conn:
            for chunk in self.to_send:
                conn.sendall(chunk)
            # Until the peer closes the line; a peer waits out its time before it does.
            conn.settimeout(30)
            try:
                while True:
                    data = conn.recv(4096)
                    if not data:
                        break
                    self.received += data
                    for unit in receiver.feed(data) if self.respond else ():
                        conn.sendall(self.respond(unit) or b"")
                    if self.close_after is not None and len(self.received) >= self.close_after:
                        break
            except (socket.timeout, ConnectionError):
                # A peer that ends may reset the line instead of closing it (it had bytes unread).
                pass
        self.server.close()

    def wait(self):
        """Waits until the peer's bytes are read to the line's end, however late this thread runs
        (the bound only ends a hang)."""
        self.thread.join(timeout=60)


def controller_at(address, answer=lambda unit: (0x0100, unit.id, 0)):
    """What a controller at the bus address answers: its command set to 0x1300, and to any other
    request what `answer` makes of it ((command, id, value), or None for no answer)."""
    def respond(unit):
        if unit.version != 0x20 or unit.dst != address:
            return None
        given = (0x1301, 0, 174) if unit.cmd == 0x1300 else answer(unit)
        return None if given is None else buspeer.packet20(unit.src, address, *given)
    return respond


# What the service tool sends first when no --controller is given: a command-set request to each
# address a controller can have.
PROBES = b"".join(buspeer.packet20(a, 0x0010, 0x1300, 0, 0) for a in (0x3511, 0x3711, 0x1F11, 0x3411))


class PeerRoles(unittest.TestCase):
    def run_peer(self, bridge, args, errors=None, seconds="0.3"):
        """The peer for --seconds: a role listens that long; a request waits at most that long for
        an answer, so where one comes the time is generous, as a busy machine may be slow to
        answer."""
        out = io.StringIO()
        err = io.StringIO() if errors is None else errors
        old, sys.stdout = sys.stdout, out
        old_err, sys.stderr = sys.stderr, err
        try:
            result = buspeer.main(args + ["--port", str(bridge.port), "--seconds", seconds])
        finally:
            sys.stdout = old
            sys.stderr = old_err
        bridge.wait()
        return result, out.getvalue()

    def test_module_answers_packets_to_its_address(self):
        # Without --controller the module answers the address that polled it.
        cases = [(["--controller", "0x3411"], 0x3411, 0x3411), ([], 0x1F11, 0x1F11), ([], 0x3411, 0x3411),
                 (["--controller", "0x3411"], 0x1F11, 0x3411)]
        for extra, poller, answered in cases:
            expected = buspeer.module_answer(2, answered, [1000, 0x80000001])
            # The role listens until the line closes once it answered (its time only bounds a hang).
            bridge = FakeBridge(close_after=len(expected))
            poll = buspeer.packet10(0x6652, poller, 0x0100, b"\x01\x00\x00\x00")
            other = buspeer.packet10(0x6653, poller, 0x0100, b"")
            bridge.to_send = [other[:5], other[5:] + poll]
            result, text = self.run_peer(bridge, ["module", "2", "--inputs", "1000,0x80000001"] + extra, seconds="30")
            self.assertEqual(result, 0)
            self.assertEqual(bytes(bridge.received), expected, extra)
            units = buspeer.decode(bytes(bridge.received))
            self.assertEqual([u.data for u in units[1:]], [(1000).to_bytes(4, "little"), bytes([1, 0, 0, 0x80])])
            self.assertIn("6652 <- %04x" % poller, text)

    def test_a_command_the_controller_does_not_answer_is_told_as_sent(self):
        for command in ("0x0600", "0x0700", "0x0800"):
            bridge = FakeBridge(controller_at(0x3511))
            result, text = self.run_peer(bridge, ["request", command], seconds="30")
            self.assertEqual(result, 0, command)
            self.assertEqual(bytes(bridge.received), PROBES + buspeer.packet20(0x3511, 0x0010, int(command, 16), 0, 0))
            self.assertEqual(text, "sent command %04x (the controller answers none)\n" % int(command, 16))

    def test_room_controller_answers_its_poll(self):
        frames = bytes(range(14))
        expected = buspeer.packet30(0x0010, 0x2163, 5, frames)
        bridge = FakeBridge(close_after=len(expected))
        bridge.to_send = [buspeer.header30(0x2163, 0x3411, 4, 0)]
        result, _ = self.run_peer(bridge, ["room", "3", "--frames", frames.hex()], seconds="30")
        self.assertEqual(result, 0)
        self.assertEqual(bytes(bridge.received), expected)

    def test_service_tool_reads_a_value(self):
        bridge = FakeBridge()
        bridge.to_send = [buspeer.packet20(0x0010, 0x3411, 0x0100, 0x1234, 0x59B49AC2)]
        # The request ends with its answer (its time only bounds a hang).
        result, text = self.run_peer(bridge, ["read", "0x1234", "--controller", "0x3411"], seconds="30")
        self.assertEqual(result, 0)
        self.assertEqual(bytes(bridge.received), buspeer.packet20(0x3411, 0x0010, 0x0300, 0x1234, 0))
        self.assertEqual(text.strip(), "20/0 0010 <- 3411 cmd 0100 id 1234 value 59b49ac2 (1505008322)")

    def test_service_tool_commands(self):
        """What each command sends; a negative answer prints as a result code, except where it
        tells a refusal: a write answered with another value than the one written (the value the
        controller keeps), a session step with a result other than 0."""
        answer = 0xFFFFFC10
        cases = [
            (["key", "70"], 0x1000, 70, 0, answer, 0),
            (["id", "766317539"], 0x1100, 0, 766317539, answer, 0),
            (["crc", "60", "110", "--flags", "0x10e"], 0x1704, 0x10E, 110 << 16 | 60, answer, 0),
            (["session", "open", "60"], 0x1400, 0, 60, answer, 0),
            (["session", "write", "70", "3", "--sub", "1"], 0x1501, 70, 3, 0, 0),
            (["session", "write", "70", "3"], 0x1500, 70, 3, answer, 3),
            (["session", "close"], 0x1402, 0, 0, answer, 3),
            (["request", "0x1700", "--id", "5", "--value", "-1"], 0x1700, 5, 0xFFFFFFFF, answer, 0),
            (["write", "0x1234", "-2"], 0x0200, 0x1234, 0xFFFFFFFE, 0xFFFFFFFE, 0),
            (["write", "0x1234", "-2"], 0x0200, 0x1234, 0xFFFFFFFE, answer, 3),
        ]
        for args, cmd, ident, value, answered, status in cases:
            bridge = FakeBridge(controller_at(0x3511, lambda unit: (0x1603, unit.id, answered)))
            err = io.StringIO()
            result, text = self.run_peer(bridge, args, err, seconds="30")
            self.assertEqual(result, status, args)
            self.assertEqual(bytes(bridge.received), PROBES + buspeer.packet20(0x3511, 0x0010, cmd, ident, value), args)
            if status == 0:
                self.assertTrue(text.strip().endswith("value %08x (%d)" % (answered, buspeer.signed32(answered))),
                                text)
            else:
                self.assertEqual(text, "", args)
                self.assertTrue(err.getvalue().startswith("Error: %s " % args[0]) and "refused" in err.getvalue()
                                and err.getvalue().count("\n") == 1, err.getvalue())

    def test_service_tool_finds_the_controller_or_says_where_it_is(self):
        """The controller's address depends on its article number; the tool asks for it, and a request
        left without an answer says which address it went to and what answers where."""
        def answer(unit):
            # No answer to an id no value has, nor to a command the controller does not know.
            return None if unit.id == 0xFFF0 or unit.cmd == 0x1234 else (0x0100, unit.id, 7)

        cases = [
            (0x3411, ["read", "70"], 0, PROBES + buspeer.packet20(0x3411, 0x0010, 0x0300, 70, 0),
             "20/0 0010 <- 3411 cmd 0100 id 0046 value 00000007 (7)"),
            (0x1F11, ["request", "0x0600"], 0, PROBES + buspeer.packet20(0x1F11, 0x0010, 0x0600, 0, 0),
             "sent command 0600"),
            (0x3711, ["read", "70", "--controller", "0x3711"], 0, buspeer.packet20(0x3711, 0x0010, 0x0300, 70, 0),
             "<- 3711 cmd 0100 id 0046"),
            (0x3411, ["read", "70", "--controller", "0x3511"], 1, None,
             "Error: no answer from bus address 0x3511 within 2 s: the controller on this line has the address"
             " 0x3411 (give --controller 0x3411, or leave --controller out and the tool finds it)"),
            (None, ["write", "70", "1"], 1, PROBES,
             "Error: no controller answered within 2 s at any of the addresses a controller has (0x3511, 0x3711,"
             " 0x1F11, 0x3411): the controller serves the service tool on serial port 0 (the host's --uart 0=PORT)"),
            (0x3411, ["read", "0xfff0"], 1, None,
             "Error: the controller (bus address 0x3411) answers, but not a read of id 65520 within 2 s: it answers"
             " no read or write of an id that no value has"),
            (0x3411, ["request", "0x1234"], 1, None,
             "Error: the controller (bus address 0x3411) answers, but not command 0x1234 within 2 s"),
        ]
        def run(case):
            # The tool's command line in a thread of its own, so that the cases run beside each other:
            # each waits out the time once where an answer does not come.
            address, args = case[0], case[1]
            bridge = FakeBridge(controller_at(address, answer) if address else None)
            status, out, err = tool_runs.main(buspeer, args + ["--port", str(bridge.port), "--seconds", "2"])
            bridge.wait()
            return status, out, err, bytes(bridge.received)

        with concurrent.futures.ThreadPoolExecutor(max_workers=len(cases)) as pool:
            outcomes = list(pool.map(run, cases))
        for (address, args, status, sent, says), (result, text, err, received) in zip(cases, outcomes):
            self.assertEqual(result, status, (args, err))
            if sent is not None:
                self.assertEqual(received, sent, args)
            self.assertIn(says, text if status == 0 else err, args)
            self.assertEqual(err.count("\n"), 0 if status == 0 else 1, err)

    def test_remote_sensor_sends_its_block_list(self):
        # A block of kind 1 counts only from 0x111D, so that is its default.
        cases = [([], 0x0042, 21), (["--kind", "1"], 0x111D, 1), (["--kind", "1", "--source", "0x42"], 0x0042, 1),
                 (["--source", "0x111d"], 0x111D, 21)]
        for extra, source, kind in cases:
            bridge = FakeBridge()
            result, text = self.run_peer(bridge, ["remote", "-0.5", "--every", "10"] + extra)
            self.assertEqual(result, 0)
            units = buspeer.decode(bytes(bridge.received))
            self.assertEqual([(u.dst, u.src, u.cmd, u.index, u.data) for u in units],
                             [(0x0015, source, 0x0100, -1, None), (0x0015, source, 0x0100, 0, bytes([1, kind, 0, 0])),
                              (0x0015, source, 0x0100, 1, bytes([0xFB, 0xFF, 0, 0]))], extra)
            self.assertEqual(text.strip(), "sent -0.5 degC")

    def test_unreachable_port(self):
        with socket.create_server(("127.0.0.1", 0)) as probe:
            port = probe.getsockname()[1]
        err = io.StringIO()
        old, sys.stderr = sys.stderr, err
        try:
            self.assertEqual(buspeer.main(["monitor", "--port", str(port), "--seconds", "0.1"]), 1)
        finally:
            sys.stderr = old
        self.assertIn("cannot reach", err.getvalue())


if __name__ == "__main__":
    if sys.argv[1:] == ["write-traces"]:
        for trace in ("cycle_full", "cycle_outputs"):
            with open(os.path.join(TRACES, trace + ".peer"), "w", encoding="ascii") as f:
                f.write("\n".join(read_trace(trace)) + "\n")
    else:
        unittest.main()


def run_main(tool, args):
    """The tool's main in this process: (status, standard output, standard error)."""
    out, err = io.StringIO(), io.StringIO()
    old = sys.stdout, sys.stderr
    sys.stdout, sys.stderr = out, err
    try:
        status = tool.main(args)
    finally:
        sys.stdout, sys.stderr = old
    return status, out.getvalue(), err.getvalue()


class ClosedLine:
    """serialport.connect giving a socket whose other end the host closed already: the next send
    fails at once (no timing)."""

    def __enter__(self):
        import serialport
        self.module = serialport
        self.connect = serialport.connect

        def connect(port, host="127.0.0.1", timeout=5.0):
            ours, theirs = socket.socketpair()
            theirs.close()
            return ours
        serialport.connect = connect
        return self

    def __exit__(self, *exc):
        self.module.connect = self.connect


class WhatTheToolSays(unittest.TestCase):
    """Bytes that make no unit, a reader that went away and a line the host ended: one Error: line
    and the status of the help, or a quiet end; never a trace."""

    def test_decode_tells_what_it_drops(self):
        whole = READ_REQUEST.hex()
        damaged = whole[:-2] + "06"
        cases = (
            ([whole], 0, "20/0 3411 <- 0010 cmd 0300", ""),
            ([damaged], 2, "", "Error: decode: 1 unit dropped"),
            ([whole + " " + damaged + " " + damaged], 2, "20/0 3411 <- 0010 cmd 0300", "Error: decode: 2 units dropped"),
            ([whole[:20]], 2, "", "Error: decode: the last unit is cut short"),
        )
        for args, status, says, error in cases:
            got, out, err = run_main(buspeer, ["decode"] + args)
            self.assertEqual((got, error in err, says in out, err.count("\n")), (status, True, True, 1 if error else 0),
                             (args, out, err))

    def test_the_help_examples_of_decode_decode(self):
        examples = [line.split("decode", 1)[1].strip().strip('"') for line in buspeer.__doc__.splitlines()
                    if line.strip().startswith("buspeer.py decode")]
        self.assertTrue(examples)
        for example in examples:
            got, out, err = run_main(buspeer, ["decode", example])
            self.assertEqual((got, err), (0, ""), example)
            self.assertTrue(out.strip(), example)

    def test_a_reader_that_went_away_ends_the_tool_quietly(self):
        # More lines than a pipe holds, to a reader that closed it before the first.
        packets = " ".join([READ_REQUEST.hex()] * 3000)
        tool = os.path.join(os.path.dirname(os.path.abspath(buspeer.__file__)), "buspeer.py")
        process = subprocess.Popen([sys.executable, tool, "decode", packets], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        process.stdout.close()
        err = process.stderr.read().decode()
        process.stderr.close()
        self.assertEqual((process.wait(), err), (0, ""))

    def test_a_quiet_line_is_told_with_the_controllers_hold(self):
        # The hold a monitor that hears nothing tells of is the controller's own figure.
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "bus", "bus_task.h"),
                  encoding="utf-8") as header:
            held = int(re.search(r"BUS_STARTVERZOEGERUNG = (\d+);", header.read()).group(1))
        bridge = FakeBridge()
        got, out, err = run_main(buspeer, ["monitor", "--port", str(bridge.port), "--seconds", "0.2"])
        bridge.wait()
        self.assertEqual((got, out, err.count("\n")), (0, "", 1), err)
        self.assertIn("no packet on the serial port on 127.0.0.1:%d in 0.2 s" % bridge.port, err)
        self.assertIn("holds them back for %d s after a parameter command" % held, err)

    def test_a_line_the_host_ended_is_one_error_line(self):
        with ClosedLine():
            got, out, err = run_main(buspeer, ["read", "70", "--port", "4000", "--seconds", "5"])
        self.assertEqual(got, 1)
        self.assertRegex(err, r"^Error: the line to the serial port on 127\.0\.0\.1:4000 was lost: .*\n$")
