#!/usr/bin/env python3
"""A device-bus peer: builds and reads bus packets, and plays an extension
module, a room controller, a remote sensor or a service tool on a serial
port of the Java host (started with --uart N=PORT, or --uart-port P, where
serial port N listens on TCP P + N of 127.0.0.1). Several peers may share a
serial port: each hears the controller and the others, as on a line.

Written from the wire format alone, as a second opinion on the controller's
own code:

  every packet starts with the sync byte 0xAA; every later byte is 7-bit;
  fields are little-endian; data bytes go out with bit 7 cleared and the
  cleared bits travel in a septet byte (bit i for data byte i);
  byte 5 is the protocol byte: version 0x10, 0x20 or 0x30 plus the check
  mode (0: 7-bit sum, (0x7F - sum) mod 128; 1: CRC-7, x^7 + x^3 + 1, start 0);
  0x10: AA dst src 1m cmd(2) N chk, then N frames of 4 data, septet, chk;
  0x20: AA dst src 2m cmd(2) id(2) value(4) septet chk;
  0x30: AA dst src 3m (cmd | N << 5) chk, then N frames of 7 data, septet, chk.
  A header check covers bytes 1 up to the check, a frame check the frame.

Python 3 standard library only.

  buspeer.py encode 20 --dst 0x3511 --src 0x0010 --cmd 0x0300 --id 0 --value 0
  buspeer.py encode 10 --dst 0x0010 --src 0x6651 --cmd 0x0100 --data 0102030405060708
  buspeer.py decode "aa 11 35 10 00 20 00 03 00 00 00 00 00 00 00 06"
  buspeer.py monitor --port 4000
  buspeer.py module 1 --port 4000 --inputs 1000,2000
  buspeer.py room 1 --port 4000 --frames <28 hex digits>
  buspeer.py remote 21.5 --port 4001
  buspeer.py read 0x1234 --port 4000
  buspeer.py read Language --port 4000
  buspeer.py write 0x1234 42 --port 4000
  buspeer.py key 70 --port 4000
  buspeer.py id 766317539 --port 4000
  buspeer.py crc 60 110 --flags 0x010e --port 4000
  buspeer.py session open 60 --port 4000
  buspeer.py session write 70 1 --port 4000
  buspeer.py session close --port 4000
  buspeer.py request 0x1300 --port 4000 --controller 0x3411

The controller's bus address depends on its article number: 0x3511
(10386247), 0x3711 (10386250), 0x1F11 (10387739) or 0x3411 (any other);
"monitor" shows it as the source of the controller's packets. Unless
--controller gives it, the service tool's commands first ask each of these
addresses for the controller's command set (command 0x1300, which changes
nothing) and send to the one that answers, and a module answers the address
that polls it.

A value is named by its id (decimal, or hexadecimal as 0x46) or by its name,
as the host names it (Language, in any case where no other name differs from
it only so); the names are looked up in the build's value list
(build/src/values/generated/values/value_list.tsv of this checkout, or
--values FILE).

The service tool's commands (read .. request) print the controller's answer;
a negative value in an answer is a result code: -1012 another address's
session, -1016 no session, -1018 a sub-index or duration refused, -1020 an
offset or a value out of range, -1021 a value that cannot be written, -1023
an unknown id. Reads and writes of an unknown id get no answer. A write the
controller did not keep (it answers with the value it keeps) and a session
step with a result other than 0 are refusals.

Every command waits --seconds (10 unless given): for the answer, or as long
as it listens, answers or sends. "buspeer.py COMMAND --help" tells each
command's options and their defaults.

A failure is one line on standard error that starts with "Error:". Exit
status: 0 done; 1 no connection to the serial port, no answer, or a monitor
whose connection the host closed before its time was over; 2 a wrong command
line; 3 the controller refused the write or the session step.
"""

import argparse
import sys
import time
from collections import namedtuple

import serialport
import value_names
from serialport import FAILED, REFUSED, USAGE, Failure, Parser, seconds, tcp_port

SYNC = 0xAA
SUM7, CRC7 = 0, 1
REMOTE_KIND1_SOURCE = 0x111D

