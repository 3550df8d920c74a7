"""Placing the values' variables in the three blocks of the value store."""

from __future__ import annotations

from .model import BLOCK_TITLES, BLOCKS, Family, Value, ValueListError


def align_up(n: int, a: int) -> int:
    return (n + a - 1) // a * a


class BlockSpace:
    """The free byte ranges of one block, handed out first-fit."""

    def __init__(self, size: int):
        self.size = size
        self.free = [[0, size]]

    def take(self, start: int, length: int) -> bool:
        end = start + length
        for i, (lo, hi) in enumerate(self.free):
            if lo <= start and end <= hi:
                pieces = []
                if lo < start:
                    pieces.append([lo, start])
                if end < hi:
                    pieces.append([end, hi])
                self.free[i:i + 1] = pieces
                return True
        return False

    def first_fit(self, length: int, align: int) -> int | None:
        for lo, hi in self.free:
            start = align_up(lo, align)
            if start + length <= hi:
                return start
        return None

    def used(self) -> int:
        return self.size - sum(hi - lo for lo, hi in self.free)


def _resolve_members(family: Family, errors: list):
    """Gives every member without offset its place behind the previous one."""
    for alias, record in family.records.items():
        cursor = 0
        previous_bit = None  # (offset, bit) of the member before, when a bit
        max_end = 0
        align = 1
        members = [m for m in family.members if m.record == alias]
        for m in members:
            if m.offset is None:
                if m.vtype.category == "bit" and previous_bit and previous_bit[1] < m.vtype.bit:
                    m.offset = previous_bit[0]
                else:
                    m.offset = align_up(cursor, m.vtype.align)
            if m.offset % m.vtype.align:
                errors.append(f"{m.where}: offset {m.offset} is not aligned to {m.vtype.align}")
            cursor = max(cursor, m.offset + m.vtype.size)
            max_end = max(max_end, m.offset + m.vtype.size)
            align = max(align, m.vtype.align)
            previous_bit = (m.offset, m.vtype.bit) if m.vtype.category == "bit" else None
        record.align = align
        if record.size is None:
            record.size = align_up(max_end, align)
        elif max_end > record.size:
            errors.append(f"{record.where}: record {alias} overflows: its members need "
                          f"{max_end} bytes, the record has {record.size}")
        if record.stride is None:
            record.stride = record.size
        elif record.stride < record.size:
            errors.append(f"{record.where}: record {alias} has stride {record.stride} "
                          f"below its size {record.size}")
        record.count = len(family.ids)


def place(families: list[Family], values: list[Value], store: dict) -> dict:
    """Places records and values; returns {block: BlockSpace}."""
    errors = []
    sizes = {b: store["block"][b]["size"] for b in BLOCKS}
    spaces = {b: BlockSpace(sizes[b]) for b in BLOCKS}
    for b in BLOCKS:
        for start, length, what in store["block"][b].get("reserved", []):
            if not spaces[b].take(start, length):
                errors.append(f"store.toml: reserved {what} does not fit in {BLOCK_TITLES[b]}")
    for family in families:
        _resolve_members(family, errors)
    if errors:
        raise ValueListError(errors)
    records = [r for f in families for r in f.records.values() if r.count]
    for record in records:
        if record.at is None:
            continue
        if record.at % record.align:
            errors.append(f"{record.where}: record {record.alias} at {record.at} is not aligned "
                          f"to {record.align}")
        if record.at + record.extent > sizes[record.block]:
            errors.append(f"{record.where}: record {record.alias} ({record.extent} bytes at "
                          f"{record.at}) overflows {BLOCK_TITLES[record.block]} of "
                          f"{sizes[record.block]} bytes")
        elif not spaces[record.block].take(record.at, record.extent):
            errors.append(f"{record.where}: record {record.alias} ({record.extent} bytes at "
                          f"{record.at}) overlaps another record or a reserved slot")
    for record in records:
        if record.at is not None:
            continue
        if record.stride % record.align:
            errors.append(f"{record.where}: record {record.alias} stride {record.stride} is not "
                          f"aligned to {record.align}")
            continue
        at = spaces[record.block].first_fit(record.extent, record.align)
        if at is None:
            errors.append(f"{record.where}: record {record.alias} ({record.extent} bytes) "
                          f"overflows {BLOCK_TITLES[record.block]}: "
                          f"{spaces[record.block].used()} of {sizes[record.block]} bytes in use")
            continue
        spaces[record.block].take(at, record.extent)
        record.at = at
    if errors:
        raise ValueListError(errors)
    for v in values:
        m = v.member
        if m.record is None:
            continue
        record = v.family.records[m.record]
        v.block = record.block
        v.offset = record.at + v.instance * record.stride + m.offset
    check_overlaps(values, errors)
    if errors:
        raise ValueListError(errors)
    return spaces


def check_overlaps(values: list[Value], errors: list):
    owners = {b: {} for b in BLOCKS}
    for v in values:
        if v.block is None:
            continue
        for byte in range(v.offset, v.offset + v.vtype.size):
            held = owners[v.block].setdefault(byte, [])
            for other in held:
                if v.vtype.category == "bit" and other.vtype.category == "bit" \
                        and other.vtype.bit != v.vtype.bit:
                    continue
                errors.append(f"{v.where}: {v.name} overlaps {other.name} ({other.where}) at "
                              f"byte {byte} of {BLOCK_TITLES[v.block]}")
            held.append(v)


def default_images(values: list[Value], store: dict) -> dict:
    """The default images of the two settings blocks."""
    errors = []
    images = {b: bytearray(store["block"][b]["size"]) for b in ("1", "2")}
    for v in values:
        d = v.default
        if v.block is None or d is None:
            continue
        if v.block == "V":
            if not (d == 0 or (isinstance(d, bytes) and not any(d))):
                errors.append(f"{v.where}: {v.name} lives in the volatile block, which is zeroed; "
                              f"it takes no default")
            continue
        image = images[v.block]
        t = v.vtype
        if isinstance(d, bytes):
            if t.category not in ("raw", "blob"):
                errors.append(f"{v.where}: {v.name}: a byte default needs a raw or blob type")
            elif len(d) > t.size:
                errors.append(f"{v.where}: {v.name}: default of {len(d)} bytes does not fit "
                              f"{t.spelling}")
            else:
                image[v.offset:v.offset + len(d)] = d
            continue
        if t.category in ("raw", "blob"):
            if d != 0:
                errors.append(f"{v.where}: {v.name}: a {t.spelling} default is given as hex: or str:")
            continue
        if not t.fits(d):
            errors.append(f"{v.where}: {v.name}: default {d} does not fit {t.spelling}")
            continue
        if t.category == "bit":
            if d:
                image[v.offset] |= 1 << t.bit
        else:
            image[v.offset:v.offset + t.size] = (d & ((1 << (8 * t.size)) - 1)).to_bytes(
                t.size, "little")
    if errors:
        raise ValueListError(errors)
    return images
