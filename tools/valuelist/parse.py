"""Reading the value list: family files (TOML) into families and values."""

from __future__ import annotations

import os
import re
import shlex
import tomllib

from .model import BLOCKS, Family, Member, Record, Value, ValueListError, parse_type

# Callbacks a member gets when its row names none, by type category.
DEFAULT_CALLBACKS = {
    "group": ("Wertebereich_Gruppe", "Format_Leer"),
    "alias": ("Wertebereich_Einheit", "Format_Leer"),
    "bit": ("Wertebereich_JaNein", "Format_JaNein"),
    "computed": ("Wertebereich_Zahl", "Format_Zahl"),
    "int": ("Wertebereich_Zahl", "Format_Zahl"),
    "raw": ("Wertebereich_Text", "Format_Text"),
    "blob": ("Wertebereich_Block", "Format_Leer"),
}

_NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]*")
_SUFFIX = re.compile(r"[A-Za-z0-9_]+")
_CALLBACK = re.compile(r"\*|[A-Za-z_][A-Za-z0-9_#]*")
_FAMILY_KEYS = {"name", "labels", "numbers", "id", "stride", "object", "symbol", "records", "members"}
_RECORD_KEYS = {"block", "at", "size", "stride"}


def expand_braces(token: str) -> list[str]:
    """Expands {a..b} ranges and {x,y} lists, leftmost brace outermost."""
    m = re.search(r"\{([^{}]*)\}", token)
    if not m:
        return [token]
    inner = m.group(1)
    r = re.fullmatch(r"(-?\d+)\.\.(-?\d+)", inner)
    if r:
        first, last = int(r.group(1)), int(r.group(2))
        if last < first:
            raise ValueError(f"empty range {{{inner}}}")
        items = [str(n) for n in range(first, last + 1)]
    else:
        items = inner.split(",")
    out = []
    for item in items:
        out.extend(expand_braces(token[: m.start()] + item + token[m.end():]))
    return out


def expand_groups(spec) -> list[list[str]]:
    """A label or number spec: a string or a list of strings, each one group."""
    if isinstance(spec, str):
        spec = [spec]
    if not isinstance(spec, list) or not all(isinstance(s, str) for s in spec):
        raise ValueError("expected a string or a list of strings")
    groups = []
    for item in spec:
        group = []
        for token in item.split():
            group.extend(expand_braces(token))
        groups.append(group)
    return groups


def parse_number_set(text: str) -> set[int]:
    """'1..15,21..24' -> {1..15, 21..24}."""
    numbers = set()
    for part in text.split(","):
        m = re.fullmatch(r"(-?\d+)(?:\.\.(-?\d+))?", part.strip())
        if not m:
            raise ValueError(f"bad instance list '{text}'")
        first = int(m.group(1))
        last = int(m.group(2)) if m.group(2) is not None else first
        numbers.update(range(first, last + 1))
    return numbers


def parse_int(text: str) -> int:
    return int(text, 0)


def parse_default(text: str, count: int):
    """'-', an integer, a list with one integer per instance, hex: or str: bytes."""
    if text == "-":
        return None
    if text.startswith("hex:"):
        digits = text[4:].replace("_", "")
        return bytes.fromhex(digits)
    if text.startswith("str:"):
        return text[4:].encode("utf-8") + b"\0"
    if "," in text:
        items = [parse_int(t) for t in text.split(",")]
        if len(items) != count:
            raise ValueError(f"default list has {len(items)} entries for {count} instances")
        return items
    return parse_int(text)


def _where(path: str, line: int) -> str:
    return f"{path}:{line}"


def _parse_records(raw, where: str) -> dict:
    if raw is None:
        return {}
    if not isinstance(raw, dict):
        raise ValueError("records must be a table")
    records = {}
    for alias, spec in raw.items():
        if not isinstance(spec, dict) or not set(spec) <= _RECORD_KEYS or "block" not in spec:
            raise ValueError(f"record {alias}: expected {{ block = 1|2|\"V\", at, size, stride }}")
        block = str(spec["block"])
        if block not in BLOCKS:
            raise ValueError(f"record {alias}: block must be 1, 2 or \"V\"")
        at = spec.get("at", "auto")
        size = spec.get("size", "auto")
        stride = spec.get("stride")
        for label, item in (("at", at), ("size", size)):
            if item != "auto" and (not isinstance(item, int) or item < 0):
                raise ValueError(f"record {alias}: {label} must be a number or \"auto\"")
        if stride is not None and (not isinstance(stride, int) or stride <= 0):
            raise ValueError(f"record {alias}: stride must be a positive number")
        records[alias] = Record(alias, block, None if at == "auto" else at,
                                None if size == "auto" else size, stride, where=where)
    return records