# The controller's own bus address by article number: 10386247, 10386250, 10387739, any other.
CONTROLLER_ADDRESSES = (0x3511, 0x3711, 0x1F11, 0x3411)
# Asks for the controller's command set: answered at once, and it holds no transmit cycle back.
COMMAND_SET, COMMAND_SET_ANSWER = 0x1300, 0x1301
# Seconds for which the controller holds its transmit cycles back after a parameter command
# (command 0x0600 ends the hold): a monitor started right after a read may hear nothing.
HOLD_SECONDS = 10

# One decoded unit. Headers have index -1 and data None.
Unit = namedtuple("Unit", "version mode dst src cmd count index data id value")


def _unit(version, mode, dst, src, cmd, count=0, index=-1, data=None, id=0, value=0):
    return Unit(version, mode, dst, src, cmd, count, index, data, id, value)


# ---- Checks

def crc7(data):
    """CRC-7, generator x^7 + x^3 + 1, start 0, bit by bit, most significant
    bit first."""
    reg = 0
    for byte in data:
        for bit in range(7, -1, -1):
            feedback = ((byte >> bit) & 1) ^ ((reg >> 6) & 1)
            reg = (reg << 1) & 0x7F
            if feedback:
                reg ^= 0x09
    return reg


def sum7(data):
    return (0x7F - sum(data)) % 128


def check(data, mode):
    return crc7(data) if mode == CRC7 else sum7(data)


def check_ok(data, check_byte, mode):
    if mode == CRC7:
        return crc7(data) == check_byte
    return (0xFF - sum(data) - check_byte) % 128 == 0


# ---- Building packets

def _u16(value):
    if not 0 <= value <= 0xFFFF:
        raise ValueError("16-bit field out of range: %r" % value)
    return [value & 0xFF, value >> 8]


def _seven_bit(name, raw):
    for byte in raw:
        if byte >= 0x80:
            raise ValueError("%s has a byte 0x%02x above 0x7F, which the line cannot carry" % (name, byte))


def _data(raw, mode):
    """Data bytes with bit 7 cleared, their septet and the check."""
    septet = 0
    out = []
    for i, byte in enumerate(raw):
        if not 0 <= byte <= 0xFF:
            raise ValueError("data byte out of range: %r" % byte)
        if byte & 0x80:
            septet |= 1 << i
        out.append(byte & 0x7F)
    out.append(septet)
    return out + [check(out, mode)]


def _start(dst, src, version, mode):
    if mode not in (SUM7, CRC7):
        raise ValueError("check mode must be 0 or 1")
    fields = _u16(dst) + _u16(src)
    _seven_bit("an address", fields)
    return fields + [version | mode]


def _chunks(data, size):
    data = list(data)
    return [(data[i:i + size] + [0] * size)[:size] for i in range(0, len(data), size)]


def frame10(data, mode=SUM7):
    if len(data) != 4:
        raise ValueError("a version 0x10 frame holds 4 bytes")
    return bytes(_data(data, mode))


def frame30(data, mode=SUM7):
    if len(data) != 7:
        raise ValueError("a version 0x30 frame holds 7 bytes")
    return bytes(_data(data, mode))


def header10(dst, src, cmd, count, mode=SUM7):
    if not 0 <= count <= 127:
        raise ValueError("a version 0x10 packet has 0..127 frames")
    body = _start(dst, src, 0x10, mode) + _u16(cmd) + [count]
    _seven_bit("the command", body[5:7])
    return bytes([SYNC] + body + [check(body, mode)])


def packet10(dst, src, cmd, data=b"", mode=SUM7, count=None):
    """Header and frames; data is cut into frames of 4 (the last padded
    with 0). count overrides the header's frame count."""
    frames = _chunks(data, 4)
    out = header10(dst, src, cmd, len(frames) if count is None else count, mode)
    return out + b"".join(frame10(f, mode) for f in frames)


def packet20(dst, src, cmd, id, value, mode=SUM7):
    if not 0 <= value <= 0xFFFFFFFF:
        raise ValueError("value out of 32-bit range: %r" % value)
    body = _start(dst, src, 0x20, mode) + _u16(cmd)
    _seven_bit("the command", body[5:7])
    raw = _u16(id) + list(value.to_bytes(4, "little"))
    body += _data(raw, mode)[:-1]
    return bytes([SYNC] + body + [check(body, mode)])


