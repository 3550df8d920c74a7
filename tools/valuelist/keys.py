"""Storage keys: given once per value name and recorded in keys.tsv for good.

A name's key is the first free number in the run that starts at the CRC-32 of
the name (31 bits, 0 skipped). keys.tsv is only ever appended to; the check
below recognises a key that was edited, because every number that the run
passes over on its way to a recorded key must be the key of another line.
"""

from __future__ import annotations

import os
import zlib

from .model import Value, ValueListError

KEY_LIMIT = 1 << 31
HEADER = "# Storage keys of the values, one line each: key, tab, value name.\n" \
         "# Only ever appended to (tools/valuegen.py --assign-keys); never edit a line.\n"


def first_candidate(name: str) -> int:
    key = zlib.crc32(name.encode("ascii")) & (KEY_LIMIT - 1)
    return key or 1


def next_candidate(key: int) -> int:
    key = (key + 1) % KEY_LIMIT
    return key or 1


def read_keys(path: str) -> list[tuple[int, str, int]]:
    """(key, name, line number) of every line; malformed lines fail."""
    entries, errors = [], []
    if not os.path.exists(path):
        return entries
    rel = os.path.relpath(path)
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, start=1):
            text = line.rstrip("\n")
            if not text or text.startswith("#"):
                continue
            parts = text.split("\t")
            if len(parts) != 2 or not parts[0].isdigit():
                errors.append(f"{rel}:{number}: expected 'key<TAB>name'")
                continue
            entries.append((int(parts[0]), parts[1], number))
    if errors:
        raise ValueListError(errors)
    return entries


def check_keys(entries, path: str) -> dict[str, int]:
    """Validates the recorded keys; returns {name: key}."""
    rel = os.path.relpath(path)
    errors = []
    by_key, by_name = {}, {}
    for key, name, number in entries:
        if not 0 < key < KEY_LIMIT:
            errors.append(f"{rel}:{number}: key {key} of {name} is 0 or not below 2^31")
        if key in by_key:
            errors.append(f"{rel}:{number}: duplicate key {key}: {name} and "
                          f"{by_key[key][0]} (line {by_key[key][1]})")
        else:
            by_key[key] = (name, number)
        if name in by_name:
            errors.append(f"{rel}:{number}: {name} has a second key {key} (line "
                          f"{by_name[name][1]} gave it {by_name[name][0]}); a key never changes")
        else:
            by_name[name] = (key, number)
    if errors:
        raise ValueListError(errors)
    for key, name, number in entries:
        candidate = first_candidate(name)
        steps = 0
        while candidate != key:
            if candidate not in by_key or by_key[candidate][0] == name or steps > len(entries):
                errors.append(f"{rel}:{number}: key {key} of {name} was changed: its key is "
                              f"{first_candidate(name)} or the next free number after it")
                break
            candidate = next_candidate(candidate)
            steps += 1
    if errors:
        raise ValueListError(errors)
    return {name: key for key, name, _ in entries}


def missing_keys(values: list[Value], known: dict[str, int]) -> list[Value]:
    return [v for v in values if v.needs_key and v.name not in known]


def assign_keys(values: list[Value], path: str) -> int:
    """Appends keys for the values that need one and have none; returns the count."""
    entries = read_keys(path)
    known = check_keys(entries, path)
    taken = set(known.values())
    lines = []
    for v in sorted(missing_keys(values, known), key=lambda v: v.id):
        key = first_candidate(v.name)
        while key in taken:
            key = next_candidate(key)
        taken.add(key)
        known[v.name] = key
        lines.append(f"{key}\t{v.name}\n")
    if lines:
        fresh = not os.path.exists(path)
        with open(path, "a", encoding="ascii") as f:
            if fresh:
                f.write(HEADER)
            f.writelines(lines)
    return len(lines)


def apply_keys(values: list[Value], path: str):
    """Gives every value that needs a key its recorded key."""
    known = check_keys(read_keys(path), path)
    missing = missing_keys(values, known)
    if missing:
        names = ", ".join(v.name for v in missing[:20])
        more = f" and {len(missing) - 20} more" if len(missing) > 20 else ""
        raise ValueListError(
            f"{os.path.relpath(path)}: {len(missing)} values have no storage key yet: {names}{more}."
            f" Give them keys with: python3 tools/valuegen.py --assign-keys")
    for v in values:
        if v.needs_key:
            v.key = known[v.name]
