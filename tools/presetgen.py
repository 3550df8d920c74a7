#!/usr/bin/env python3
"""Generates the preset write lists from data/presets.

  presetgen.py --out DIR     check the presets against the value list, write presets_gen.cpp

Every preset becomes a list of writes (value id, kind, value): a number, the bytes of a blob,
or an operator code of the operator-code setting. Checked: every name is a value of settings
block 1 with a variable, every value fits its type, a preset writes each value at most once,
and every reference pair (X_Funktion, X_Nr) points at the actuator row that carries X_Funktion.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from valuelist import Build, ValueListError, report  # noqa: E402
from valuelist.parse import expand_braces  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

KIND_NUMBER, KIND_BYTES, KIND_OPERATOR_CODE, KIND_SETTING = 0, 1, 2, 3

# Slots of the operator-code setting per user level (values/operator_codes.h).
OPERATOR_CODE_SLOTS = {1: 1, 2: 3, 3: 2, 4: 1}

SCHEME_FIRST, SCHEME_COUNT = 100, 404
STANDARD_COUNT, VARIANT_COUNT, EDITION_COUNT = 28, 23, 3
ACTUATOR_ROWS = 100


class PresetError(ValueListError):
    """Faults in data/presets; each message names its place."""


@dataclass
class Write:
    name: str
    kind: int
    value: object  # int, bytes, or (level, slot)
    where: str
    function: bool = False  # written as f.i


@dataclass
class Preset:
    table: str  # scheme, standard, variant, stores
    number: int
    writes: list
    where: str


# ---------------------------------------------------------------- values


def parse_value(text: str, where: str, name: str) -> Write:
    text = text.strip()
    m = re.fullmatch(r"(-?\d+)\.(\d+)", text)
    if m:
        return Write(name, KIND_NUMBER, int(m.group(1)) + 256 * int(m.group(2)), where, True)
    if re.fullmatch(r"-?\d+", text):
        return Write(name, KIND_NUMBER, int(text), where)
    m = re.fullmatch(r"L(\d)\.(\d)", text)
    if m:
        return Write(name, KIND_OPERATOR_CODE, (int(m.group(1)), int(m.group(2))), where)
    m = re.fullmatch(r"value of `([A-Za-z0-9_]+)`", text)
    if m:
        return Write(name, KIND_SETTING, m.group(1), where)
    if text.startswith("bytes "):
        try:
            data = bytes(int(b, 0) for b in text[6:].split())
        except ValueError:
            raise PresetError(f"{where}: {name}: bad byte in '{text}'") from None
        return Write(name, KIND_BYTES, data, where)
    raise PresetError(f"{where}: {name}: '{text}' is no number, f.i, Lx.y or bytes list, nor 'value of `Name`'")


# ---------------------------------------------------------------- flat lists


def data_lines(path: str):
    """(place, text) of every line that is neither empty nor a comment."""
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            text = line.strip()
            if text and not text.startswith("#"):
                yield f"{os.path.relpath(path)}:{number}", text


def load_flat(path: str, table: str, every_last: bool = False) -> list[Preset]:
    """'every: `A` 1, `B` 2.0.' and '- N: ...' lines: preset N writes every and its own (every
    first, or last with every_last). A line that starts with '`' goes on with the line before,
    so a long preset may give each write a line of its own."""
    entries = []  # [key, where, [(item, place)]]
    for where, text in data_lines(path):
        if text.startswith("`"):
            if not entries:
                raise PresetError(f"{where}: a write before any 'every:' or '- N:' line")
            entries[-1][2] += [(item, where) for item in _items(text)]
            continue
        m = re.fullmatch(r"(?:- )?(every|\d+):(?: (.*))?", text)
        if not m:
            raise PresetError(f"{where}: expected 'every: ...' or '- N: ...'")
        entries.append([m.group(1), where, [(item, where) for item in _items(m.group(2) or "")]])
    every, own = [], []
    for key, where, items in entries:
        writes = []
        for item, place in items:
            im = re.fullmatch(r"`([A-Za-z0-9_]+)` (.+)", item)
            if not im:
                raise PresetError(f"{place}: '{item}' is not '`Name` value'")
            writes.append(parse_value(im.group(2), place, im.group(1)))
        if key == "every":
            if every:
                raise PresetError(f"{where}: a second 'every' line")
            every = writes
        else:
            own.append((int(key), writes, where))
    presets, seen = [], set()
    for n, writes, where in own:
        if n in seen:
            raise PresetError(f"{where}: preset {n} is listed twice")
        seen.add(n)
        presets.append(Preset(table, n, writes + every if every_last else every + writes, where))
    return presets


def _items(text: str) -> list[str]:
    """The '`Name` value' items of a line, without the separating commas and the closing stop."""
    text = text.strip()
    if text.endswith("."):
        text = text[:-1]
    return [item.strip() for item in text.split(",") if item.strip()]


# ---------------------------------------------------------------- blocks


def load_blocks(path: str) -> dict:
    blocks, current = {}, None
    for where, text in data_lines(path):
        m = re.fullmatch(r"\[(.+)\]", text)
        if m:
            current = m.group(1)
            if current in blocks:
                raise PresetError(f"{where}: block [{current}] is defined twice")
            blocks[current] = []
            continue
        if current is None:
            raise PresetError(f"{where}: a write before the first [block]")
        if text.startswith("use "):
            blocks[current].append(("use", text[4:], where))
            continue
        parts = text.split(None, 1)
        if len(parts) != 2:
            raise PresetError(f"{where}: expected 'Name value'")
        blocks[current].append(("write", parts[0], parts[1], where))
    return blocks


def _subst(text: str, params: dict, where: str) -> str:
    def one(m):
        key = m.group(1)
        if key in params:
            return str(params[key])
        if re.fullmatch(r"\d+\.\.\d+|[^{}]*,[^{}]*", key):
            return m.group(0)  # a brace list, expanded later
        raise PresetError(f"{where}: parameter {{{key}}} is not given here")
    return re.sub(r"\{([^{}]*)\}", one, text)


def expand_block(blocks: dict, name: str, params: dict, rows: dict, where: str, depth: int = 0) -> list:
    """Writes of block name; rows maps function id -> actuator row for @f.i."""
    if name not in blocks:
        raise PresetError(f"{where}: no block [{name}] in blocks.txt")
    if depth > 8:
        raise PresetError(f"{where}: block [{name}] uses itself")
    out = []
    for item in blocks[name]:
        if item[0] == "use":
            out += expand_block(blocks, item[1], params, rows, item[2], depth + 1)
            continue
        _, pattern, value, bwhere = item
        at = f"{where} (block [{name}], {bwhere})"
        value = _subst(value, params, at)
        for target in expand_braces(_subst(pattern, params, at)):
            if value.startswith("@"):
                fid = parse_value(value[1:], at, target)
                if fid.value not in rows:
                    continue  # the scheme has no row for this function
                out.append(Write(target, KIND_NUMBER, rows[fid.value], at))
            else:
                out.append(parse_value(value, at, target))
    return out


# ---------------------------------------------------------------- relays and rows


def relay_slot(text: str, where: str) -> tuple[int, str]:
    """(slot, value prefix) of R3 / 3, M1R2, V1."""
    m = re.fullmatch(r"R?(\d+)", text)
    if m and 1 <= int(m.group(1)) <= 15:
        n = int(m.group(1))
        return n, f"Relais_Regler_R{n}"
    m = re.fullmatch(r"M([1-5])R([1-5])", text)
    if m:
        mod, n = int(m.group(1)), int(m.group(2))
        return 16 + 5 * (mod - 1) + (n - 1), f"Relais_Modul{mod}_R{n}"
    m = re.fullmatch(r"V([1-6])", text)
    if m:
        return 40 + int(m.group(1)), f"Relais_Virtuell_R{m.group(1)}"
    raise PresetError(f"{where}: '{text}' is no relay (R1..R15, M1R1..M5R5, V1..V6)")


def parse_rows(text: str, where: str) -> list[tuple]:
    """'1: 4.0 R1 O1; 7: 57.1 O4' -> [(row, function id, slot or None, output or None)]."""
    rows = []
    if text.strip() == "-":
        return rows
    for entry in text.split(";"):
        m = re.fullmatch(r"\s*(\d+): (\d+\.\d+)((?: \S+)*)\s*", entry)
        if not m:
            raise PresetError(f"{where}: actuator entry '{entry.strip()}' is not 'k: f.i [relay] [On]'")
        k = int(m.group(1))
        if not 1 <= k <= ACTUATOR_ROWS:
            raise PresetError(f"{where}: actuator row {k} is outside 1..{ACTUATOR_ROWS}")
        fid = parse_value(m.group(2), where, "row").value
        slot = output = None
        for token in m.group(3).split():
            om = re.fullmatch(r"O([1-4])", token)
            if om and output is None:
                output = int(om.group(1))
            elif slot is None and output is None:
                slot = relay_slot(token, where)[0]
            else:
                raise PresetError(f"{where}: actuator row {k}: unexpected '{token}'")
        if slot is None and output is None:
            raise PresetError(f"{where}: actuator row {k} has neither relay nor output")
        rows.append((k, fid, slot, output))
    seen = set()
    for k, *_ in rows:
        if k in seen:
            raise PresetError(f"{where}: actuator row {k} is listed twice")
        seen.add(k)
    return rows


def row_functions(rows, where: str) -> dict:
    """function id -> row; a function on two rows could not be referred to."""
    by_function = {}
    for k, fid, _, _ in rows:
        if fid in by_function:
            raise PresetError(f"{where}: function {fid & 0xFF}.{fid >> 8} is on rows {by_function[fid]} and {k}")
        by_function[fid] = k
    return by_function


def row_writes(blocks, rows, where) -> list:
    out = []
    for k, fid, slot, output in rows:
        out += expand_block(blocks, "row", {"k": k, "F": f"{fid & 0xFF}.{fid >> 8}"}, {}, where)
        if slot is not None:
            out += expand_block(blocks, "row relay", {"k": k, "SLOT": slot}, {}, where)
        if output is not None:
            out += expand_block(blocks, "row output", {"k": k, "O": output}, {}, where)
    return out


def column_writes(blocks, text: str, block: str, where: str) -> list:
    """A column that lists relays (the blocks 'relay ...' take {RELAY}, the relay's value
    prefix) or numbers (the others take {N}); - for none."""
    out = []
    if text.strip() == "-":
        return out
    for token in text.split():
        if block.startswith("relay "):
            params = {"RELAY": relay_slot(token, where)[1]}
        elif token.isdigit():
            params = {"N": int(token)}
        else:
            raise PresetError(f"{where}: '{token}' is no number")
        out += expand_block(blocks, block, params, {}, where)
    return out


def output_writes(blocks, outputs, where) -> list:
    out = []
    for o in sorted(outputs):
        if f"output {o}" not in blocks:
            raise PresetError(f"{where}: the rows name output O{o}, which has no [output {o}] block")
        out += expand_block(blocks, f"output {o}", {}, {}, where)
    return out


# ---------------------------------------------------------------- scheme rows (blocks form)


def _int(text: str, where: str) -> int:
    if not re.fullmatch(r"-?\d+", text):
        raise PresetError(f"{where}: '{text}' is no number")
    return int(text)


def _numbers(text: str) -> list[int]:
    return [int(x) for x in text.split(",")]


def entry_writes(blocks, entry: str, functions: dict, where: str) -> list:
    """The writes of one entry of column Blocks."""
    tokens = entry.split()
    out = []

    def block(name, **params):
        return expand_block(blocks, name, params, functions, where)

    if tokens[0] == "sys":
        i = 1
        if len(tokens) < 2:
            raise PresetError(f"{where}: 'sys' without a number")
        if tokens[1] != "-":
            out += block("sys", X=_int(tokens[1], where))
        i = 2
        while i < len(tokens):
            if tokens[i] == "Tsoll":
                out += block("Tsoll")
                i += 1
            elif tokens[i] == "Tmax":
                out += block("sys Tmax")
                i += 1
            elif tokens[i] == "mask" and i + 1 < len(tokens):
                out += block("mask", X=_int(tokens[i + 1], where))
                i += 2
            else:
                raise PresetError(f"{where}: '{tokens[i]}' after sys")
        return out
    m = re.fullmatch(r"HK1(?:-([2-5]))? S1 ([\d,]+)(?: S2 (\d+))?", entry)
    if m:
        count = int(m.group(1) or 1)
        sensors = _numbers(m.group(2))
        if len(sensors) != count:
            raise PresetError(f"{where}: '{entry}' gives {len(sensors)} sensors for {count} circuits")
        for k in range(1, count + 1):
            out += block("HK", K=k, S1=sensors[k - 1], S2=int(m.group(3) or 10))
        return out
    m = re.fullmatch(r"N S4 (\d+)(?: M S5 (\d+))?", entry)
    if m:
        return [("circuits", "N", int(m.group(1)), m.group(2) and int(m.group(2)))]
    if entry == "D":
        return block("D")
    m = re.fullmatch(r"W S1 (\d+)( T 550/600)?", entry)
    if m:
        return block("W T" if m.group(2) else "W", S1=int(m.group(1)))
    m = re.fullmatch(r"A([1-3]) t6 S(\d+),(\d+)( Tmax)?", entry)
    if m:
        params = {"w": int(m.group(1)), "S1": int(m.group(2)), "S2": int(m.group(3))}
        out = block("A t6", **params)
        if m.group(4):
            out += block("A t6 Tmax", **params)
        return out
    m = re.fullmatch(r"A([1-3]) t11 S(\d+),(\d+),(\d+)", entry)
    if m:
        return block("A t11", w=int(m.group(1)), S1=int(m.group(2)), S2=int(m.group(3)), S3=int(m.group(4)))
    m = re.fullmatch(r"mod ([\d,]+)", entry)
    if m:
        for mod in _numbers(m.group(1)):
            out += block("mod", M=mod)
        return out
    if entry == "code":
        return block("code")
    raise PresetError(f"{where}: unknown entry '{entry}' in column Blocks")


BLOCK_COLUMNS = ["Scheme", "Blocks", "Actuators", "Relays at 100 %", "Relay speed bit"]


def table_rows(path: str, columns: list[str]):
    """(place, cells) of every row of the table in path, whose head must be columns."""
    for where, text in data_lines(path):
        if not text.startswith("|"):
            raise PresetError(f"{where}: expected a table row")
        cells = [c.strip() for c in text.strip("|").split("|")]
        if cells[0] == columns[0]:
            if cells != columns:
                raise PresetError(f"{where}: the columns must be {' | '.join(columns)}")
            continue
        if set(text) <= set("|- "):
            continue
        if len(cells) != len(columns):
            raise PresetError(f"{where}: expected {len(columns)} columns, found {len(cells)}")
        yield where, cells


def load_block_schemes(path: str, blocks: dict) -> list[Preset]:
    presets = []
    for where, cells in table_rows(path, BLOCK_COLUMNS):
        scheme = _int(cells[0], where)
        where = f"{where} (scheme {scheme})"
        rows = parse_rows(cells[2], where)
        functions = row_functions(rows, where)
        writes = expand_block(blocks, "common", {}, {}, where)
        circuits, deferred = 0, []
        for entry in (e.strip() for e in cells[1].split(";")):
            for w in entry_writes(blocks, entry, functions, where):
                if isinstance(w, tuple):
                    deferred.append(w)
                else:
                    writes.append(w)
            if entry.startswith("HK1"):
                m = re.match(r"HK1(?:-(\d))?", entry)
                circuits = int(m.group(1) or 1)
        for _, _, s4, s5 in deferred:
            if circuits == 0:
                raise PresetError(f"{where}: backup heating without heating circuits")
            for k in range(1, circuits + 1):
                writes += expand_block(blocks, "N", {"K": k, "S4": s4}, functions, where)
                if s5 is not None:
                    writes += expand_block(blocks, "N M", {"K": k, "S5": s5}, functions, where)
        writes += row_writes(blocks, rows, where)
        writes += column_writes(blocks, cells[3], "relay 100", where)
        writes += column_writes(blocks, cells[4], "relay speed", where)
        writes += output_writes(blocks, {o for _, _, _, o in rows if o is not None}, where)
        presets.append(Preset("scheme", scheme, writes, where))
    return presets


# ---------------------------------------------------------------- scheme rows (columns form)

COLUMNS = ["Preset", "`Solar_SystemId`", "Actuators", "Optional functions", "Relays at 100 %",
           "Relay speed bit", "Outputs at 20 %", "Output speed bit", "Stores", "Mask", "Code"]


def optional_writes(blocks, entry: str, where: str) -> list:
    """'A1 t6 S3,2 25.1>2 62.1 63.1' or 'Sol1 t9 S5 12.1>2'."""
    m = re.fullmatch(r"Sol1 t9 S(\d+) 12\.1>(\d+)", entry)
    if m:
        return expand_block(blocks, "Sol1 t9", {"S": int(m.group(1)), "k": int(m.group(2))}, {}, where)
    m = re.fullmatch(r"A([1-3]) t(\d+) S([\d,]+)((?: \d+\.\d+(?:>\d+)?)+)", entry)
    if not m:
        raise PresetError(f"{where}: unknown entry '{entry}' in column Optional functions")
    w, t, sensors = int(m.group(1)), int(m.group(2)), _numbers(m.group(3))
    if len(sensors) not in (2, 3):
        raise PresetError(f"{where}: '{entry}' needs two or three sensors")
    params = {"w": w, "T": t, "S1": sensors[0], "S2": sensors[1]}
    out = expand_block(blocks, "A", params, {}, where)
    if len(sensors) == 3:
        out += expand_block(blocks, "A S3", {"w": w, "S3": sensors[2]}, {}, where)
    out += expand_block(blocks, f"type {t}", {"w": w}, {}, where)
    for j, relay in enumerate(m.group(4).split(), start=1):
        function, _, row = relay.partition(">")
        out += expand_block(blocks, "A relay", {"w": w, "j": j, "F": function}, {}, where)
        if row:
            out += expand_block(blocks, "A relay row", {"w": w, "j": j, "k": int(row)}, {}, where)
    return out


def load_column_schemes(path: str, blocks: dict) -> list[Preset]:
    presets = []
    for where, cells in table_rows(path, COLUMNS):
        scheme = _int(cells[0], where)
        where = f"{where} (scheme {scheme})"
        system, actuators, optional, relays, speed, outputs, output_speed, stores, mask, code = cells[1:]
        if code not in ("-", "yes", "yes; commissioning bit not written"):
            raise PresetError(f"{where}: column Code must be -, yes or 'yes; commissioning bit not written'")
        writes = expand_block(blocks, "common-209" if "commissioning" in code else "common", {}, {}, where)
        if code != "-":
            writes += expand_block(blocks, "code", {}, {}, where)
        if system != "=":
            writes += expand_block(blocks, "sys", {"X": _int(system, where)}, {}, where)
        rows = parse_rows(actuators, where)
        writes += row_writes(blocks, rows, where)
        heat_exchanger = False
        if optional != "-":
            for entry in (e.strip() for e in optional.split(";")):
                heat_exchanger |= entry.startswith("Sol1 ")
                writes += optional_writes(blocks, entry, where)
        writes += column_writes(blocks, relays, "relay 100", where)
        writes += column_writes(blocks, speed, "relay speed", where)
        writes += column_writes(blocks, outputs, "output 20", where)
        writes += column_writes(blocks, output_speed, "output speed", where)
        writes += column_writes(blocks, stores, "store Tsoll", where)
        if mask != "=":
            writes += expand_block(blocks, "mask", {"X": _int(mask, where)}, {}, where)
            if heat_exchanger:
                writes += expand_block(blocks, "Sol1 t9 mask", {"X": _int(mask, where)}, {}, where)
        presets.append(Preset("scheme", scheme, writes, where))
    return presets


# ---------------------------------------------------------------- checks


def resolve(presets: list[Preset], values: list, volatile: set = frozenset()) -> list[str]:
    """Checks every preset against the value list; returns the faults, each once. Names in
    volatile may lie in the volatile block."""
    by_name = {v.name: v for v in values}
    errors = []
    for p in presets:
        seen = {}
        numbers = {}
        for w in p.writes:
            v = by_name.get(w.name)
            if v is None:
                errors.append(f"{w.where}: {w.name} is not in the value list")
                continue
            in_block = v.block == "1" or (v.block == "V" and w.name in volatile)
            if not in_block or not v.vtype.has_variable:
                errors.append(f"{w.where}: {w.name} is not a variable of settings block 1")
                continue
            if w.name in seen:
                errors.append(f"{w.where}: {p.table} preset {p.number} writes {w.name} a second time "
                              f"(first at {seen[w.name]})")
                continue
            seen[w.name] = w.where
            w.id = v.id
            if w.function and not w.name.endswith("_Funktion"):
                errors.append(f"{w.where}: {w.name} gets a function id (f.i) but is no ..._Funktion value")
            if w.kind == KIND_NUMBER:
                if not v.vtype.fits(w.value):
                    errors.append(f"{w.where}: {w.value} does not fit {w.name} ({v.vtype.spelling})")
                numbers[w.name] = w.value
            elif w.kind == KIND_BYTES:
                if v.vtype.category != "blob" or len(w.value) != v.vtype.size:
                    errors.append(f"{w.where}: {len(w.value)} bytes do not fit {w.name} ({v.vtype.spelling})")
            elif w.kind == KIND_SETTING:
                source = by_name.get(w.value)
                if source is None:
                    errors.append(f"{w.where}: {w.name}: the setting {w.value} is not in the value list")
                elif not source.vtype.has_variable or source.vtype.category == "blob":
                    errors.append(f"{w.where}: {w.name}: {w.value} holds no number to copy")
                elif source.vtype.spelling != v.vtype.spelling:
                    errors.append(f"{w.where}: {w.name} ({v.vtype.spelling}) cannot take the value of "
                                  f"{w.value} ({source.vtype.spelling})")
                else:
                    w.source_id = source.id
            elif w.kind == KIND_OPERATOR_CODE:
                level, slot = w.value
                if v.vtype.spelling != "i16":
                    errors.append(f"{w.where}: an operator code does not fit {w.name} ({v.vtype.spelling})")
                elif slot < 1 or slot > OPERATOR_CODE_SLOTS.get(level, 0):
                    errors.append(f"{w.where}: the operator-code setting has no code L{level}.{slot}")
        errors += check_row_rule(p, numbers)
    return list(dict.fromkeys(errors))


def check_row_rule(p: Preset, numbers: dict) -> list[str]:
    """Every written pair X_Funktion, X_Nr: Aktor<X_Nr>_Funktion is written with X_Funktion."""
    errors = []
    for name, fid in numbers.items():
        if not name.endswith("_Funktion") or name.startswith("Aktor"):
            continue
        ref = name[: -len("_Funktion")] + "_Nr"
        if ref not in numbers:
            continue
        row = numbers[ref]
        row_fid = numbers.get(f"Aktor{row}_Funktion")
        if row_fid != fid:
            shown = "no function" if row_fid is None else f"{row_fid & 0xFF}.{row_fid >> 8}"
            errors.append(f"{p.where}: {p.table} preset {p.number}: {ref} = {row} but actuator row {row} "
                          f"has {shown}, not {fid & 0xFF}.{fid >> 8} of {name}")
    return errors


def load_names(path: str) -> set:
    if not os.path.exists(path):
        return set()
    with open(path, encoding="utf-8") as f:
        return {line.split("#")[0].strip() for line in f} - {""}


def load_valid_numbers(path: str) -> set:
    valid = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            text = line.split("#")[0].strip()
            if not text:
                continue
            m = re.fullmatch(r"(\d+)(?:-(\d+))?", text)
            if not m:
                raise PresetError(f"{os.path.relpath(path)}:{number}: expected 'N' or 'N-M'")
            valid |= set(range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1))
    return valid


# ---------------------------------------------------------------- loading and emitting


class PresetSet:
    def __init__(self, data_dir: str, values: list):
        blocks = load_blocks(os.path.join(data_dir, "blocks.txt"))
        self.valid = load_valid_numbers(os.path.join(data_dir, "scheme_numbers.txt"))
        self.stores = Preset("stores", 0, expand_block(blocks, "stores", {}, {}, "store differences"),
                             "blocks.txt [stores]")
        self.standard = load_flat(os.path.join(data_dir, "standard.txt"), "standard")
        self.variant = load_flat(os.path.join(data_dir, "variant.txt"), "variant")
        self.edition = load_flat(os.path.join(data_dir, "edition.txt"), "edition", every_last=True)
        self.scheme = []
        for name in sorted(os.listdir(data_dir)):
            if name.startswith("schemes_") and name.endswith(".txt"):
                path = os.path.join(data_dir, name)
                with open(path, encoding="utf-8") as f:
                    columns = "| Preset |" in f.read()
                load = load_column_schemes if columns else load_block_schemes
                self.scheme += load(path, blocks)
        errors = []
        errors += self._check_numbers(self.standard, range(1, STANDARD_COUNT), "standard")
        errors += self._check_numbers(self.variant, range(1, VARIANT_COUNT), "variant")
        errors += self._check_numbers(self.edition, range(1, EDITION_COUNT), "edition")
        errors += self._check_numbers(self.scheme, self.valid, "scheme")
        volatile = load_names(os.path.join(data_dir, "volatile_writes.txt"))
        errors += resolve(self.all(), values, volatile)
        if errors:
            raise PresetError(errors)

    @staticmethod
    def _check_numbers(presets, allowed, table) -> list[str]:
        errors, seen = [], set()
        for p in presets:
            if p.number not in allowed:
                errors.append(f"{p.where}: {p.number} is no {table} preset number")
            if p.number in seen:
                errors.append(f"{p.where}: {table} preset {p.number} is defined twice")
            seen.add(p.number)
        return errors

    def all(self) -> list[Preset]:
        return [self.stores] + self.standard + self.variant + self.edition + self.scheme

    def missing_schemes(self) -> list[int]:
        have = {p.number for p in self.scheme}
        return sorted(self.valid - have)


def _ranges(numbers: list[int]) -> str:
    out, start = [], None
    for i, n in enumerate(numbers):
        if start is None:
            start = n
        if i + 1 == len(numbers) or numbers[i + 1] != n + 1:
            out.append(f"{start}" if start == n else f"{start}-{n}")
            start = None
    return ", ".join(out) or "none"


def emit(ps: PresetSet, out_dir: str):
    writes, pool, pooled = [], bytearray(), {}

    def add(p: Preset) -> str:
        first = len(writes)
        for w in p.writes:
            if w.kind == KIND_BYTES:
                if w.value not in pooled:  # the same day programme is kept once
                    pooled[w.value] = len(pool)
                    pool.extend(w.value)
                writes.append((w.id, w.kind, pooled[w.value], w.name))
            elif w.kind == KIND_OPERATOR_CODE:
                writes.append((w.id, w.kind, w.value[0] * 16 + w.value[1], w.name))
            elif w.kind == KIND_SETTING:
                writes.append((w.id, w.kind, w.source_id, w.name))
            else:
                writes.append((w.id, w.kind, w.value, w.name))
        return f"{{{first}, {len(p.writes)}}}"

    def table(presets, count, offset=0):
        lists = ["{0, 0}"] * count
        for p in sorted(presets, key=lambda p: p.number):
            lists[p.number - offset] = add(p) + f" /* {p.number} */"
        return lists

    stores = add(ps.stores)
    standard = table(ps.standard, STANDARD_COUNT)
    variant = table(ps.variant, VARIANT_COUNT)
    edition = table(ps.edition, EDITION_COUNT)
    scheme = table(ps.scheme, SCHEME_COUNT, SCHEME_FIRST)
    lines = [
        "// Generated by tools/presetgen.py from data/presets; do not edit.",
        f"// Scheme numbers without a write list yet: {_ranges(ps.missing_schemes())}.",
        '#include "presets/preset_tables.h"',
        "",
        f"const PresetWrite PresetWrites[{len(writes)}] = {{",
    ]
    lines += [f"  {{{i}, {k}, {v}}},  // {n}" for i, k, v, n in writes]
    lines += ["};", f"const uint32_t PresetWriteCount = {len(writes)};", ""]
    lines.append(f"const uint8_t PresetBytes[{max(len(pool), 1)}] = {{")
    data = list(pool) or [0]
    for i in range(0, len(data), 16):
        lines.append("  " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
    lines += ["};", ""]
    lines.append(f"const PresetList PresetStoreDifferences = {stores};")
    for name, lists in (("StandardPresetLists", standard), ("VariantPresetLists", variant),
                        ("EditionPresetLists", edition), ("SchemePresetLists", scheme)):
        lines.append(f"const PresetList {name}[{len(lists)}] = {{")
        lines += [f"  {entry}," for entry in lists]
        lines.append("};")
    lines.append(f"const uint8_t SchemePresetValid[{SCHEME_COUNT}] = {{")
    flags = ["1" if SCHEME_FIRST + i in ps.valid else "0" for i in range(SCHEME_COUNT)]
    for i in range(0, SCHEME_COUNT, 40):
        lines.append("  " + ", ".join(flags[i:i + 40]) + ",")
    lines.append("};")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "presets_gen.cpp")
    text = "\n".join(lines) + "\n"
    old = None
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=os.path.join(ROOT, "data", "presets"), help="the preset lists")
    parser.add_argument("--values", default=os.path.join(ROOT, "data", "values"), help="the value list")
    parser.add_argument("--out", required=True, help="directory for the generated source")
    args = parser.parse_args(argv)
    try:
        values = Build(args.values, ranges_dir=None).values
        ps = PresetSet(args.data, values)
        emit(ps, args.out)
    except (PresetError, ValueListError) as e:
        report.print_faults("presetgen", "the preset lists", e.messages)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
