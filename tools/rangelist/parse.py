"""Reading data/ranges: kinds.tsv (the kind table) and the range tables (one
named range callback per row, see data/ranges/README.md)."""

from __future__ import annotations

import glob
import os
import re
from dataclasses import dataclass, field

from . import members

KIND_FILE = "kinds.tsv"
LAST_KIND = 299

RANGE_COLUMNS = ["name", "instances", "kind", "base", "quantity", "step", "increments", "min", "max",
                 "wrap", "carry_free", "on_change", "bounds", "after", "label", "values", "expect"]

# The quantities a row may name; their keys are the QuantityKey_ constants of
# ranges/range_contract.h, which the generated code names.
QUANTITIES = ("Temperature", "TemperatureDifference", "Flow", "Pressure", "Irradiance", "Switch", "Humidity")

_NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_#]*")
_BOUND = re.compile(r"(?:(?P<cond>[A-Za-z_][A-Za-z0-9_#]*)\?)?"
                    r"(?P<what>min>=|max<=|block=)(?P<sibling>[A-Za-z_][A-Za-z0-9_#]*)"
                    r"(?P<offset>[+-]\d+)?(?::(?P<type>[iu](?:8|16|32)|bit))?")
INT32 = (-(1 << 31), (1 << 31) - 1)


class RangeListError(Exception):
    """Faults in data/ranges; each message names its place."""

    def __init__(self, messages):
        if isinstance(messages, str):
            messages = [messages]
        self.messages = list(messages)
        super().__init__("\n".join(self.messages))


@dataclass
class Kind:
    kind: int
    min: int
    max: int
    step: int
    selector: int
    increments: list
    first_value: str
    values: int


@dataclass
class Bound:
    action: str  # min, max, block
    sibling: str
    offset: int
    condition: str  # "" none
    read_as: str = ""  # the sibling's type as the table states it ("" not stated)


@dataclass
class Range:
    name: str
    kind: int = 0
    base: str = ""
    quantity: str = ""
    step: int | None = None
    increments: list | None = None
    min: int | None = None
    max: list = field(default_factory=list)  # one or two maxima, the later wins
    wrap: bool = False
    carry_free: list = field(default_factory=list)
    on_change: str = ""
    bounds: list = field(default_factory=list)
    after: str = ""
    where: str = ""
    label: str = ""  # the language text (Txt_<label>) shown as the editor's title
    families: list = field(default_factory=list)  # (entry, value names) of the values column
    rules: list = field(default_factory=list)  # (order, argument) of the values column
    expect: int | None = None  # values the row serves (all its instances together)
    row: str = ""  # the row (file:line) the range comes from
    table: str = ""  # the file name of its table


