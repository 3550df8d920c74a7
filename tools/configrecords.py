#!/usr/bin/env python3
"""Builds and reads the controller's configuration-record chains: the file
that run.sh --config hands the controller (value presets, version texts).

  configrecords.py build SOURCE OUTPUT   write the chain of the records SOURCE describes
  configrecords.py show FILE             list the records of a chain, as the controller reads them

SOURCE is text, one line each (# starts a comment):

  preset base [order N] [ignored]   value presets applied over the defaults at every load of the
                                    defaults (a new data directory, a reset to the defaults)
  preset N [order N] [ignored]      value presets of Schema N (0 to 9999): choosing N applies them
                                    over the defaults, then the article's own preset N if it has one
    NAME = VALUE                    a value of the last preset: its name (or id) and its raw number
                                    as --get shows it in [raw ...] (a temperature in tenths)
  strings "A" "B" "C"               the version texts: A the second processor's version
                                    (Vado_Versionsnummer), B its article number (Vado_Artikelnummer)
  word N                            a 32-bit word

Records of equal order go in the order written; a lower order first (-100 to 100, 0 when not
given). `ignored` keeps a preset in the file without applying it. An end record closes the chain.

The records: a 28-byte header (magic 0xCAFEFACE, total length, type, subtype, order, payload
length, CRC-32 of the payload, CRC-32 of the header's first 24 bytes; little-endian), then the
payload. Type 4 value presets (subtype 1 the base set, N + 2 set N): flags (bit 0 ignored), then
u16 id and u32 value each; type 5 three texts ended by 0; type 6 a u32; type 2 the end.
Names are checked against the value list in data/values; the tool needs Python 3 only. A
failure is one line that starts with "Error:"; exit status (as run.sh's for the same causes) 0
done, 2 a wrong command line, 3 a source or chain that is refused (a wrong line or name, not
UTF-8, a damaged chain), 4 a file cannot be read or written.
"""

import os
import re
import shlex
import struct
import sys
import zlib

MAGIC = 0xCAFEFACE
HEADER = 28
END, PRESET, STRINGS, WORD = 2, 4, 5, 6
SCHEMA_LAST = 9999
# The longest chain the controller keeps.
CHAIN_LIMIT = 65536
USAGE, REFUSED, FILE_ERROR = 2, 3, 4
TYPE_NAMES = {END: "end", PRESET: "value presets", STRINGS: "strings", WORD: "word"}


class Failure(Exception):
    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


def record(kind, subtype, order, payload):
    head = struct.pack("<IIHHb3xII", MAGIC, HEADER + len(payload), kind, subtype, order, len(payload),
                       zlib.crc32(payload))
    return head + struct.pack("<I", zlib.crc32(head)) + payload


# ---- The value list


class Values:
    """Names, ids and types of the values, read from data/values."""

    def __init__(self):
        tools = os.path.dirname(os.path.abspath(__file__))
        sys.path.insert(0, tools)
        from valuelist import Build  # noqa: E402
        data = os.path.join(tools, "..", "data")
        build = Build(os.path.join(data, "values"), os.path.join(data, "ranges"), os.path.join(data, "formats"))
        self.by_name = {v.name: v for v in build.values}
        self.by_id = {v.id: v for v in build.values}

    def find(self, text):
        value = self.by_id.get(int(text)) if text.isdigit() else self.by_name.get(text)
        if value is None:
            raise ValueError("no value %s" % text)
        return value

    @staticmethod
    def raw(value, text):
        """The u32 the controller's write takes for the value's raw number."""
        try:
            number = int(text, 0)
        except ValueError:
            raise ValueError("%s takes a raw number, not %s" % (value.name, text)) from None
        kind = value.vtype
        if kind.category == "alias":
            raise ValueError("%s is a unit alias: name its unit copy (%s_C, %s_K, ...)" % ((value.name,) * 3))
        if kind.category not in ("int", "bit"):
            raise ValueError("%s holds nothing a preset can set (%s)" % (value.name, kind.spelling))
        if kind.category == "bit":
            low, high = 0, 1
        elif kind.signed:
            low, high = -(1 << (8 * kind.size - 1)), (1 << (8 * kind.size - 1)) - 1
        else:
            low, high = 0, (1 << (8 * kind.size)) - 1
        if not low <= number <= high:
            raise ValueError("%s is %s: %d is outside %d to %d" % (value.name, kind.spelling, number, low, high))
        return number & 0xFFFFFFFF


