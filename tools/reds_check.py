#!/usr/bin/env python3
"""Shows what a storage area file or a settings buffer file holds.

Written from the byte layouts alone, so that it can check what the
controller stores:

Storage block (256 bytes): 240 data bytes and a 16-byte trailer, all
little-endian: u32 magic 0x47110815, u32 CRC-32 of the data, u32 image tag
(the same in every block of one save), u32 CRC-32 of the trailer's first 12
bytes.

Area 1 (size S) holds settings block 1 from 0 and settings block 2 from S/2,
area 0 the storage statistics from 0. Each target has a primary copy at its
base and a mirror copy a quarter of the area further (half of it for area 0).
A copy holds the raw image of the target from its start and, 274 blocks
further, the keyed image: settings-buffer chunks of 240 bytes followed by
five terminator blocks.

Settings-buffer chunk (240 bytes in storage, 512 in buffers and files): a
header record {u16 0, u16 data version, u16 format, u16 CRC-16/X-25 of the
six bytes before}, then for formats 2 (keys are value ids) and 3 (keys are
storage keys) the byte 0xBF, CBOR pairs key/value (integers, byte strings)
and 0xFF to the end. Formats 0 and 1 are sequences of fixed records
{u16 id or u32 key, i32 value, u16 CRC-16}; a record with id or key 0 is a
header record (value: data version | format << 16). A terminator block is
thirty empty header records.

Usage:
  reds_check.py area FILE [--area N] [--pairs] [--keys keys.tsv]
      (without --area the area is taken from the host's file name, area-0.bin
      or area-1.bin, else from the file's size)
  reds_check.py buffer FILE [--chunk 512] [--pairs] [--keys keys.tsv]

A failure is one line on standard error that starts with "Error:". Exit
status: 0 no problem found; 1 a problem was found; 2 a wrong command line;
4 FILE or the keys file cannot be read.
"""

import os
import re
import struct
import sys
import zlib

import serialport

# Exit status: a file that cannot be read (the host's status for it).
FILE_ERROR = 4
# More than any storage area or settings buffer file holds: a device or an endless pipe ends there.
LARGEST = 1 << 26