def header30(dst, src, cmd, count, mode=SUM7):
    if not 0 <= cmd <= 31 or not 0 <= count <= 3:
        raise ValueError("a version 0x30 header takes command 0..31 and 0..3 frames")
    body = _start(dst, src, 0x30, mode) + [cmd | count << 5]
    return bytes([SYNC] + body + [check(body, mode)])


def packet30(dst, src, cmd, data=b"", mode=SUM7, count=None):
    frames = _chunks(data, 7)
    out = header30(dst, src, cmd, len(frames) if count is None else count, mode)
    return out + b"".join(frame30(f, mode) for f in frames)


# ---- Reading packets

class Receiver:
    """Takes bytes as they arrive and returns the units completed by them.
    A damaged unit ends its packet without a unit; the next sync byte starts
    over. Units are collected whole and then looked at, header by header and
    frame by frame."""

    def __init__(self):
        self.pending = None  # bytes of the unit being collected, None while out of step
        self.packet = None   # (version, mode, dst, src, cmd, count) of a multi-frame packet
        self.next_index = 0
        self.damaged = 0     # units dropped: no known version, or a check that does not match

    def feed(self, data):
        units = []
        for byte in data:
            unit = self._byte(byte)
            if unit is not None:
                units.append(unit)
        return units

    def _lose(self):
        self.pending = None
        self.packet = None

    def _byte(self, byte):
        if byte == SYNC:
            self.pending = []
            self.packet = None
            return None
        if byte & 0x80 or self.pending is None:
            self._lose()
            return None
        self.pending.append(byte)
        if self.packet is not None:
            return self._frame()
        return self._header()

    def _header(self):
        p = self.pending
        if len(p) < 5:
            return None
        version, mode = p[4] & 0xF0, p[4] & 0x0F
        if mode not in (SUM7, CRC7) or version not in (0x10, 0x20, 0x30):
            self.damaged += 1
            self._lose()
            return None
        size = {0x10: 9, 0x20: 15, 0x30: 7}[version]
        if len(p) < size:
            return None
        if not check_ok(p[:-1], p[-1], mode):
            self.damaged += 1
            self._lose()
            return None
        dst = p[0] | p[1] << 8
        src = p[2] | p[3] << 8
        self.pending = []
        if version == 0x20:
            raw = p[7:13]
            for i in range(6):
                if p[13] >> i & 1:
                    raw[i] |= 0x80
            self.pending = None
            return _unit(0x20, mode, dst, src, p[5] | p[6] << 8,
                         id=raw[0] | raw[1] << 8, value=int.from_bytes(bytes(raw[2:6]), "little"))
        if version == 0x10:
            cmd, count = p[5] | p[6] << 8, p[7]
        else:
            cmd, count = p[5] & 0x1F, p[5] >> 5
        self.packet = (version, mode, dst, src, cmd, count)
        self.next_index = 0
        if count == 0:
            self._lose()
        return _unit(version, mode, dst, src, cmd, count)

    def _frame(self):
        version, mode, dst, src, cmd, count = self.packet
        width = 4 if version == 0x10 else 7
        p = self.pending
        if len(p) < width + 2:
            return None
        if not check_ok(p[:-1], p[-1], mode):
            self.damaged += 1
            self._lose()
            return None
        raw = bytes(b | (0x80 if p[width] >> i & 1 else 0) for i, b in enumerate(p[:width]))
        index = self.next_index
        self.next_index += 1
        self.pending = []
        if self.next_index >= count:
            self._lose()
        return _unit(version, mode, dst, src, cmd, count, index, raw)


def decode(data):
    return Receiver().feed(data)


def signed32(value):
    return value - (1 << 32) if value & 0x80000000 else value


def describe(unit):
    if unit.version == 0x20:
        return "20/%d %04x <- %04x cmd %04x id %04x value %08x (%d)" % (
            unit.mode, unit.dst, unit.src, unit.cmd, unit.id, unit.value, signed32(unit.value))
    what = "header, %d frames" % unit.count if unit.index < 0 else "frame %d: %s" % (unit.index, unit.data.hex())
    return "%02x/%d %04x <- %04x cmd %x %s" % (unit.version, unit.mode, unit.dst, unit.src, unit.cmd, what)


