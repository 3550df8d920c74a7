"""The generator's report: figures of the list against the expected figures,
and names in reference documents that look like values but are not listed."""

from __future__ import annotations

import re
import sys
from collections import Counter

from .model import BLOCK_TITLES, BLOCKS, Value, ValueListError

TYPE_ROWS = [
    ("signed 8-bit (7)", lambda v: v.vtype.code == 7, "s8"),
    ("unsigned 8-bit (8)", lambda v: v.vtype.code == 8, "u8"),
    ("signed 16-bit (15)", lambda v: v.vtype.code == 15, "s16"),
    ("unsigned 16-bit (16)", lambda v: v.vtype.code == 16, "u16"),
    ("32-bit (31)", lambda v: v.vtype.code == 31, "w32"),
    ("bit of a byte (0xFFF8..0xFFFF)", lambda v: v.vtype.category == "bit", "bit"),
    ("computed (0)", lambda v: v.vtype.category == "computed", "computed"),
    ("unit alias (0x1000)", lambda v: v.vtype.category == "alias", "alias"),
    ("group node (0x2000)", lambda v: v.vtype.category == "group", "group"),
    ("raw block (0x3000 + n)", lambda v: v.vtype.category == "raw", "raw"),
    ("byte block (0x4000 + n)", lambda v: v.vtype.category == "blob", "blob"),
]


def figures(values: list[Value]) -> list[tuple[str, int, str]]:
    """(title, count, expectation key) rows."""
    rows = [("values", len(values), "values"),
            ("highest id", max((v.id for v in values), default=0), "max_id")]
    rows += [(title, sum(1 for v in values if test(v)), key) for title, test, key in TYPE_ROWS]
    for b in BLOCKS:
        rows.append((f"variables in {BLOCK_TITLES[b]}", sum(1 for v in values if v.block == b),
                     f"block{b}"))
    keyed = [v for v in values if v.key]
    rows.append(("storage keys", len(keyed), "keys"))
    rows.append(("  of persisted values", sum(1 for v in keyed if v.block in ("1", "2")),
                 "keys_persisted"))
    rows.append(("  of volatile values", sum(1 for v in keyed if v.block == "V"), "keys_volatile"))
    rows.append(("  of unit aliases", sum(1 for v in keyed if v.vtype.category == "alias"),
                 "keys_alias"))
    rows.append(("  of computed values", sum(1 for v in keyed if v.vtype.category == "computed"),
                 "keys_computed"))
    rows.append(("notify on change", sum(1 for v in values if v.notify), "notify"))
    units = Counter(v.vtype.unit for v in values if v.vtype.category == "alias")
    for unit in ("temp", "tdiff", "press", "flow", "power"):
        rows.append((f"unit triples {unit}", units[unit], f"alias_{unit}"))
    return rows


def format_figures(values, expected: dict, spaces: dict) -> str:
    """The list's figures beside those of the complete list (the list grows
    towards them), and the bytes in use of each block."""
    lines = ["value list figures: ours, the complete list's"]
    for title, count, key in figures(values):
        want = expected.get(key)
        shown = "-" if want is None else f"{want:,}"
        lines.append(f"  {title:34} {count:>7,} {shown:>7}")
    for b in BLOCKS:
        space = spaces[b]
        lines.append(f"  bytes in use in {BLOCK_TITLES[b]:18} {space.used():>7,} of {space.size:,}")
    return "\n".join(lines)


def check_figures(values, expected: dict) -> None:
    """The figures that cannot differ from the complete list's without a
    fault: no id beyond the complete list's highest."""
    highest = max((v.id for v in values), default=0)
    if "max_id" in expected and highest > expected["max_id"]:
        beyond = sorted(v.name for v in values if v.id > expected["max_id"])
        raise ValueListError([f"id {highest} is beyond the highest id {expected['max_id']} of the "
                              f"complete list: {', '.join(beyond[:5])}"])


_BACKTICKED = re.compile(r"`([A-Za-z][A-Za-z0-9_#]*)`")


def scan_documents(paths: list[str], values: list[Value], config: dict) -> list[str]:
    """Names in backticks that look like values and match no value of the list."""
    names = sorted(v.name for v in values)
    name_set = set(names)
    function_prefixes = tuple(config.get("function_prefixes", []))
    verbs = tuple(config.get("verbs", []))
    ignored = set(config.get("ignore", []))
    candidates = set()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            candidates.update(_BACKTICKED.findall(f.read()))
    missing = []
    joined = "\n" + "\n".join(names) + "\n"
    for c in sorted(candidates):
        if c in name_set or c in ignored or "_" not in c.strip("_"):
            continue
        if c.startswith(function_prefixes):
            continue
        parts = c.split("_")
        if any(p.startswith(verbs) for p in parts[1:2]):
            continue
        if not re.match(r"[A-Z]", c) or c.isupper():
            continue
        if _matches(c.strip("_"), joined):
            continue
        missing.append(c)
    return missing


def _matches(candidate: str, joined: str) -> bool:
    pattern = re.escape(candidate).replace("\\#", r"\d+").replace("#", r"\d+")
    # the whole name, a member suffix of some name, or a group prefix of names
    return re.search(rf"(?:^|_){pattern}(?:$|_)", joined, re.M) is not None


def print_faults(tool: str, what: str, messages: list):
    """The build's message for faults in a data directory, one per line."""
    print(f"{tool}: {what} has {len(messages)} fault(s):", file=sys.stderr)
    for message in messages:
        print(f"  {message}", file=sys.stderr)