# ---- build


def parse_preset_head(words):
    if len(words) < 2:
        raise ValueError("preset needs base or a number 0 to %d" % SCHEMA_LAST)
    if words[1] == "base":
        subtype = 1
    elif words[1].isdigit() and int(words[1]) <= SCHEMA_LAST:
        subtype = int(words[1]) + 2
    else:
        raise ValueError("preset needs base or a number 0 to %d, not %s" % (SCHEMA_LAST, words[1]))
    order, flags, rest = 0, 0, words[2:]
    while rest:
        if rest[0] == "ignored":
            flags, rest = 1, rest[1:]
        elif rest[0] == "order" and len(rest) > 1 and re.fullmatch(r"-?\d+", rest[1]) and -100 <= int(rest[1]) <= 100:
            order, rest = int(rest[1]), rest[2:]
        else:
            raise ValueError("after preset %s: order N (-100 to 100) or ignored, not %s" % (words[1], rest[0]))
    return subtype, order, flags


def build(source_text, values):
    records = []  # [kind, subtype, order, payload bytearray]
    preset = None
    for number, line in enumerate(source_text.splitlines(), start=1):
        text = line.split("#", 1)[0].strip() if not line.lstrip().startswith("strings") else line.strip()
        if not text:
            continue
        try:
            if "=" in text and not text.startswith(("strings", "preset", "word")):
                if preset is None:
                    raise ValueError("a value before any preset line")
                name, value_text = (part.strip() for part in text.split("=", 1))
                value = values.find(name)
                preset[3] += struct.pack("<HI", value.id, values.raw(value, value_text))
                continue
            words = shlex.split(text, comments=True)
            if words[0] == "preset":
                subtype, order, flags = parse_preset_head(words)
                preset = [PRESET, subtype, order, bytearray(struct.pack("<I", flags))]
                records.append(preset)
            elif words[0] == "strings":
                if not 1 <= len(words) - 1 <= 3:
                    raise ValueError("strings takes one to three quoted texts")
                texts = [w.encode("utf-8") for w in words[1:]]
                if any(b"\0" in t for t in texts) or any(len(t) > 31 for t in texts[:2]):
                    raise ValueError("a version text holds at most 31 bytes and no zero")
                records.append([STRINGS, 0, 0, bytearray(b"".join(t + b"\0" for t in texts))])
                preset = None
            elif words[0] == "word":
                if len(words) != 2:
                    raise ValueError("word takes one number")
                records.append([WORD, 0, 0, bytearray(struct.pack("<I", int(words[1], 0) & 0xFFFFFFFF))])
                preset = None
            else:
                raise ValueError("unknown line: %s" % words[0])
        except ValueError as e:
            raise Failure(REFUSED, "line %d: %s" % (number, e)) from None
    for kind, subtype, _, payload in records:
        if kind == PRESET and len(payload) == 4:
            raise Failure(REFUSED, "preset %s sets no value" % ("base" if subtype == 1 else subtype - 2))
    chain = b"".join(record(k, s, o, bytes(p)) for k, s, o, p in records) + record(END, 0, 0, b"")
    if len(chain) > CHAIN_LIMIT:
        raise Failure(REFUSED, "the chain is %d bytes; the controller keeps at most %d" % (len(chain), CHAIN_LIMIT))
    return chain


# ---- show