# ---- A peer on a serial port of the host

class Link:
    """One TCP connection to a serial port of the host."""

    def __init__(self, port, host="127.0.0.1", timeout=5.0):
        self.sock = serialport.connect(port, host, timeout)
        self.where = "the serial port on %s:%d" % (host, port)
        self.receiver = Receiver()

    def close(self):
        self.sock.close()

    def send(self, data):
        serialport.send(self.sock, data, self.where)

    def units(self, seconds, on_close=None):
        """Units received within the given time (stops early when the host
        closes the connection, and calls on_close then)."""
        for data in serialport.received(self.sock, time.monotonic() + seconds, on_close):
            yield from self.receiver.feed(data)


def module_answer(number, controller, inputs, mode=SUM7):
    """What extension module 1..5 answers: command 0x0100 with one frame per
    input, each a 32-bit little-endian word."""
    data = b"".join(int(v).to_bytes(4, "little") for v in inputs)
    return packet10(controller, 0x6650 + number, 0x0100, data, mode)


def room_answer(number, frames, mode=SUM7):
    """What room controller 1..7 answers to a poll: command 5 with its
    frames of 7 bytes, to any destination."""
    return packet30(0x0010, 0x2160 + number, 5, frames, mode)


def remote_temperature(tenths, kind=21, source=None, mode=SUM7):
    """What a remote sensor sends to the display unit: a block of kind 21
    (or 1) with one frame, the temperature in 0.1 degC. A block of kind 1
    counts only from the sensor's own address 0x111D, which is then the
    default source; kind 21 counts from any."""
    if source is None:
        source = REMOTE_KIND1_SOURCE if kind == 1 else 0x0042
    t = int(tenths) & 0xFFFF
    return packet10(0x0015, source, 0x0100, bytes([1, kind, 0, 0, t & 0xFF, t >> 8, 0, 0]), mode)


def complete(unit):
    """The last unit of its packet."""
    return unit.version == 0x20 or unit.index == unit.count - 1


def serve(link, address, answer, seconds, out):
    """Answers every packet addressed to this peer once it is complete;
    returns the number of answers."""
    answers = 0
    for unit in link.units(seconds):
        out.write(describe(unit) + "\n")
        if unit.dst == address and complete(unit):
            reply = answer(unit)
            if reply:
                link.send(reply)
                answers += 1
    return answers


def request(link, packet, me, seconds):
    """Sends a request and returns the first version 0x20 packet addressed
    to this peer, or None."""
    link.send(packet)
    for unit in link.units(seconds):
        if unit.version == 0x20 and unit.dst == me:
            return unit
    return None


def find_controller(link, me, seconds, mode=SUM7):
    """The bus address at which the controller answers, asked at each address
    a controller can have, or None."""
    link.send(b"".join(packet20(a, me, COMMAND_SET, 0, 0, mode) for a in CONTROLLER_ADDRESSES))
    for unit in link.units(seconds):
        if (unit.version == 0x20 and unit.dst == me and unit.cmd == COMMAND_SET_ANSWER
                and unit.src in CONTROLLER_ADDRESSES):
            return unit.src
    return None


# What each service-tool command sends: (command, id, value).
def service_request(args):
    what = args.what
    sub = args.sub & 0x7F
    if what == "read":
        return 0x0300 | sub, args.id, 0
    if what == "write":
        return 0x0200 | sub, args.id, args.value & 0xFFFFFFFF
    if what == "key":
        return 0x1000, args.id, 0
    if what == "id":
        return 0x1100, 0, args.key & 0xFFFFFFFF
    if what == "crc":
        return 0x1704, args.flags, (args.last & 0xFFFF) << 16 | (args.first & 0xFFFF)
    if what == "request":
        return args.cmd, args.id, args.value & 0xFFFFFFFF
    # session
    if args.action == "open":
        return 0x1400, 0, args.numbers[0] & 0xFFFFFFFF
    if args.action == "close":
        return 0x1402, 0, 0
    ident, value = args.numbers
    return 0x1500 | sub, ident, value & 0xFFFFFFFF


def _tenths(text):
    return int(round(float(text) * 10))


# ---- Command line

