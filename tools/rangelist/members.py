"""Which values a range callback serves: the `values` column of the range
tables, joined with the value list.

A cell lists value families as the range tables write them, separated by
", " outside parentheses:

  Heizung_Heizkreis#_Heizsystem (1..7)          one '#', its instances
  Relais_Modul#_R#_AktorFunktion (1..5; 1..5)   two '#', one list each
  `Solar_Wf1_CsBypass_Aktiviert_Modus`          one value (backticks optional)

a family the value list lacks is marked with a leading '?' (it may name no
value; the report lists it), and rules for the values that no family names (the families the tables only
count, "and 14 more families"):

  describe:Wertebereich_JaNein   values whose value-list entry names this callback
  alias:temp                     unit aliases of that quantity
  type:bit                       values of a type category or spelling

A value named by a family belongs to that callback, whatever the rules say;
rules are tried in the order describe, alias, type. Two families (or two
rules of one order) claiming one value, and a family that names no value,
fail the build."""

from __future__ import annotations

import re

_ENTRY = re.compile(r"`?(?P<name>[A-Za-z_][A-Za-z0-9_#]*)`?(?:\s*\((?P<inst>[^)]*)\))?")
RULE_ORDER = ("describe", "alias", "type")


def numbers(text: str) -> list:
    """The numbers of an instance list: 1..7, 1,5 or 1..15,21..24."""
    out = []
    for part in text.split(","):
        m = re.fullmatch(r"\s*(\d+)(?:\.\.(\d+))?\s*", part)
        if not m:
            raise ValueError(f"bad instance list '{text}'")
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) else first
        if last < first:
            raise ValueError(f"empty instance range '{part.strip()}'")
        out.extend(range(first, last + 1))
    return out


def split_entries(cell: str) -> list:
    """The entries of a values cell, split at ', ' outside parentheses."""
    entries, depth, current = [], 0, ""
    for ch in cell:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            if current.strip():
                entries.append(current.strip())
            current = ""
            continue
        current += ch
    if current.strip():
        entries.append(current.strip())
    return entries


def expand_family(entry: str) -> list:
    """The value names of one family entry."""
    m = _ENTRY.fullmatch(entry.strip())
    if not m:
        raise ValueError(f"bad value family '{entry}' (Name#_Suffix (1..7), Name#_S# (1..5; 1..6) "
                         f"or `Name`)")
    name, inst = m.group("name"), m.group("inst")
    holes = name.count("#")
    groups = [] if inst is None else [g for g in inst.split(";")]
    if holes != len(groups):
        raise ValueError(f"'{entry}': {holes} '#' but {len(groups)} instance lists")
    names = [name]
    for group in groups:
        found = numbers(group)
        names = [n.replace("#", str(k), 1) for n in names for k in found]
    return names


def parse_values(cell: str) -> tuple:
    """(families: list of (entry, names), rules: list of (order, argument))."""
    families, rules = [], []
    for entry in split_entries(cell):
        head, sep, rest = entry.partition(":")
        if sep and head in RULE_ORDER:
            if not re.fullmatch(r"[A-Za-z0-9_.]+", rest):
                raise ValueError(f"bad rule '{entry}'")
            rules.append((head, rest))
            continue
        families.append((entry, expand_family(entry.lstrip("?"))))
    return families, rules


def _rule_matches(rule: tuple, v) -> bool:
    order, arg = rule
    if order == "describe":
        return v.describe == arg
    if order == "alias":
        return v.vtype.category == "alias" and v.vtype.unit == arg
    return arg in (v.vtype.spelling, v.vtype.category)


def assign(ranges: list, values: list) -> dict:
    """value name -> range callback name, for every value a range claims."""
    by_name = {v.name: v for v in values}
    owner, where, errors = {}, {}, []
    for r in ranges:
        for entry, names in r.families:
            found = [n for n in names if n in by_name]
            if not found and not entry.startswith("?"):
                errors.append(f"{r.where}: {r.name}: no value of the list is named by '{entry}'")
                continue
            if found and entry.startswith("?"):
                errors.append(f"{r.where}: {r.name}: '{entry}' is marked as missing from the value "
                              f"list, which has {found[0]}: drop the '?'")
                continue
            for n in found:
                if n in owner and owner[n] != r.name:
                    errors.append(f"{r.where}: {r.name}: {n} also belongs to {owner[n]} ({where[n]})")
                    continue
                owner[n] = r.name
                where[n] = r.where
    for order in RULE_ORDER:
        claimed = {}
        for r in ranges:
            for rule in r.rules:
                if rule[0] != order:
                    continue
                for v in values:
                    if v.name in owner or not _rule_matches(rule, v):
                        continue
                    if v.name in claimed and claimed[v.name][0] != r.name:
                        errors.append(f"{r.where}: {r.name}: rule {order}:{rule[1]} claims {v.name}, "
                                      f"which {claimed[v.name][0]} claims too ({claimed[v.name][1]})")
                        continue
                    claimed[v.name] = (r.name, r.where)
        for n, (callback, w) in claimed.items():
            owner[n] = callback
            where[n] = w
    if errors:
        from .parse import RangeListError
        raise RangeListError(errors)
    return owner
