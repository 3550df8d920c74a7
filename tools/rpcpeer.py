#!/usr/bin/env python3
"""A peer of the controller's remote procedure server, over the Java host's
serial port on TCP (run.sh --rpc --uart 4=PORT).

Frames are 0x00, the COBS encoding of a payload, 0x00. A request's or
reply's payload is a CBOR array followed by its CRC-16/X-25, low byte
first: a request [id, method, [parameters]], a reply [id, null, [results]],
an error reply [id or null, code, null]. Events wait in the server as COBS
frames without CRC ([code, [parameters]]) and are read with method 18.

  rpcpeer.py --port P [--host H] [--timeout S] COMMAND [ARGUMENTS] [-- COMMAND ...]

%(commands)s
A value's ID is its id or its name, as the host names it (Language); the
names are looked up in the build's value list (build/src/values/generated/
values/value_list.tsv of this checkout, or --values FILE).

Several commands may follow one another on one connection, separated by
"--" (for example: code 9843 -- set 70 1; 9843 is the built-in operator
code of level 1). "rpcpeer.py COMMAND --help" tells one command. The tool
is the Python standard library only. A failure is one line on standard
error that starts with "Error:", with the error's meaning. Exit status: 0
every request was answered without an error (a reset: the host ended the
line to restart); 1 no connection to the server, or no reply; 2 a wrong
command line; 3 the controller refused a request (an error reply).
"""

import argparse
import struct
import sys
import textwrap
import time

import serialport
import value_names
from serialport import FAILED, REFUSED, USAGE, Failure, Parser, seconds, tcp_port

# ---- CRC-16/X-25 (reflected polynomial 0x1021, start 0xFFFF, final complement)