# What a negative value in an answer means.
RESULTS = {
    -1012: "another address holds the session",
    -1016: "no session is open",
    -1018: "a sub-index or a duration the controller does not take",
    -1020: "an offset or a value out of range",
    -1021: "a value that cannot be written",
    -1023: "no value has that id",
}


def number(text):
    """A whole number, decimal or 0x hexadecimal."""
    try:
        return int(text, 0)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a whole number (decimal, or hexadecimal as 0x1F)" % text)


def _ranged(low, high, what):
    def parse(text):
        value = number(text)
        if not low <= value <= high:
            raise argparse.ArgumentTypeError("%s is %d to %d, not %s" % (what, low, high, text))
        return value
    return parse


u16 = _ranged(0, 0xFFFF, "a 16-bit number")
# The bus carries a value id in a 16-bit field: a larger id is refused, not cut to its low bits.
value_id = _ranged(0, 0xFFFF, "a value id on the bus (a 16-bit field)")


class ValueName(str):
    """A value's name on the command line: looked up once the whole line is read (--values may
    follow it)."""


def value_ref(text):
    """A value id, checked at once, or a value's name (it starts with a letter)."""
    return ValueName(text) if text.strip()[:1].isalpha() else value_id(text)


def number_or_name(text):
    """A session's number: a value's name stands where its id does."""
    return ValueName(text) if text.strip()[:1].isalpha() else number(text)


def celsius(text):
    try:
        return _tenths(text)
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not a temperature in degrees Celsius (21.5)" % text)


def hex_bytes(text):
    try:
        return bytes.fromhex(text.replace(" ", ""))
    except ValueError:
        raise argparse.ArgumentTypeError("%r is not bytes in hex (two digits a byte, as 0a1b7f)" % text)


def words(text):
    """Input words, comma separated."""
    return [number(v) for v in text.split(",") if v]


# The commands: (name, what it does, more on it for its own --help).
COMMANDS = [
    ("encode", "print a packet as hex bytes, built from its fields", None),
    ("decode", "print the units (headers and frames) of hex bytes", None),
    ("monitor", "print every packet on the line, the controller's and other peers', for --seconds", None),
    ("module", "play extension module N (1 to 5): answer the controller's polls with input words",
     "Each input word is a 32-bit number; a sensor input's is its resistance in milliohms."),
    ("room", "play room controller N (1 to 7): answer the controller's polls with frames",
     "Frames of 7 bytes each, for example 340888136c0703 00000000000007 (21.00 degC)."),
    ("remote", "play a remote temperature sensor: send a temperature every --every seconds",
     "The controller takes it from serial port 1 (the host's --uart 1=PORT)."),
    ("read", "read a value by id (command 0x0300 + --sub)", None),
    ("write", "write a value by id (command 0x0200 + --sub)",
     "The controller answers with the value it keeps: when that is not the value written, the write was "
     "refused (status 3)."),
    ("key", "the storage key of a value id (command 0x1000)", None),
    ("id", "the value id of a storage key (command 0x1100)", None),
    ("crc", "the CRC-32 of the values FIRST to LAST (command 0x1704)", None),
    ("session", "a remote session: bulk writes under the controller's settings lock",
     "open SECONDS starts it (0x1400), write ID VALUE writes in it without change routines (0x1500 + --sub), "
     "close saves the settings and marks the commissioning complete (0x1402). A result other than 0 is a "
     "refusal (status 3)."),
    ("request", "send any parameter command and print the answer",
     "0x0600 (end the hold of the transmit cycles), 0x0700 and 0x0800 (start and end the hold of the input "
     "update) get no answer: they are sent and told as sent."),
]
SERVICE = ("read", "write", "key", "id", "crc", "session", "request")
# Parameter commands the controller takes without an answer.
UNANSWERED = (0x0600, 0x0700, 0x0800)
SECONDS_HELP = {"monitor": "how long to listen", "module": "how long to answer", "room": "how long to answer",
                "remote": "how long to send"}


