#!/usr/bin/env python3
"""A peer of the controller's remote procedure server, over the Java host's
serial port on TCP (run.sh --rpc 1 --uart 1=PORT).

Frames are 0x00, the COBS encoding of a payload, 0x00. A request's or
reply's payload is a CBOR array followed by its CRC-16/X-25, low byte
first: a request [id, method, [parameters]], a reply [id, null, [results]],
an error reply [id or null, code, null]. Events wait in the server as COBS
frames without CRC ([code, [parameters]]) and are read with method 18.

  rpcpeer.py --port P call METHOD [PARAM ...]   any method; a PARAM is a number,
                                               true, false, null, hex:0a0b or "text"
  rpcpeer.py --port P get ID                   a value (method 12)
  rpcpeer.py --port P describe ID [--no-runs]  range and selectable runs (6)
  rpcpeer.py --port P show ID VALUE [FLAGS]    a value's text as shown (7; flags 12)
  rpcpeer.py --port P set ID VALUE             set a value (8); VALUE or hex:bytes
  rpcpeer.py --port P code CODE                enter an operator code (5)
  rpcpeer.py --port P key N [N ...]            press keys 1..7 (3): 1 left, 2 right,
                                               3 up, 4 down, 5 OK, 6 back, 7 special
  rpcpeer.py --port P menu                     the current menu and its lines (2)
  rpcpeer.py --port P path                     the menu stack (1)
  rpcpeer.py --port P events [--seconds S]     read the events (18), decoded
  rpcpeer.py --port P version                  versions (17)

Several commands may follow one another on one connection, separated by
"--" (for example: code 1234 -- set 70 1). The tool is the Python standard
library only. Exit status 0 when every request was answered without an
error, 1 otherwise.
"""

import argparse
import struct
import sys
import time

import serialport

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
        self.timeout = timeout
        self.pending = bytearray()
        self.next_id = 1
        self.bad_frames = 0

    def close(self):
        self.sock.close()

    def send_raw(self, data):
        self.sock.sendall(data)

    def send_payload(self, cbor_bytes, crc=None):
        if crc is None:
            crc = crc16_x25(cbor_bytes)
        self.send_raw(frame(cbor_bytes + struct.pack("<H", crc)))

    def frames(self, seconds):
        """The payloads (CRC checked and cut off) of the frames that arrive within
        the time; frames that fail their CRC are counted in bad_frames."""
        chunks = serialport.received(self.sock, time.monotonic() + seconds)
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


def parse_param(text):
    if text in ("true", "false", "null"):
        return {"true": True, "false": False, "null": None}[text]
    if text.startswith("hex:"):
        return bytes.fromhex(text[4:])
    if len(text) >= 2 and text[0] == text[-1] == '"':
        return text[1:-1]
    return int(text, 0)


def show(reply):
    if reply is None:
        print("no reply")
        return False
    if reply.error is not None:
        print("error %d" % reply.error)
        return False
    print(reply.results)
    return True


def print_menu(reply):
    if reply is None or reply.error is not None:
        return show(reply)
    menu, selected, row, lines = reply.results
    print("menu %d, selected line %d, cursor row %d" % (menu, selected, row))
    for n, line in enumerate(lines):
        label, label_value, value_text = line[0], line[1], line[2]
        visible = line[8]
        print("%3d %s %s%s%s" % (n, "v" if visible else "-", label or "",
                                 (" " + label_value) if label_value else "",
                                 (" = " + value_text) if value_text else ""))
    return True


def run(peer, words):
    if not words:
        raise SystemExit("a command is needed (see --help)")
    command, args = words[0], words[1:]
    if command == "call":
        return show(peer.call(int(args[0], 0), [parse_param(a) for a in args[1:]]))
    if command == "get":
        return show(peer.call(12, [int(args[0], 0)]))
    if command == "describe":
        params = [int(args[0], 0)] + ([True] if "--no-runs" in args else [])
        return show(peer.call(6, params))
    if command == "show":
        flags = int(args[2], 0) if len(args) > 2 else 12
        return show(peer.call(7, [int(args[0], 0), int(args[1], 0), flags]))
    if command == "set":
        return show(peer.call(8, [int(args[0], 0), parse_param(args[1])]))
    if command == "code":
        return show(peer.call(5, [int(args[0], 0)]))
    if command == "key":
        ok = True
        for key in args:
            ok = show(peer.call(3, [int(key, 0)])) and ok
        return ok
    if command == "menu":
        return print_menu(peer.call(2))
    if command == "path":
        return show(peer.call(1))
    if command == "events":
        seconds = float(args[args.index("--seconds") + 1]) if "--seconds" in args else 0.0
        if seconds:
            time.sleep(seconds)
        for event in peer.read_events():
            print(event)
        return True
    if command == "version":
        return show(peer.call(17))
    raise SystemExit("unknown command %s (see --help)" % command)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, required=True, help="the TCP port of the server's serial port")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--timeout", type=float, default=5.0, help="seconds to wait for a reply")
    parser.add_argument("words", nargs=argparse.REMAINDER)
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
    peer = Peer(args.port, args.host, args.timeout)
    try:
        ok = all([run(peer, words) for words in commands]) if commands else run(peer, [])
    finally:
        peer.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
