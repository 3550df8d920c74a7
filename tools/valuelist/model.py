"""The records of the value list: types, families, members and values."""

from __future__ import annotations

import re
from dataclasses import dataclass, field


class ValueListError(Exception):
    """One or more faults in the value list; each message names its place."""

    def __init__(self, messages):
        if isinstance(messages, str):
            messages = [messages]
        self.messages = list(messages)
        super().__init__("\n".join(self.messages))


@dataclass(frozen=True)
class ValueType:
    """A value's type word and what the generator needs to know about it."""

    spelling: str
    code: int
    category: str  # int, bit, computed, alias, group, raw, blob
    size: int = 0  # bytes of the variable (a bit value occupies its byte)
    signed: bool = False
    bit: int = -1
    unit: str = ""  # alias functions: temp, tdiff, press, flow, power

    @property
    def has_variable(self) -> bool:
        return self.category in ("int", "bit", "raw", "blob")

    @property
    def align(self) -> int:
        return self.size if self.category == "int" else 1

    def fits(self, number: int) -> bool:
        if self.category == "bit":
            return number in (0, 1)
        if self.category != "int":
            return False
        bits = self.size * 8
        if self.signed:
            return -(1 << (bits - 1)) <= number < (1 << (bits - 1))
        return 0 <= number < (1 << bits)


_INT_TYPES = {
    "i8": (7, 1, True),
    "u8": (8, 1, False),
    "i16": (15, 2, True),
    "u16": (16, 2, False),
    "i32": (31, 4, True),
    "u32": (31, 4, False),
}

ALIAS_UNITS = ("temp", "tdiff", "press", "flow", "power")

# Suffix pairs of the metric and the imperial copy behind an alias.
UNIT_SUFFIXES = {
    "temp": [("_C", "_F")],
    "tdiff": [("_K", "_R")],
    "press": [("_Bar", "_Psi")],
    "flow": [("_LpMin", "_GpMin"), ("_LpH", "_GpH"), ("_L", "_G")],
    "power": [("_W", None)],
}

# The bit of the unit settings byte that each alias function follows.
UNIT_SELECTOR_BITS = {"temp": 1, "tdiff": 1, "flow": 2, "press": 3, "power": 5}


def parse_type(text: str) -> ValueType:
    if text in _INT_TYPES:
        code, size, signed = _INT_TYPES[text]
        return ValueType(text, code, "int", size, signed)
    m = re.fullmatch(r"bit([0-7])", text)
    if m:
        n = int(m.group(1))
        return ValueType(text, 0xFFFF - n, "bit", 1, bit=n)
    if text == "comp":
        return ValueType(text, 0, "computed")
    if text == "group":
        return ValueType(text, 0x2000, "group")
    m = re.fullmatch(r"alias\.(\w+)", text)
    if m and m.group(1) in ALIAS_UNITS:
        return ValueType(text, 0x1000, "alias", unit=m.group(1))
    m = re.fullmatch(r"(raw|blob)(\d+)", text)
    if m:
        n = int(m.group(2))
        if not 1 <= n <= 0xFFF:
            raise ValueError(f"length {n} of {text} is outside 1..4095")
        base = 0x3000 if m.group(1) == "raw" else 0x4000
        return ValueType(text, base + n, m.group(1), n)
    raise ValueError(f"unknown type '{text}'")


BLOCKS = ("1", "2", "V")
BLOCK_TITLES = {"1": "settings block 1", "2": "settings block 2", "V": "volatile block"}


@dataclass
class Record:
    """A run of per-instance records of one family in one block."""

    alias: str
    block: str
    at: int | None  # None: placed by the generator
    size: int | None  # None: from the members
    stride: int | None  # None: the size
    count: int = 0
    align: int = 1
    where: str = ""

    @property
    def extent(self) -> int:
        return self.stride * (self.count - 1) + self.size if self.count else 0


@dataclass
class Member:
    """One row of a family's member table."""

    id_offset: int
    suffix: str
    vtype: ValueType
    record: str | None
    offset: int | None  # None: placed after the previous member of the record
    default: object  # None, int, list of ints, or bytes
    notify: bool
    keyed: bool
    only: set | None  # instance numbers that have the member; None: all
    describe: str
    format: str
    where: str


@dataclass
class Family:
    name: str
    labels: list
    numbers: list
    ids: list  # first id of each instance
    stride: int
    obj: str
    records: dict
    members: list = field(default_factory=list)
    where: str = ""
    symbol: str = ""  # the C++ name of a numbered family; "" derives it from the name


@dataclass
class Value:
    id: int
    name: str
    vtype: ValueType
    block: str | None = None
    offset: int | None = None  # byte offset in the block
    default: object = 0
    notify: bool = False
    keyed: bool = False
    describe: str = ""
    format: str = ""
    where: str = ""
    family: Family | None = None
    instance: int = 0  # index of the instance in its family
    number: int = 0  # object number of the instance
    member: Member | None = None
    key: int = 0
    obj: str = ""  # object kind when the value is the root of an object

    @property
    def needs_key(self) -> bool:
        if self.vtype.category in ("alias", "computed"):
            return True
        if self.block in ("1", "2"):
            return True
        return self.block == "V" and self.keyed
