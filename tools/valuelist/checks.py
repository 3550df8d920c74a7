"""Consistency checks of the expanded value list."""

from __future__ import annotations

import re
from fractions import Fraction

from .model import UNIT_SUFFIXES, Value, ValueListError

MAX_ID = 0xFFFF
# Names become C++ identifiers (the unit getters) and are ordered byte-wise.
_NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]*")


def check_values(values: list[Value]) -> dict:
    """Checks ids, names and unit triples; returns {id: value}."""
    errors = []
    by_id, by_name = {}, {}
    for v in values:
        if not _NAME.fullmatch(v.name):
            errors.append(f"{v.where}: '{v.name}' is not a name of letters, digits and '_'")
            continue
        if not 1 <= v.id <= MAX_ID:
            errors.append(f"{v.where}: {v.name} has id {v.id} outside 1..{MAX_ID}")
            continue
        other = by_id.get(v.id)
        if other is not None:
            errors.append(f"{v.where}: duplicate id {v.id}: {v.name} and {other.name} "
                          f"({other.where})")
        else:
            by_id[v.id] = v
        other = by_name.get(v.name)
        if other is not None:
            errors.append(f"{v.where}: duplicate name {v.name} (also {other.where})")
        else:
            by_name[v.name] = v
    if errors:
        raise ValueListError(errors)
    for v in values:
        if v.vtype.category == "alias":
            errors.extend(_check_triple(v, by_id))
    if errors:
        raise ValueListError(errors)
    return by_id


def _check_triple(alias: Value, by_id: dict) -> list[str]:
    unit = alias.vtype.unit
    metric, imperial = by_id.get(alias.id + 1), by_id.get(alias.id + 2)
    for pair in UNIT_SUFFIXES[unit]:
        if metric is not None and metric.name == alias.name + pair[0]:
            break
    else:
        wanted = " or ".join(alias.name + p[0] for p in UNIT_SUFFIXES[unit])
        found = metric.name if metric else "nothing"
        return [f"{alias.where}: unit alias {alias.name} ({alias.id}) needs {wanted} at "
                f"{alias.id + 1}, found {found}"]
    errors = []
    if metric.vtype.category != "int":
        errors.append(f"{metric.where}: unit copy {metric.name} needs a numeric variable")
    if pair[1] is None:
        return errors
    if imperial is None or imperial.name != alias.name + pair[1]:
        found = imperial.name if imperial else "nothing"
        errors.append(f"{alias.where}: unit alias {alias.name} ({alias.id}) needs "
                      f"{alias.name + pair[1]} at {alias.id + 2}, found {found}")
    elif imperial.vtype.category != "int":
        errors.append(f"{imperial.where}: unit copy {imperial.name} needs a numeric variable")
    return errors


# A value named in a unit prints in that unit and in the step it is kept in
# (0.1 degrees, 0.01 bar, 0.1 l/min, ...): name suffix -> (the formatter's
# suffix, what one raw step is in that unit).
UNIT_FORMATS = {
    "_C": (" °C", Fraction(1, 10)), "_F": (" °F", Fraction(1, 10)),
    "_K": (" K", Fraction(1, 10)), "_R": (" °R", Fraction(1, 10)),
    "_Bar": (" bar", Fraction(1, 100)), "_Psi": (" psi", Fraction(1, 10)),
    "_LpMin": (" l/min", Fraction(1, 10)), "_GpMin": (" gal/min", Fraction(1, 10)),
    "_LpH": (" l/h", Fraction(1)), "_GpH": (" gal/h", Fraction(1)),
}


def check_unit_formats(values: list[Value], format_of, numbers: dict):
    """Every number variable named in a unit has a number formatter of that
    unit whose printed step is the value's raw step. format_of(value) is the
    name of the format callback the value is bound to; numbers maps the
    number formatters to (suffix, divisor, decimals)."""
    errors = []
    for v in values:
        if v.vtype.category != "int":
            continue
        unit = next((u for u in UNIT_FORMATS if v.name.endswith(u)), None)
        if unit is None:
            continue
        suffix, step = UNIT_FORMATS[unit]
        name = format_of(v)
        if name not in numbers:
            through = "no formatter" if name == "nullptr" else name
            errors.append(f"{v.where}: {v.name} prints through {through}, not a number formatter with "
                          f"'{suffix.strip()}' (data/formats/numbers.tsv)")
            continue
        printed, divisor, decimals = numbers[name]
        shown = Fraction(1, 10 ** decimals) / divisor
        if printed != suffix or shown != step:
            errors.append(f"{v.where}: {v.name} is kept in steps of {float(step):g}{suffix} but {name} prints "
                          f"one step as {float(shown):g}{printed}")
    if errors:
        raise ValueListError(errors)