def _parse_member(fields: list[str], previous_id: int, family: Family, where: str) -> Member:
    fields = fields + ["-"] * (9 - len(fields))
    id_text, name, type_text, rec, off, default, flags, describe, fmt = fields[:9]
    if len(fields) > 9 and any(f != "-" for f in fields[9:]):
        raise ValueError("more than nine columns")
    if id_text == ".":
        id_offset = previous_id + 1
    else:
        id_offset = parse_int(id_text.lstrip("+"))
    if id_offset < 0:
        raise ValueError("negative id offset")
    suffix = "" if name == "-" else name
    if suffix and not _SUFFIX.fullmatch(suffix):
        raise ValueError(f"bad name '{name}'")
    if not suffix and not family.name:
        raise ValueError("a member of a family without name needs a name")
    vtype = parse_type(type_text)
    record = None if rec == "-" else rec
    if vtype.has_variable:
        if record is None:
            raise ValueError(f"a value of type {type_text} needs a record")
        if record not in family.records:
            raise ValueError(f"unknown record '{rec}'")
    elif record is not None:
        raise ValueError(f"a value of type {type_text} has no variable, so no record")
    if off in (".", "-"):
        offset = None
    else:
        offset = parse_int(off)
        if offset < 0:
            raise ValueError("negative record offset")
    count = len(family.ids)
    dflt = parse_default(default, count)
    if dflt is not None and not vtype.has_variable:
        raise ValueError(f"a value of type {type_text} takes no default")
    notify = keyed = False
    only = None
    if flags != "-":
        letters, _, instances = flags.partition("@")
        for letter in letters:
            if letter == "n":
                notify = True
            elif letter == "k":
                keyed = True
            elif letter != "-":
                raise ValueError(f"unknown flag '{letter}'")
        if instances:
            only = parse_number_set(instances)
            unknown = only - set(family.numbers)
            if unknown:
                raise ValueError(f"instances {sorted(unknown)} are not in the family")
    base_describe, base_format = DEFAULT_CALLBACKS[vtype.category]
    describe = base_describe if describe == "-" else describe
    fmt = base_format if fmt == "-" else fmt
    for cb in (describe, fmt):
        if not _CALLBACK.fullmatch(cb):
            raise ValueError(f"bad callback name '{cb}'")
    return Member(id_offset, suffix, vtype, record, offset, dflt, notify, keyed, only,
                  describe, fmt, where)


def _without_comment(line: str) -> str:
    """The row up to its comment: a '#' that starts a cell (at the line's
    start or after a blank, outside quotes). A '#' inside a cell is the
    instance label of a callback name, not a comment."""
    quote = None
    for at, character in enumerate(line):
        if quote is not None:
            quote = None if character == quote else quote
        elif character in "\"'":
            quote = character
        elif character == "#" and (at == 0 or line[at - 1].isspace()):
            return line[:at]
    return line


def _members_line(doc: str, index: int) -> int:
    """The file line of the first member row of the index-th family."""
    lines = doc.split("\n")
    headers = [n for n, line in enumerate(lines) if line.strip() == "[[family]]"]
    if index >= len(headers):
        return 1
    end = headers[index + 1] if index + 1 < len(headers) else len(lines)
    for n in range(headers[index], end):
        if re.match(r"\s*members\s*=", lines[n]):
            return n + 2
    return headers[index] + 1