def parser():
    top = Parser(prog="buspeer.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = top.add_subparsers(dest="what", metavar="COMMAND", required=True,
                             parser_class=Parser, title="commands (COMMAND --help tells each one's options)")
    made = {}
    for name, text, more in COMMANDS:
        made[name] = sub.add_parser(name, help=text, description=text[0].upper() + text[1:] + "."
                                    + ("\n\n" + more if more else ""), prog="buspeer.py " + name)

    enc = made["encode"]
    enc.add_argument("version", choices=["10", "20", "30"], help="the packet version: 10, 20 or 30")
    enc.add_argument("--dst", type=u16, required=True, metavar="ADDRESS", help="the destination address")
    enc.add_argument("--src", type=u16, required=True, metavar="ADDRESS", help="the source address")
    enc.add_argument("--cmd", type=number, required=True, help="the command")
    enc.add_argument("--id", type=u16, default=0, help="version 20: the value id (default 0)")
    enc.add_argument("--value", type=number, default=0, help="version 20: the value (default 0)")
    enc.add_argument("--data", type=hex_bytes, default=b"", metavar="HEX",
                     help="versions 10 and 30: the data bytes, cut into frames of 4 or 7 (default none)")
    enc.add_argument("--mode", type=int, choices=[0, 1], default=0,
                     help="the check: 0 the 7-bit sum, 1 CRC-7 (default 0)")
    made["decode"].add_argument("hex", metavar="HEX", help="the bytes as hex digits, blanks allowed")

    for name in ("monitor", "module", "room", "remote") + SERVICE:
        p = made[name]
        p.add_argument("--port", type=tcp_port, required=True,
                       help="the TCP port of the serial port (the host's --uart N=PORT)")
        p.add_argument("--seconds", type=seconds, default=10.0,
                       help="%s (default 10)" % SECONDS_HELP.get(name, "how long to wait for the answer"))
        p.add_argument("--mode", type=int, choices=[0, 1], default=0,
                       help="the check of the packets sent: 0 the 7-bit sum, 1 CRC-7 (default 0)")
        if name in ("module",) + SERVICE:
            p.add_argument("--controller", type=u16, metavar="ADDRESS",
                           help="the controller's bus address, 0x3511, 0x3711, 0x1F11 or 0x3411 by its article number"
                                " (default: %s)" % ("the address that polls the module" if name == "module" else
                                                    "the one at which the controller answers"))
        if name == "module":
            p.add_argument("number", type=_ranged(1, 5, "a module number"), metavar="N", help="the module, 1 to 5")
            p.add_argument("--inputs", type=words, default=[0] * 6, metavar="WORDS",
                           help="its input words, comma separated (default six times 0)")
        if name == "room":
            p.add_argument("number", type=_ranged(1, 7, "a room controller number"), metavar="N",
                           help="the room controller, 1 to 7")
            p.add_argument("--frames", type=hex_bytes, default=bytes(14), metavar="HEX",
                           help="its frame bytes, 7 a frame (default two frames of zeros)")
        if name == "remote":
            p.add_argument("temperature", type=celsius, metavar="DEGREES", help="degrees Celsius, for example 21.5")
            p.add_argument("--kind", type=int, choices=[1, 21], default=21,
                           help="the block kind: 21 counts from any sender, 1 only from 0x111D (default 21)")
            p.add_argument("--source", type=u16, metavar="ADDRESS",
                           help="the sender's address (default 0x0042, or 0x111D for kind 1)")
            p.add_argument("--every", type=seconds, default=10.0, help="seconds between readings (default 10)")
        if name in SERVICE:
            p.add_argument("--me", type=u16, default=0x0010, metavar="ADDRESS",
                           help="this tool's bus address (default 0x0010)")
            p.add_argument("--values", metavar="FILE",
                           help="the value list the names are looked up in (default: the build's of this checkout,"
                                " build/src/values/generated/values/value_list.tsv)")
            p.add_argument("--sub", type=_ranged(0, 0x7F, "a sub-index"), default=0,
                           help="the sub-index, the command's low byte (default 0)")
        if name in ("read", "write", "key"):
            p.add_argument("id", type=value_ref, metavar="ID", help="the value: its id or its name")
        if name == "write":
            p.add_argument("value", type=number, metavar="VALUE", help="the raw value")
        if name == "id":
            p.add_argument("key", type=number, metavar="KEY", help="the storage key")
        if name == "crc":
            p.add_argument("first", type=value_ref, metavar="FIRST", help="the first value: its id or its name")
            p.add_argument("last", type=value_ref, metavar="LAST", help="the last value: its id or its name")
            p.add_argument("--flags", type=number, default=0x010E,
                           help="what goes in: bit 1 the id, 2 the key, 3 the data; the values of bit 8 block 1, 9"
                                " block 2, 10 the volatile block, 11 diagnostics, 12 aliases, 13 computed values, 14"
                                " constants (default 0x010E)")
        if name == "session":
            p.add_argument("action", choices=["open", "write", "close"], metavar="ACTION", help="open, write or close")
            p.add_argument("numbers", type=number_or_name, nargs="*", metavar="N",
                           help="open: SECONDS; write: ID VALUE (ID the value's id or name); close: nothing")
        if name == "request":
            p.add_argument("cmd", type=number, metavar="CMD", help="the command, for example 0x0600")
            p.add_argument("--id", type=u16, default=0, help="the id field (default 0)")
            p.add_argument("--value", type=number, default=0, help="the value field (default 0)")
    return top