def records_of(chain):
    """(offset, kind, subtype, order, payload) of each record up to the end record; a damaged one
    raises Failure with where and why, as the controller refuses the chain."""
    offset = 0
    while True:
        available = len(chain) - offset
        where = "record at byte %d" % offset
        if available < 8:
            raise Failure(REFUSED, "%s: the chain ends without an end record" % where)
        magic, total = struct.unpack_from("<II", chain, offset)
        if magic != MAGIC:
            raise Failure(REFUSED, "%s: no record (magic 0x%08X)" % (where, magic))
        if total > available:
            raise Failure(REFUSED, "%s: its length %d runs past the end" % (where, total))
        if available < HEADER:
            raise Failure(REFUSED, "%s: the header is cut" % where)
        _, _, kind, subtype, order, length, payload_crc, header_crc = struct.unpack_from("<IIHHb3xIII", chain, offset)
        if zlib.crc32(chain[offset:offset + 24]) != header_crc:
            raise Failure(REFUSED, "%s: the header's CRC-32 does not match" % where)
        if total < HEADER + length:
            raise Failure(REFUSED, "%s: its payload of %d bytes does not fit its length %d" % (where, length, total))
        payload = chain[offset + HEADER:offset + HEADER + length]
        if zlib.crc32(payload) != payload_crc:
            raise Failure(REFUSED, "%s: the payload's CRC-32 does not match" % where)
        yield offset, kind, subtype, order, payload
        offset += total
        if kind == END:
            return


def show(chain, values):
    lines = []
    for offset, kind, subtype, order, payload in records_of(chain):
        head = "%6d  %s" % (offset, TYPE_NAMES.get(kind, "type %d" % kind))
        if kind == PRESET:
            flags = struct.unpack_from("<I", payload)[0] if len(payload) >= 4 else 0
            which = "base" if subtype == 1 else "%d" % (subtype - 2) if subtype >= 2 else "subtype 0"
            lines.append("%s %s, order %d%s" % (head, which, order, ", ignored" if flags & 1 else ""))
            for at in range(4, len(payload) - 5, 6):
                value_id, raw = struct.unpack_from("<HI", payload, at)
                value = values.by_id.get(value_id) if values else None
                name = value.name if value else "id %d" % value_id
                if value and value.vtype.signed and raw >= 1 << 31:
                    raw -= 1 << 32
                lines.append("          %s = %d" % (name, raw))
        elif kind == STRINGS:
            texts = payload.split(b"\0")[:-1] if payload.endswith(b"\0") else payload.split(b"\0")
            lines.append(head + " " + " ".join('"%s"' % t.decode("utf-8", "replace") for t in texts))
        elif kind == WORD and len(payload) >= 4:
            lines.append("%s 0x%08X" % (head, struct.unpack_from("<I", payload)[0]))
        else:
            lines.append(head)
    return "\n".join(lines)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as e:
        raise Failure(FILE_ERROR, "cannot read %s: %s" % (path, e.strerror)) from None


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "build":
            try:
                source = read(argv[1]).decode("utf-8")
            except UnicodeDecodeError:
                raise Failure(REFUSED, "%s is not UTF-8 text" % argv[1]) from None
            try:
                chain = build(source, Values())
            except Failure as e:
                raise Failure(e.status, "%s: %s" % (argv[1], e)) from None
            try:
                with open(argv[2], "wb") as f:
                    f.write(chain)
            except OSError as e:
                raise Failure(FILE_ERROR, "cannot write %s: %s" % (argv[2], e.strerror)) from None
            return 0
        if len(argv) == 2 and argv[0] == "show":
            chain = read(argv[1])
            try:
                print(show(chain, Values()))
            except Failure as e:
                raise Failure(e.status, "%s: %s" % (argv[1], e)) from None
            return 0
        if argv in (["-h"], ["--help"]):
            print(__doc__.strip())
            return 0
        raise Failure(USAGE, "usage: configrecords.py build SOURCE OUTPUT | show FILE (--help tells more)")
    except Failure as e:
        print("Error: %s" % e, file=sys.stderr)
        return e.status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