def parse_family(raw: dict, path: str, index: int, doc: str) -> Family:
    where = f"{path} family {index + 1}"
    unknown = set(raw) - _FAMILY_KEYS
    if unknown:
        raise ValueError(f"unknown keys {sorted(unknown)}")
    name = raw.get("name")
    if not isinstance(name, str):
        raise ValueError("a family needs a name (\"\" for loose values)")
    if name:
        where = f"{path} family {name}"
    if "#" in name:
        if "labels" not in raw:
            raise ValueError("a name with # needs labels")
        groups = expand_groups(raw["labels"])
    else:
        if "labels" in raw:
            raise ValueError("labels need a # in the name")
        groups = [[""]]
    labels = [label for group in groups for label in group]
    ids_spec = raw.get("id", 0)
    if isinstance(ids_spec, int):
        ids_spec = [ids_spec]
    if not isinstance(ids_spec, list) or len(ids_spec) != len(groups) \
            or not all(isinstance(i, int) for i in ids_spec):
        raise ValueError(f"id needs one first id per label group ({len(groups)})")
    stride = raw.get("stride", 0)
    if not isinstance(stride, int) or stride < 0:
        raise ValueError("stride must be a number")
    if any(len(g) > 1 for g in groups) and stride <= 0:
        raise ValueError("a family with several instances needs a stride")
    ids = []
    for first, group in zip(ids_spec, groups):
        ids.extend(first + stride * k for k in range(len(group)))
    if "numbers" in raw:
        numbers = [int(n) for group in expand_groups(raw["numbers"]) for n in group]
        if len(numbers) != len(labels):
            raise ValueError(f"{len(numbers)} numbers for {len(labels)} instances")
    else:
        numbers = list(range(1, len(labels) + 1))
    if len(set(labels)) != len(labels):
        raise ValueError("duplicate labels")
    obj = raw.get("object", "")
    if obj and not _NAME.fullmatch(obj):
        raise ValueError(f"bad object kind '{obj}'")
    symbol = raw.get("symbol", "")
    if symbol and not _NAME.fullmatch(symbol):
        raise ValueError(f"bad symbol '{symbol}'")
    records = _parse_records(raw.get("records"), where)
    family = Family(name, labels, numbers, ids, stride, obj, records, where=where, symbol=symbol)
    members_text = raw.get("members", "")
    if not isinstance(members_text, str):
        raise ValueError("members must be a text")
    first_line = _members_line(doc, index)
    previous_id = -1
    errors = []
    for n, line in enumerate(members_text.split("\n")):
        row_where = _where(path, first_line + n)
        try:
            fields = shlex.split(_without_comment(line))
        except ValueError as e:
            errors.append(f"{row_where}: {e}")
            continue
        if not fields:
            continue
        try:
            member = _parse_member(fields, previous_id, family, row_where)
        except ValueError as e:
            errors.append(f"{row_where}: {e}")
            continue
        previous_id = member.id_offset
        family.members.append(member)
    if errors:
        raise ValueListError(errors)
    if obj and not any(m.id_offset == 0 and m.vtype.category == "group" and not m.suffix
                       for m in family.members):
        raise ValueError("an object family needs its group node at +0 with name -")
    if stride and any(m.id_offset >= stride for m in family.members):
        raise ValueError(f"a member id offset reaches the next instance (stride {stride})")
    return family


def family_files(data_dir: str) -> list[str]:
    names = sorted(n for n in os.listdir(data_dir) if n.endswith(".toml") and n != "store.toml")
    return [os.path.join(data_dir, n) for n in names]


def load_families(data_dir: str) -> list[Family]:
    families, errors = [], []
    for path in family_files(data_dir):
        rel = os.path.relpath(path)
        with open(path, "rb") as f:
            blob = f.read()
        try:
            doc = tomllib.loads(blob.decode("utf-8"))
        except (tomllib.TOMLDecodeError, UnicodeDecodeError) as e:
            errors.append(f"{rel}: {e}")
            continue
        raw_families = doc.get("family", [])
        if set(doc) - {"family"} or not isinstance(raw_families, list):
            errors.append(f"{rel}: a family file holds only [[family]] tables")
            continue
        text = blob.decode("utf-8")
        for index, raw in enumerate(raw_families):
            try:
                families.append(parse_family(raw, rel, index, text))
            except ValueListError as e:
                errors.extend(e.messages)
            except ValueError as e:
                errors.append(f"{rel} family {raw.get('name', index + 1)!s}: {e}")
    if errors:
        raise ValueListError(errors)
    return families


def _callback_name(pattern: str, prefix: str, value_name: str, label: str) -> str:
    """'*' is the value's own callback (prefix + value name); '#' the instance label."""
    if pattern == "*":
        return prefix + value_name
    return pattern.replace("#", label)


def expand_values(families: list[Family]) -> list[Value]:
    """One value per member and instance (records are placed later)."""
    values = []
    for family in families:
        for index, (label, number, base) in enumerate(zip(family.labels, family.numbers, family.ids)):
            prefix = family.name.replace("#", label)
            for member in family.members:
                if member.only is not None and number not in member.only:
                    continue
                default = member.default
                if isinstance(default, list):
                    default = default[index]
                name = prefix + member.suffix
                value = Value(
                    id=base + member.id_offset,
                    name=name,
                    vtype=member.vtype,
                    default=default,
                    notify=member.notify,
                    keyed=member.keyed,
                    describe=_callback_name(member.describe, "Wertebereich_", name, label),
                    format=_callback_name(member.format, "Format_", name, label),
                    where=member.where,
                    family=family,
                    instance=index,
                    number=number,
                    member=member,
                )
                if family.obj and member.id_offset == 0 and not member.suffix:
                    value.obj = family.obj
                values.append(value)
    return values


def load_store(data_dir: str) -> dict:
    path = os.path.join(data_dir, "store.toml")
    with open(path, "rb") as f:
        try:
            return tomllib.load(f)
        except tomllib.TOMLDecodeError as e:
            raise ValueListError(f"{os.path.relpath(path)}: {e}")