def refusal(args, cmd, value, answer):
    """Why the controller refused a write or a session step, or None: a write's answer carries the
    value the controller keeps, a session step's its result."""
    if args.what == "write" and cmd & 0xFF00 == 0x0200 and answer.value != value:
        return "refused: the controller keeps %d" % signed32(answer.value)
    if args.what == "session" and args.action != "open" and signed32(answer.value) != 0:
        code = signed32(answer.value)
        return "refused: result %d (%s)" % (code, RESULTS.get(code, "unknown result"))
    return None


def quiet_line(args, link):
    """Why a monitor may hear nothing on a line whose host runs."""
    return ("monitor: no packet on %s in %g s. The controller sends its transmit cycles on serial port 0, once a"
            " second, but holds them back for %d s after a parameter command such as this tool's read or write"
            " (request 0x0600 ends the hold).\n" % (link.where, args.seconds, HOLD_SECONDS))


def no_controller(args):
    return ("no controller answered within %g s at any of the addresses a controller has (%s): the controller"
            " serves the service tool on serial port 0 (the host's --uart 0=PORT)"
            % (args.seconds, ", ".join("0x%04X" % a for a in CONTROLLER_ADDRESSES)))


def no_answer(link, args, controller):
    """Why the request got no answer: the controller is elsewhere, nowhere, or answers others."""
    found = find_controller(link, args.me, args.seconds, args.mode)
    if found is None:
        return no_controller(args)
    if found != controller:
        return ("no answer from bus address 0x%04X within %g s: the controller on this line has the address 0x%04X"
                " (give --controller 0x%04X, or leave --controller out and the tool finds it)"
                % (controller, args.seconds, found, found))
    if args.what in ("read", "write"):
        return ("the controller (bus address 0x%04X) answers, but not a %s of id %d within %g s: it answers no read or"
                " write of an id that no value has" % (controller, args.what, args.id, args.seconds))
    return ("the controller (bus address 0x%04X) answers, but not command 0x%04X within %g s"
            % (controller, service_request(args)[0], args.seconds))


def look_up_names(args):
    """The values named on the command line by their ids; what was given stays in args.given."""
    args.given = {}
    try:
        for field in ("id", "first", "last"):
            word = getattr(args, field, None)
            args.given[field] = str(word)
            if isinstance(word, ValueName):
                setattr(args, field, value_id(str(value_names.value_id(word, args.values))))
        if args.what == "session":
            args.given["numbers"] = [str(n) for n in args.numbers]
            for at, word in enumerate(args.numbers):
                if isinstance(word, ValueName):
                    if args.action != "write" or at != 0:
                        raise argparse.ArgumentTypeError("%r is not a whole number" % str(word))
                    args.numbers[at] = value_names.value_id(word, args.values)
    except (ValueError, argparse.ArgumentTypeError) as error:
        raise Failure(USAGE, "%s: %s" % (args.what, error))


def main(argv=None):
    return serialport.main(lambda: run(parser().parse_args(argv), sys.stdout))