def _rows(path: str):
    """(line number, cells) of the data rows of a TSV file; the header row
    (starting with its first column's name) is returned as line 0."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            text = line.rstrip("\n")
            if not text.strip() or text.lstrip().startswith("#"):
                continue
            yield number, text.split("\t")


def _int(text: str, what: str) -> int:
    try:
        value = int(text, 0)
    except ValueError:
        raise ValueError(f"{what} '{text}' is not a number") from None
    if not INT32[0] <= value <= INT32[1]:
        raise ValueError(f"{what} {value} does not fit 32 bits")
    return value


def _int_list(text: str, what: str) -> list:
    return [_int(part, what) for part in text.split(",")]


def load_kinds(data_dir: str) -> dict:
    path = os.path.join(data_dir, KIND_FILE)
    kinds, errors = {}, []
    header = None
    for number, cells in _rows(path):
        where = f"{os.path.relpath(path)}:{number}"
        if header is None:
            header = cells
            continue
        try:
            if len(cells) != 8:
                raise ValueError(f"expected 8 columns, found {len(cells)}")
            kind = _int(cells[0], "kind")
            if not 1 <= kind <= LAST_KIND:
                raise ValueError(f"kind {kind} outside 1..{LAST_KIND}")
            if kind in kinds:
                raise ValueError(f"kind {kind} given twice")
            increments = [] if cells[5] == "-" else _int_list(cells[5], "increment")
            kinds[kind] = Kind(kind, _int(cells[1], "minimum"), _int(cells[2], "maximum"),
                               _int(cells[3], "step"), 0 if cells[4] == "-" else _int(cells[4], "selector"),
                               increments, cells[6], _int(cells[7], "count"))
        except ValueError as e:
            errors.append(f"{where}: {e}")
    missing = [k for k in range(1, LAST_KIND + 1) if k not in kinds]
    if missing and not errors:
        errors.append(f"{os.path.relpath(path)}: kinds missing: {missing[:10]}")
    if errors:
        raise RangeListError(errors)
    return kinds


def _cell(cells: list, column: str) -> str:
    i = RANGE_COLUMNS.index(column)
    return cells[i] if i < len(cells) and cells[i] != "" else "-"


def _parse_row(cells: list, where: str) -> list:
    """The ranges of one row: one, or one per instance when the name has '#'."""
    name = _cell(cells, "name")
    if name == "*":
        return _per_family(cells, where)
    if not _NAME.fullmatch(name):
        raise ValueError(f"bad callback name '{name}'")
    instances = _cell(cells, "instances")
    numbers = [None] if instances == "-" else members.numbers(instances)
    if (numbers != [None]) != ("#" in name):
        raise ValueError("a name with '#' needs instances, and instances need a '#' in the name")
    out = []
    for n in numbers:
        def sub(text: str) -> str:
            return text if n is None else text.replace("#", str(n))
        r = Range(sub(name), where=where)
        kind = _cell(cells, "kind")
        r.kind = 0 if kind == "-" else _int(kind, "kind")
        base = _cell(cells, "base")
        r.base = "" if base == "-" else sub(base)
        if r.kind and r.base:
            raise ValueError("a row runs either a kind block or a base callback, not both")
        quantity = _cell(cells, "quantity")
        if quantity != "-":
            if quantity not in QUANTITIES:
                raise ValueError(f"unknown quantity '{quantity}' (known: {', '.join(QUANTITIES)})")
            r.quantity = quantity
        step = _cell(cells, "step")
        r.step = None if step == "-" else _int(step, "step")
        increments = _cell(cells, "increments")
        r.increments = None if increments == "-" else _int_list(increments, "increment")
        low = _cell(cells, "min")
        r.min = None if low == "-" else _int(low, "minimum")
        high = _cell(cells, "max")
        r.max = [] if high == "-" else _int_list(high, "maximum")
        if len(r.max) > 2:
            raise ValueError("at most two maxima (the later one wins)")
        wrap = _cell(cells, "wrap")
        if wrap not in ("-", "0", "1"):
            raise ValueError(f"wrap is 0 or 1, not '{wrap}'")
        r.wrap = wrap == "1"
        carry = _cell(cells, "carry_free")
        r.carry_free = [] if carry == "-" else _int_list(carry, "stage")
        if any(not 0 <= s < 32 for s in r.carry_free):
            raise ValueError("carry-free stages lie in 0..31")
        change = _cell(cells, "on_change")
        r.on_change = "" if change == "-" else sub(change)
        bounds = _cell(cells, "bounds")
        if bounds != "-":
            for text in bounds.split(";"):
                m = _BOUND.fullmatch(text.strip())
                if not m:
                    raise ValueError(f"bad bound '{text}' (min>=Name+n, max<=Name-n, block=Name, "
                                     f"Switch?... for a condition, :i8 and the like for the "
                                     f"sibling's type)")
                action = {"min>=": "min", "max<=": "max", "block=": "block"}[m.group("what")]
                r.bounds.append(Bound(action, sub(m.group("sibling")), int(m.group("offset") or 0),
                                      sub(m.group("cond") or ""), m.group("type") or ""))
        after = _cell(cells, "after")
        r.after = "" if after == "-" else sub(after)
        label = _cell(cells, "label")
        if label != "-":
            if not re.fullmatch(r"[A-Za-z0-9_]+", label):
                raise ValueError(f"bad label text name '{label}'")
            r.label = label
        served = _cell(cells, "values")
        if served != "-":
            r.families, r.rules = members.parse_values(sub(served))
        expect = _cell(cells, "expect")
        if expect != "-":
            r.expect = _int(expect, "expected count")
        r.row = where
        if not r.kind and not r.base and r.step is None and r.min is None and not r.max:
            raise ValueError("a row without kind or base sets at least a step or limits")
        out.append(r)
    return out


def _per_family(cells: list, where: str) -> list:
    """A row named '*': one callback per value family of its values column,
    named Wertebereich_<family without '#'>, all with the row's description."""
    served = _cell(cells, "values")
    if served == "-" or _cell(cells, "instances") != "-":
        raise ValueError("a row named '*' names its values and has no instances")
    out = []
    for entry in members.split_entries(served):
        family = entry.lstrip("?").split("(")[0].strip().strip("`")
        if ":" in family:
            raise ValueError(f"a row named '*' serves families only, not the rule '{entry}'")
        one = list(cells) + ["-"] * (len(RANGE_COLUMNS) - len(cells))
        one[RANGE_COLUMNS.index("name")] = "Wertebereich_" + family.replace("#", "")
        one[RANGE_COLUMNS.index("values")] = entry
        r = _parse_row(one, where)[0]
        out.append(r)
    return out