BLOCK = 256
DATA = BLOCK - 16
MAGIC = 0x47110815
SLOT = ((65535 + BLOCK) // DATA) * BLOCK
TERMINATORS = 5
VERSION_WORD = 32254

# name, area, size, offset of the CRC-16 slot (None: the record's own CRC)
TARGETS = {
    1: [("block1", 15184, 15180), ("block2", 2440, 2438)],
    0: [("statistics", 22, 20)],
}
STATISTICS_FIELDS = [
    "marker", "starts", "block1_save_requests", "block1_load_failures", "block1_fallbacks",
    "block1_ram_check_failures", "block2_save_requests", "block2_load_failures", "block2_fallbacks",
    "block2_ram_check_failures", "crc",
]


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def crc32(data):
    return zlib.crc32(bytes(data)) & 0xFFFFFFFF


class Block:
    def __init__(self, raw):
        self.data = raw[:DATA]
        magic, data_crc, tag, trailer_crc = struct.unpack_from("<IIII", raw, DATA)
        self.magic = magic
        self.tag = tag
        self.data_ok = data_crc == crc32(self.data)
        self.trailer_ok = trailer_crc == crc32(raw[DATA:DATA + 12])
        self.good = magic == MAGIC and self.data_ok and self.trailer_ok
        self.erased = raw == b"\xff" * BLOCK

    def describe(self):
        if self.erased:
            return "erased"
        parts = ["magic %s" % ("ok" if self.magic == MAGIC else "0x%08X" % self.magic),
                 "data CRC %s" % ("ok" if self.data_ok else "bad"),
                 "trailer CRC %s" % ("ok" if self.trailer_ok else "bad"),
                 "tag 0x%08X" % self.tag]
        return ", ".join(parts)


# ---- Settings-buffer chunks


class Malformed(Exception):
    pass


def cbor_head(data, pos, limit):
    if pos >= limit:
        raise Malformed("item runs past the chunk")
    initial = data[pos]
    major, info = initial >> 5, initial & 0x1F
    if info < 24:
        return major, info, pos + 1
    if info > 26:
        raise Malformed("head 0x%02X" % initial)
    size = 1 << (info - 24)
    if pos + 1 + size > limit:
        raise Malformed("head runs past the chunk")
    return major, int.from_bytes(data[pos + 1:pos + 1 + size], "big"), pos + 1 + size


def cbor_item(data, pos, limit):
    major, argument, pos = cbor_head(data, pos, limit)
    if major == 0:
        return argument, pos
    if major == 1:
        return -1 - argument, pos
    if major == 2:
        if pos + argument > limit:
            raise Malformed("byte string runs past the chunk")
        return bytes(data[pos:pos + argument]), pos + argument
    raise Malformed("major type %d" % major)


class Chunk:
    """One settings-buffer chunk: its header, pairs or records, and problems."""

    def __init__(self, data):
        self.size = len(data)
        self.version = None
        self.format = 0
        self.header_ok = False
        self.pairs = []      # (key, value) in the order stored
        self.records = []    # (id or key, value) of the older formats
        self.problems = []
        self.content = False
        self._parse(bytes(data))

    def _parse(self, data):
        pos = 0
        while not self.format & 2:
            size = 10 if self.format == 1 else 8
            if len(data) - pos < size:
                return
            record = data[pos:pos + size]
            pos += size
            if crc16(record[:-2]) != struct.unpack_from("<H", record, size - 2)[0]:
                self.content = True
                self.problems.append("record at %d: CRC bad" % (pos - size))
                continue
            key = struct.unpack_from("<I" if self.format == 1 else "<H", record)[0]
            value = struct.unpack_from("<i", record, size - 6)[0]
            if key == 0:
                self.header_ok = True
                self.version = value & 0xFFFF
                self.format = (value >> 16) & 0xFFFF
                continue
            self.content = True
            self.records.append((key, value))
        self.content = True
        if pos >= len(data) or data[pos] != 0xBF:
            self.problems.append("no map after the header")
            return
        pos += 1
        limit = len(data) - 1
        while pos < len(data):
            if data[pos] == 0xFF:
                if any(b != 0xFF for b in data[pos:]):
                    self.problems.append("bytes after the break are not 0xFF")
                return
            try:
                key, pos = cbor_item(data, pos, limit)
                value, pos = cbor_item(data, pos, limit)
            except Malformed as problem:
                self.problems.append("at %d: %s" % (pos, problem))
                return
            self.pairs.append((key, value))
        self.problems.append("no break")

    def kind(self):
        if not self.content:
            return "terminator" if self.header_ok else "empty"
        return "format %d" % self.format


def format_value(value):
    if isinstance(value, bytes):
        return "h'%s'" % value.hex()
    return str(value)


def read_file(path):
    """The file's bytes; one that cannot be read, or is larger than any the tool reads, is a Failure."""
    try:
        with open(path, "rb") as handle:
            data = handle.read(LARGEST + 1)
    except OSError as error:
        raise serialport.Failure(FILE_ERROR, "cannot read %s: %s" % (path, serialport.reason(error))) from None
    if len(data) > LARGEST:
        raise serialport.Failure(FILE_ERROR, "%s holds more than %d bytes, more than any storage area or"
                                 " settings buffer file" % (path, LARGEST))
    return data


def load_names(path):
    names = {}
    if path:
        try:
            text = read_file(path).decode("utf-8")
        except UnicodeDecodeError as error:
            raise serialport.Failure(FILE_ERROR, "%s is not UTF-8 text (%s)" % (path, error)) from None
        for line in text.splitlines():
            if line.startswith("#") or "\t" not in line:
                continue
            key, name = line.split("\t")[:2]
            if key.isdigit():
                names[int(key)] = name
    return names


def print_pairs(out, prefix, chunk, names):
    for key, value in chunk.pairs:
        name = names.get(key, "")
        out.write("%s key %d%s = %s\n" % (prefix, key, " (%s)" % name if name else "", format_value(value)))
    for key, value in chunk.records:
        out.write("%s record %d = %d\n" % (prefix, key, value))


# ---- Storage areas


def read_blocks(area, start, count):
    for index in range(count):
        position = start + index * BLOCK
        if position + BLOCK > len(area):
            return
        yield position, Block(area[position:position + BLOCK])


def check_raw(out, label, area, start, size, crc_offset):
    count = (size + DATA - 1) // DATA
    blocks = list(read_blocks(area, start, count))
    good = [b for _, b in blocks if b.good]
    tags = sorted({b.tag for b in good})
    image = b"".join(b.data for _, b in blocks)[:size]
    line = "%s raw: %d blocks at %d, %d good" % (label, count, start, len(good))
    whole = len(good) == count and len(tags) == 1
    if tags:
        line += ", tag%s %s" % ("s" if len(tags) > 1 else "", " ".join("0x%08X" % t for t in tags))
    if len(image) == size:
        stored = struct.unpack_from("<H", image, crc_offset)[0]
        computed = crc16(image[:crc_offset])
        line += ", CRC-16 stored 0x%04X computed 0x%04X" % (stored, computed)
        whole = whole and stored == computed
        if label.startswith("block"):
            line += ", version %d" % struct.unpack_from("<H", image, 0)[0]
    line += ", %s" % ("whole" if whole else "NOT whole")
    out.write(line + "\n")
    for position, block in blocks:
        if not block.good:
            out.write("%s raw block at %d: %s\n" % (label, position, block.describe()))
    return image if whole else None


def check_keyed(out, label, area, start, end, pairs, names):
    chunks = 0
    pair_count = 0
    bad = 0
    tags = set()
    terminators = 0
    position = start
    while position + BLOCK <= min(end, len(area)):
        block = Block(area[position:position + BLOCK])
        if not block.good:
            if block.erased and chunks == 0:
                break
            bad += 1
            out.write("%s keyed block at %d: %s\n" % (label, position, block.describe()))
            if bad > 10 or block.erased:
                break
            position += BLOCK
            continue
        tags.add(block.tag)
        chunk = Chunk(block.data)
        if not chunk.content:
            terminators += 1
            if terminators == TERMINATORS:
                break
            position += BLOCK
            continue
        if terminators:
            out.write("%s keyed block at %d: content after a terminator\n" % (label, position))
            break
        chunks += 1
        pair_count += len(chunk.pairs) + len(chunk.records)
        for problem in chunk.problems:
            out.write("%s keyed chunk at %d: %s\n" % (label, position, problem))
        if pairs:
            print_pairs(out, "%s keyed chunk %d:" % (label, chunks - 1), chunk, names)
        position += BLOCK
    whole = bad == 0 and len(tags) == 1 and terminators == TERMINATORS
    out.write("%s keyed: %d chunks at %d, %d pairs, %d bad blocks, %d terminators, tag%s %s, %s\n" % (
        label, chunks, start, pair_count, bad, terminators, "s" if len(tags) != 1 else "",
        " ".join("0x%08X" % t for t in sorted(tags)) or "none", "whole" if whole else "NOT whole"))
    return whole


def check_area(out, data, area_index, pairs, names):
    size = len(data)
    out.write("area %d: %d bytes\n" % (area_index, size))
    targets = TARGETS[area_index]
    problems = 0
    for number, (name, length, crc_offset) in enumerate(targets):
        if area_index == 1:
            base, region, mirror = number * size // 2, size // 2, size // 4
        else:
            base, region, mirror = 0, size, size // 2
        for copy, offset in (("primary", 0), ("mirror", mirror)):
            label = "%s %s" % (name, copy)
            start = base + offset
            image = check_raw(out, label, data, start, length, crc_offset)
            if image is None:
                problems += 1
            elif name == "statistics":
                values = struct.unpack("<11H", image)
                out.write("%s: %s\n" % (label, " ".join("%s=%d" % kv for kv in zip(STATISTICS_FIELDS, values))))
            end = base + (mirror if copy == "primary" else region)
            if not check_keyed(out, label, data, start + SLOT, end, pairs, names):
                problems += 1
    return problems


# The size of each storage area file the host keeps (area-0.bin, area-1.bin).
AREA_SIZES = {0: 0x300000, 1: 0x100000}


def area_of(path, size):
    """The storage area a file is, by its name as the host names it, else by its size."""
    match = re.fullmatch(r"area-(\d+)\.bin", os.path.basename(path))
    if match and int(match.group(1)) in AREA_SIZES:
        return int(match.group(1))
    by_size = [area for area, length in AREA_SIZES.items() if length == size]
    if by_size:
        return by_size[0]
    raise serialport.Failure(serialport.USAGE, "%s: which storage area is it? Neither its name (area-0.bin,"
                             " area-1.bin) nor its size (%d bytes; area 0 has %d, area 1 %d) tells; give --area 0"
                             " or --area 1" % (path, size, AREA_SIZES[0], AREA_SIZES[1]))


def check_buffer(out, data, chunk_size, pairs, names):
    out.write("buffer: %d bytes, %d chunks of %d\n" % (len(data), (len(data) + chunk_size - 1) // chunk_size,
                                                       chunk_size))
    problems = 0
    total = 0
    for index in range(0, len(data), chunk_size):
        chunk = Chunk(data[index:index + chunk_size])
        header = "header %s, data version %s" % ("ok" if chunk.header_ok else "bad", chunk.version)
        out.write("chunk %d: %s, %s, %d pairs\n" % (index // chunk_size, chunk.kind(), header,
                                                    len(chunk.pairs) + len(chunk.records)))
        for problem in chunk.problems:
            out.write("chunk %d: %s\n" % (index // chunk_size, problem))
            problems += 1
        if pairs:
            print_pairs(out, "chunk %d:" % (index // chunk_size), chunk, names)
        total += len(chunk.pairs) + len(chunk.records)
    out.write("buffer: %d pairs\n" % total)
    return problems


def main(argv=None, out=sys.stdout):
    parser = serialport.Parser(description=__doc__.split("\n")[0])
    parser.add_argument("kind", choices=["area", "buffer"])
    parser.add_argument("file")
    parser.add_argument("--area", type=int, choices=[0, 1],
                        help="which storage area the file is (default: by its name, area-N.bin, or its size)")
    parser.add_argument("--chunk", type=int, default=512, help="chunk size of a buffer file")
    parser.add_argument("--pairs", action="store_true", help="print every key/value pair")
    parser.add_argument("--keys", help="keys.tsv (key, tab, name) to name the keys")
    args = parser.parse_args(argv)
    data = read_file(args.file)
    names = load_names(args.keys)
    if args.kind == "area":
        area = args.area if args.area is not None else area_of(args.file, len(data))
        problems = check_area(out, data, area, args.pairs, names)
    else:
        problems = check_buffer(out, data, args.chunk, args.pairs, names)
    out.write("%d problems\n" % problems)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(serialport.main(main))