def run(args, out):
    try:
        if args.what == "encode":
            if args.version == "10":
                packet = packet10(args.dst, args.src, args.cmd, args.data, args.mode)
            elif args.version == "20":
                packet = packet20(args.dst, args.src, args.cmd, args.id, args.value, args.mode)
            else:
                packet = packet30(args.dst, args.src, args.cmd, args.data, args.mode)
            out.write(packet.hex(" ") + "\n")
            return 0
        if args.what == "decode":
            receiver = Receiver()
            for unit in receiver.feed(hex_bytes(args.hex)):
                out.write(describe(unit) + "\n")
            # Bytes that make no unit are told, not passed over in silence.
            if receiver.damaged:
                raise Failure(USAGE, "decode: %d unit%s dropped: not packet version 10, 20 or 30, or a check byte"
                                     " that does not match" % (receiver.damaged, "" if receiver.damaged == 1 else "s"))
            if receiver.pending:
                raise Failure(USAGE, "decode: the last unit is cut short (%d bytes after its sync byte)"
                                     % len(receiver.pending))
            return 0
    except (ValueError, argparse.ArgumentTypeError) as error:
        raise Failure(USAGE, "%s: %s" % (args.what, error))
    if args.what == "session" and len(args.numbers) != {"open": 1, "write": 2, "close": 0}[args.action]:
        raise Failure(USAGE, "session: it takes open SECONDS, write ID VALUE or close (see buspeer.py session --help)")
    look_up_names(args)

    try:
        link = Link(args.port)
    except OSError as error:
        raise Failure(FAILED, "cannot reach the serial port on 127.0.0.1:%d: %s (is the host running with"
                              " --uart N=%d?)" % (args.port, error.strerror or error, args.port))
    try:
        if args.what == "monitor":
            closed = []
            heard = 0
            for unit in link.units(args.seconds, lambda: closed.append(True)):
                out.write(describe(unit) + "\n")
                heard += 1
            if closed:
                # What was meant to be watched for that long was not: a host that stopped, or restarts.
                raise Failure(FAILED, "monitor: the host closed %s before the %g s were over" % (link.where, args.seconds))
            if not heard:
                # A quiet line is no dead one: said, so that nobody takes it for one.
                out.flush()
                sys.stderr.write(quiet_line(args, link))
            return 0
        if args.what == "module":
            serve(link, 0x6650 + args.number, lambda unit: module_answer(
                args.number, unit.src if args.controller is None else args.controller, args.inputs, args.mode),
                args.seconds, out)
            return 0
        if args.what == "room":
            reply = room_answer(args.number, args.frames, args.mode)
            serve(link, 0x2160 + args.number, lambda unit: reply if unit.cmd == 4 else None, args.seconds, out)
            return 0
        if args.what == "remote":
            end = time.monotonic() + args.seconds
            due = time.monotonic()
            while True:
                link.send(remote_temperature(args.temperature, args.kind, args.source, args.mode))
                out.write("sent %.1f degC\n" % (args.temperature / 10))
                out.flush()
                due += args.every
                until = min(due, end)
                for _ in link.units(until - time.monotonic()):
                    pass
                if due >= end or time.monotonic() < until - 0.05:
                    return 0  # the time is up, or the host closed the line
        cmd, ident, value = service_request(args)
        controller = args.controller
        if controller is None:
            controller = find_controller(link, args.me, args.seconds, args.mode)
            if controller is None:
                raise Failure(FAILED, no_controller(args))
        if args.what == "request" and cmd in UNANSWERED:
            link.send(packet20(controller, args.me, cmd, ident, value, args.mode))
            out.write("sent command %04x (the controller answers none)\n" % cmd)
            return 0
        answer = request(link, packet20(controller, args.me, cmd, ident, value, args.mode), args.me, args.seconds)
        if answer is None:
            raise Failure(FAILED, no_answer(link, args, controller))
        refused = refusal(args, cmd, value, answer)
        if refused:
            given = ([args.action] + args.given["numbers"] if args.what == "session"
                     else [args.given["id"], args.value])
            raise Failure(REFUSED, "%s %s: %s (its answer: %s)" % (args.what, " ".join(str(n) for n in given), refused,
                                                                   describe(answer)))
        out.write(describe(answer) + "\n")
        return 0
    except ValueError as error:
        raise Failure(USAGE, "%s: %s" % (args.what, error))
    finally:
        link.close()


if __name__ == "__main__":
    sys.exit(main())