def crc16_x25(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


# ---- COBS


def cobs_encode(data):
    out = bytearray()
    block = bytearray()
    open_block = False
    for byte in data:
        if byte == 0:
            out.append(len(block) + 1)
            out += block
            block = bytearray()
            open_block = True
        else:
            block.append(byte)
            open_block = True
            if len(block) == 254:
                out.append(255)
                out += block
                block = bytearray()
                open_block = False
    # A frame that ends right after a full block gets no further block.
    if open_block:
        out.append(len(block) + 1)
        out += block
    return bytes(out)


def cobs_decode(body):
    """The payload of one frame body (no 0x00 in it); None when a block is cut."""
    out = bytearray()
    i = 0
    fresh = True
    while i < len(body):
        code = body[i]
        if i + code > len(body):
            return None
        if not fresh:
            out.append(0)
        out += body[i + 1:i + code]
        fresh = code == 0xFF
        i += code
    return bytes(out)


def frame(payload):
    return b"\x00" + cobs_encode(payload) + b"\x00"


# ---- CBOR: the subset the protocol uses (no maps, tags or floats)

INDEFINITE = object()


class Bytes(bytes):
    """A byte string (bytes of Python 3 are one already; kept for clarity)."""


def _head(major, value):
    if value < 24:
        return bytes([major << 5 | value])
    for info, size in ((24, 1), (25, 2), (26, 4), (27, 8)):
        if value < 1 << (8 * size):
            return bytes([major << 5 | info]) + value.to_bytes(size, "big")
    raise ValueError("integer too large")


def cbor_encode(item):
    if item is None:
        return b"\xf6"
    if item is True:
        return b"\xf5"
    if item is False:
        return b"\xf4"
    if isinstance(item, int):
        return _head(0, item) if item >= 0 else _head(1, -1 - item)
    if isinstance(item, (bytes, bytearray)):
        return _head(2, len(item)) + bytes(item)
    if isinstance(item, str):
        data = item.encode("utf-8")
        return _head(3, len(data)) + data
    if isinstance(item, Indefinite):
        return b"\x9f" + b"".join(cbor_encode(x) for x in item) + b"\xff"
    if isinstance(item, (list, tuple)):
        return _head(4, len(item)) + b"".join(cbor_encode(x) for x in item)
    raise TypeError("cannot encode %r" % (item,))


class Indefinite(list):
    """An array written with an indefinite-length head."""


class CborError(Exception):
    pass


def cbor_decode(data, at=0):
    """(item, next offset)."""
    if at >= len(data):
        raise CborError("short input")
    initial = data[at]
    major, info = initial >> 5, initial & 31
    at += 1
    if initial == 0xFF:
        raise CborError("stray break")
    if major == 7:
        simple = {20: False, 21: True, 22: None}
        if info in simple:
            return simple[info], at
        raise CborError("unsupported simple value %d" % info)
    if info == 31 and major == 4:
        items = Indefinite()
        while True:
            if at >= len(data):
                raise CborError("short input")
            if data[at] == 0xFF:
                return items, at + 1
            item, at = cbor_decode(data, at)
            items.append(item)
    if info < 24:
        value = info
    elif info <= 27:
        size = 1 << (info - 24)
        if at + size > len(data):
            raise CborError("short input")
        value = int.from_bytes(data[at:at + size], "big")
        at += size
    else:
        raise CborError("reserved additional information")
    if major == 0:
        return value, at
    if major == 1:
        return -1 - value, at
    if major in (2, 3):
        if at + value > len(data):
            raise CborError("short input")
        raw = data[at:at + value]
        return (bytes(raw) if major == 2 else raw.decode("utf-8", "replace")), at + value
    if major == 4:
        items = []
        for _ in range(value):
            item, at = cbor_decode(data, at)
            items.append(item)
        return items, at
    raise CborError("unsupported major type %d" % major)


# ---- The peer


class Reply:
    def __init__(self, request_id, error, results):
        self.id = request_id
        self.error = error
        self.results = results

    def __repr__(self):
        return "Reply(id=%r, error=%r, results=%r)" % (self.id, self.error, self.results)


class Peer:
    """One connection to the server's serial port."""

    def __init__(self, port, host="127.0.0.1", timeout=5.0):
        self.sock = serialport.connect(port, host, timeout)
        self.where = "the remote procedure server on %s:%d" % (host, port)
        self.timeout = timeout
        self.pending = bytearray()
        self.next_id = 1
        self.bad_frames = 0
        # Set once the host ended the line (it stopped, or restarts the controller).
        self.closed = False

    def close(self):
        self.sock.close()

    def send_raw(self, data):
        serialport.send(self.sock, data, self.where)

    def send_payload(self, cbor_bytes, crc=None):
        if crc is None:
            crc = crc16_x25(cbor_bytes)
        self.send_raw(frame(cbor_bytes + struct.pack("<H", crc)))

    def _ended(self):
        self.closed = True

    def frames(self, seconds):
        """The payloads (CRC checked and cut off) of the frames that arrive within
        the time; frames that fail their CRC are counted in bad_frames."""
        chunks = serialport.received(self.sock, time.monotonic() + seconds, self._ended)
        while True:
            while b"\x00" in self.pending:
                cut = self.pending.index(0)
                body = bytes(self.pending[:cut])
                del self.pending[:cut + 1]
                if not body:
                    continue
                payload = cobs_decode(body)
                if payload is None or len(payload) < 2 or crc16_x25(payload[:-2]) != struct.unpack("<H", payload[-2:])[0]:
                    self.bad_frames += 1
                    continue
                yield payload[:-2]
            data = next(chunks, None)
            if data is None:
                return
            self.pending += data

    def reply(self, request_id, seconds=None):
        """The reply to request_id, or None when none came in time."""
        for payload in self.frames(self.timeout if seconds is None else seconds):
            try:
                item, _ = cbor_decode(payload)
            except CborError:
                continue
            # Other peers' requests on the shared line carry a method id there.
            is_reply = isinstance(item, list) and len(item) == 3 and (
                item[1] is None or (isinstance(item[1], int) and item[1] < 0))
            if is_reply and item[0] == request_id:
                return Reply(*item)
        return None

    def call(self, method, params=(), request_id=None, seconds=None):
        if request_id is None:
            request_id = self.next_id
            self.next_id += 1
        self.send_payload(cbor_encode([request_id, method, list(params)]))
        return self.reply(request_id, seconds)

    def read_events(self, seconds=2.0):
        """Every event frame the server holds, decoded: [code, [parameters]] each.
        Reads until the buffer is empty, acknowledging as it goes."""
        stream = bytearray()
        position = 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            r = self.call(18, [position])
            if r is None or r.error is not None:
                break
            start, piece = r.results
            if start != position and not stream:
                position = start
            stream += piece
            position = (start + len(piece)) & 0xFFFF
            if not piece:
                break
        events = []
        for body in bytes(stream).split(b"\x00"):
            if not body:
                continue
            payload = cobs_decode(body)
            if payload is None:
                continue
            try:
                events.append(cbor_decode(payload)[0])
            except CborError:
                pass
        return events


# ---- Command line


# What the controller's error replies mean.
ERRORS = {
    -1012: "the peer's user level is too low: setting values needs the operator code of level 1, the storage,"
           " serial port, reset and update methods that of level 3; enter it first with the command code N",
    -1018: "a parameter has a value the method does not take",
    -1020: "a value or index out of range, or a value the controller's checks refuse",
    -1021: "not allowed by the host (run.sh --rpc-allow) or not supported here",
    -1023: "nothing to work on (no update image offset set)",
    -1024: "the controller's general refusal code, which does not tell the cause",
    -21085: "no such method",
    -21086: "a parameter of an unexpected type",
    -21087: "parameters missing",
    -21088: "the request is not an array of three elements",
    -21089: "the request's CRC was wrong",
    -21090: "no room for the reply",
    -21091: "no serial port the server sends on: none has that number, or it is the server's own",
    -21093: "bytes given for a value that is no byte block",
    -21094: "bytes of the wrong length for the byte block",
    -21095: "no such value",
    -21096: "the line is not shown",
    -21097: "no such line",
    -21098: "no such menu",
}

# The menu methods: the controller refuses them for a moment (three steps of its display) after
# the back key (key 6) ended the peer's remote session.
MENU_METHODS = range(1, 12)


def error_reading(code, method):
    """What an error reply's code means for the method called (None: not known)."""
    if code == -1024 and method in MENU_METHODS:
        return ("the menu methods (1 to 11) are refused for a moment after the back key (key 6) ended the remote"
                " session; call again%s" % ("; or a key outside 1..7" if method == 3 else ""))
    return ERRORS.get(code, "unknown error")


def parse_param(text):
    if text in ("true", "false", "null"):
        return {"true": True, "false": False, "null": None}[text]
    try:
        if text.startswith("hex:"):
            return bytes.fromhex(text[4:])
        if len(text) >= 2 and text[0] == text[-1] == '"':
            return text[1:-1]
        return int(text, 0)
    except ValueError:
        raise ValueError("%r is none of a number, true, false, null, hex:BYTES or \"text\"" % text) from None


def show(reply, method=None):
    """Prints the results; raises Failure for no reply or an error reply."""
    what = "method %d: " % method if method is not None else ""
    if reply is None:
        raise Failure(FAILED, "%sno reply" % what)
    if reply.error is not None:
        raise Failure(REFUSED, "%serror %d (%s)" % (what, reply.error, error_reading(reply.error, method)))
    print(reply.results)
    return True


def print_menu(reply):
    if reply is None or reply.error is not None:
        return show(reply, 2)
    menu, selected, row, lines = reply.results
    print("menu %d, selected line %d, cursor row %d" % (menu, selected, row))
    for n, line in enumerate(lines):
        label, label_value, value_text = line[0], line[1], line[2]
        visible = line[8]
        print("%3d %s %s%s%s" % (n, "v" if visible else "-", label or "",
                                 (" " + label_value) if label_value else "",
                                 (" = " + value_text) if value_text else ""))
    return True


# How long a reset waits at most for the host to end the line: it saves what changed first.
RESET_SECONDS = 30.0


def reset(peer, params):
    """Method 16 has no reply when it acts: the host saves and ends, which ends the line. A reset
    the server refuses (not allowed by the host, a user level too low, no parameter) gets an
    error reply."""
    request_id = peer.next_id
    peer.next_id += 1
    peer.send_payload(cbor_encode([request_id, 16, list(params)]))
    reply = peer.reply(request_id, max(peer.timeout, RESET_SECONDS))
    if reply is not None:
        return show(reply, 16)
    if not peer.closed:
        raise Failure(FAILED, "method 16: within %g s neither a refusal came nor did the host end the line to"
                              " restart" % max(peer.timeout, RESET_SECONDS))
    print("reset: the host ended the line to restart the controller (method 16 has no reply)")
    return True


# No value has this id: a write to it changes nothing, and answers "no such
# value" only to a peer whose user level lets it set values.
PROBE_VALUE_ID = 0xFFFF


def check_code(peer, code):
    """Method 5 answers [] to any code; whether the code opened a user level
    shows in the answer to a write that needs one (method 8 to no value)."""
    reply = peer.call(8, [PROBE_VALUE_ID, 0])
    if reply is None:
        raise Failure(FAILED, "method 8: no reply")
    if reply.error == -1012:
        raise Failure(REFUSED, "code %d opens no user level: it is not one of the controller's operator codes" % code)
    return True


def call(peer, method, params):
    if method == 16:
        return reset(peer, params)
    return show(peer.call(method, params), method)


def run(peer, words):
    command, args = words[0], words[1:]
    if command == "call":
        return call(peer, int(args[0], 0), [parse_param(a) for a in args[1:]])
    if command == "get":
        return call(peer, 12, [int(args[0], 0)])
    if command == "describe":
        params = [int(args[0], 0)] + ([True] if "--no-runs" in args else [])
        return call(peer, 6, params)
    if command == "show":
        flags = int(args[2], 0) if len(args) > 2 else 12
        return call(peer, 7, [int(args[0], 0), int(args[1], 0), flags])
    if command == "set":
        return call(peer, 8, [int(args[0], 0), parse_param(args[1])])
    if command == "code":
        call(peer, 5, [int(args[0], 0)])
        return check_code(peer, int(args[0], 0))
    if command == "key":
        for key in args:
            call(peer, 3, [int(key, 0)])
        return True
    if command == "reset":
        return reset(peer, [int(args[0], 0) if args else 0])
    if command == "menu":
        return print_menu(peer.call(2))
    if command == "path":
        return call(peer, 1, [])
    if command == "events":
        seconds = float(args[args.index("--seconds") + 1]) if "--seconds" in args else 0.0
        if seconds:
            time.sleep(seconds)
        for event in peer.read_events():
            print(event)
        return True
    if command == "version":
        return call(peer, 17, [])
    raise Failure(USAGE, "unknown command %s (see rpcpeer.py --help)" % command)


# The commands: the arguments each needs at least and takes at most (None: any number), how it is
# written and what it does.
COMMANDS = {
    "call": (1, None, "METHOD [PARAM ...]", "any method; a PARAM is a number, true, false, null, hex:0a0b or"
             " \"text\""),
    "get": (1, 1, "ID", "a value (method 12)"),
    "describe": (1, 2, "ID [--no-runs]", "its value, range and selectable runs (6)"),
    "show": (2, 3, "ID VALUE [FLAGS]", "a value's text as the display shows it (7; FLAGS 12 unless given)"),
    "set": (2, 2, "ID VALUE", "set a value (8); VALUE a number or hex:bytes"),
    "code": (1, 1, "CODE", "enter an operator code (5); a code that opens no user level is refused (status 3)"),
    "key": (1, None, "N [N ...]", "press keys 1..7 (3): 1 left, 2 right, 3 up, 4 down, 5 OK, 6 back, 7 special"),
    "menu": (0, 0, "", "the current menu and its lines (2)"),
    "path": (0, 0, "", "the menu stack (1)"),
    "events": (0, 2, "[--seconds S]", "read the events (18), decoded, after S seconds (0 unless given)"),
    "version": (0, 0, "", "the versions (17)"),
    "reset": (0, 1, "[PARAMETER]", "restart the controller (16) with PARAMETER (0 unless given); it needs --rpc-allow"
              " reset and the user level 3 code; it ends when the host ends the line to restart, a refusal is told"),
}


def command_lines(names=None):
    """The commands' lines of the help: how each is written and what it does."""
    lines = []
    for name, (_, _, usage, text) in COMMANDS.items():
        if names is None or name in names:
            head = ("  %s %s" % (name, usage)).rstrip()
            lines += textwrap.wrap(text, 79, initial_indent="%-28s" % head, subsequent_indent=" " * 28)
    return "\n".join(lines) + "\n"


def check_command(words):
    if not words:
        raise Failure(USAGE, "a command is needed (see rpcpeer.py --help)")
    if words[0] not in COMMANDS:
        raise Failure(USAGE, "unknown command %s (see rpcpeer.py --help)" % words[0])
    least, most, usage, _ = COMMANDS[words[0]]
    given = len(words) - 1
    if given < least or most is not None and given > most:
        written = "is written %s %s" % (words[0], usage) if usage else "takes no arguments"
        raise Failure(USAGE, "%s %s (see rpcpeer.py %s --help)" % (words[0], written, words[0]))
    for word in words[2:3] if words[0] == "set" else words[2:] if words[0] == "call" else []:
        try:
            parse_param(word)
        except ValueError as error:
            raise Failure(USAGE, "%s: %s" % (words[0], error))
    numbers = words[1:2] if words[0] in ("set", "call") else words[1:]
    for at, word in enumerate(numbers):
        # A value's name is looked up once the whole command line is read.
        named = at == 0 and words[0] in VALUE_COMMANDS and word.strip()[:1].isalpha()
        if word not in ("--no-runs", "--seconds") and not named:
            try:
                float(word) if words[0] == "events" else int(word, 0)
            except ValueError:
                raise Failure(USAGE, "%s: %s is no number" % (words[0], word))


def main(argv=None):
    return serialport.main(lambda: run_command_line(sys.argv[1:] if argv is None else argv))


def command_help(argv):
    """The help of the command before --help, or None when --help asks for the tool's."""
    for at, word in enumerate(argv):
        if word in ("-h", "--help"):
            named = [w for w in argv[:at] if w in COMMANDS]
            return "usage: rpcpeer.py --port P %s %s\n" % (named[-1], COMMANDS[named[-1]][2]) + command_lines(
                named[-1:]) if named else None
    return None


# The tool's own options, which no command takes: they may stand anywhere, as buspeer.py's do.
TOOL_OPTIONS = ("--port", "--host", "--timeout", "--values")
# The commands whose first argument is a value: its id, or its name.
VALUE_COMMANDS = ("get", "describe", "show", "set")


def look_up_names(words, values):
    """The command with a value's name as its id, looked up in the value list."""
    if words[0] in VALUE_COMMANDS and len(words) > 1 and words[1].strip()[:1].isalpha():
        try:
            return words[:1] + [str(value_names.value_id(words[1], values))] + words[2:]
        except ValueError as error:
            raise Failure(USAGE, "%s: %s" % (words[0], error))
    return words


def hoist_options(argv):
    """The arguments with the tool's own options (and their values) moved to the front."""
    front, rest = [], []
    at = 0
    while at < len(argv):
        word = argv[at]
        if word.split("=", 1)[0] in TOOL_OPTIONS:
            taken = 1 if "=" in word else 2
            front += argv[at:at + taken]
            at += taken
        else:
            rest.append(word)
            at += 1
    return front + rest


def run_command_line(argv):
    argv = hoist_options(argv)
    one = command_help(argv)
    if one is not None:
        sys.stdout.write(one)
        return 0
    parser = Parser(prog="rpcpeer.py", description=__doc__ % {"commands": command_lines()},
                    formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=tcp_port, required=True, help="the TCP port of the server's serial port")
    parser.add_argument("--host", default="127.0.0.1", help="the host's address (default 127.0.0.1)")
    parser.add_argument("--timeout", type=seconds, default=5.0, help="seconds to wait for a reply (default 5)")
    parser.add_argument("--values", metavar="FILE", help="the value list the names are looked up in (default: the"
                        " build's of this checkout, build/src/values/generated/values/value_list.tsv)")
    parser.add_argument("words", nargs=argparse.REMAINDER, metavar="COMMAND ...", help="the commands (above)")
    args = parser.parse_args(argv)
    commands, current = [], []
    for word in args.words:
        if word == "--":
            if current:
                commands.append(current)
            current = []
        else:
            current.append(word)
    if current:
        commands.append(current)
    for words in commands or [[]]:
        check_command(words)
    commands = [look_up_names(words, args.values) for words in commands]
    try:
        peer = Peer(args.port, args.host, args.timeout)
    except OSError as error:
        raise Failure(FAILED, "cannot reach the remote procedure server on %s:%d: %s (is the host running with"
                      " --rpc --uart 4=%d?)" % (args.host, args.port, error.strerror or error, args.port))
    try:
        for words in commands:
            run(peer, words)
    except ValueError as error:
        raise Failure(USAGE, str(error))
    finally:
        peer.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