def load_ranges(data_dir: str, kinds: dict) -> list:
    """Every range of the range tables (all *.tsv but kinds.tsv), checked."""
    ranges, errors, seen = [], [], {}
    for path in sorted(glob.glob(os.path.join(data_dir, "*.tsv"))):
        if os.path.basename(path) == KIND_FILE:
            continue
        header = None
        for number, cells in _rows(path):
            where = f"{os.path.relpath(path)}:{number}"
            if header is None:
                if cells[: len(RANGE_COLUMNS)] != RANGE_COLUMNS[: len(cells)] or cells[0] != "name":
                    errors.append(f"{where}: the header must be: {' '.join(RANGE_COLUMNS)}")
                    break
                header = cells
                continue
            try:
                for r in _parse_row(cells, where):
                    if r.kind and r.kind not in kinds:
                        raise ValueError(f"unknown kind {r.kind}")
                    if r.name in seen:
                        raise ValueError(f"{r.name} is also defined at {seen[r.name]}")
                    seen[r.name] = where
                    r.table = os.path.basename(path)
                    ranges.append(r)
            except ValueError as e:
                errors.append(f"{where}: {e}")
    if errors:
        raise RangeListError(errors)
    return ranges


def range_names(data_dir: str) -> set:
    """The names of the range callbacks that the range tables define."""
    if not os.path.isdir(data_dir):
        return set()
    return {r.name for r in load_ranges(data_dir, load_kinds(data_dir))}


def table_expectations(data_dir: str) -> dict:
    """Per range table, the figures its '#!' line gives: callbacks, values."""
    out = {}
    for path in sorted(glob.glob(os.path.join(data_dir, "*.tsv"))):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, start=1):
                if not line.startswith("#!"):
                    continue
                figures = {}
                for item in line[2:].split():
                    key, sep, value = item.partition("=")
                    if not sep or key not in ("callbacks", "values") or not value.isdigit():
                        raise RangeListError(f"{os.path.relpath(path)}:{number}: expected "
                                             f"'#! callbacks=N values=N', found '{item}'")
                    figures[key] = int(value)
                out[os.path.basename(path)] = figures
    return out


def range_assignments(data_dir: str, values: list) -> dict:
    """value name -> the range callback that serves it (the values columns)."""
    if not os.path.isdir(data_dir):
        return {}
    return members.assign(load_ranges(data_dir, load_kinds(data_dir)), values)
