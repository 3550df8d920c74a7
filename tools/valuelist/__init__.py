"""The value list of the controller: reading, checking, laying out and emitting."""

from __future__ import annotations

import os

import gen_formats
import rangelist

from . import checks, emit, keys, layout, parse
from .model import ValueListError


class Build:
    """Everything the generator derives from the data directory."""

    def __init__(self, data_dir: str, ranges_dir: str | None = None, formats_dir: str | None = None):
        self.data_dir = data_dir
        self.ranges_dir = ranges_dir
        self.formats_dir = formats_dir
        self.store = parse.load_store(data_dir)
        self.families = parse.load_families(data_dir)
        self.values = parse.expand_values(self.families)
        self.by_id = checks.check_values(self.values)
        self.spaces = layout.place(self.families, self.values, self.store)
        self.images = layout.default_images(self.values, self.store)

    @property
    def keys_path(self) -> str:
        return os.path.join(self.data_dir, "keys.tsv")

    def apply_keys(self):
        keys.apply_keys(self.values, self.keys_path)

    def assign_keys(self) -> int:
        return keys.assign_keys(self.values, self.keys_path)

    def unit_byte(self) -> tuple:
        name = self.store["unit_byte"]
        for v in self.values:
            if v.name == name:
                if v.block is None:
                    break
                return v.block, v.offset
        raise ValueListError(f"store.toml: unit_byte names {name}, which is not a value with "
                             f"a variable")

    def bound_callbacks(self) -> dict:
        """The callbacks that exist in C++: the hand-written ones listed in
        callbacks.tsv (describe|format<TAB>name), the range callbacks of the
        range tables, the format callbacks of the format tables, and per type the callback a value gets while its own
        does not exist yet (default-describe|default-format<TAB>types<TAB>name,
        types a comma list of type spellings, categories or '*'), and the
        describe callback that the range tables give each value they serve
        ("assigned", value name -> callback; it wins over the list's name)."""
        bound = {"describe": set(), "format": set()}
        defaults = {"describe": {}, "format": {}}
        assigned = {}
        if self.ranges_dir:
            bound["describe"] |= rangelist.range_names(self.ranges_dir)
            assigned = rangelist.range_assignments(self.ranges_dir, self.values)
        if self.formats_dir:
            bound["format"] |= gen_formats.format_names(self.formats_dir)
        path = os.path.join(self.data_dir, "callbacks.tsv")
        if not os.path.exists(path):
            return {**bound, "defaults": defaults, "assigned": assigned}
        errors = []
        with open(path, encoding="ascii") as f:
            for number, line in enumerate(f, start=1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                parts = text.split("\t")
                where = f"{os.path.relpath(path)}:{number}"
                if len(parts) == 2 and parts[0] in bound:
                    bound[parts[0]].add(parts[1])
                elif len(parts) == 3 and parts[0] in ("default-describe", "default-format"):
                    slot = parts[0].split("-")[1]
                    for key in parts[1].split(","):
                        defaults[slot][key.strip()] = (parts[2], where)
                else:
                    errors.append(f"{where}: expected 'describe|format<TAB>name' or "
                                  f"'default-describe|default-format<TAB>types<TAB>name'")
        for slot, table in defaults.items():
            for key, (name, where) in table.items():
                if name not in bound[slot]:
                    errors.append(f"{where}: the default {slot} callback {name} does not exist "
                                  f"(list it as '{slot}<TAB>{name}' or define it in data/ranges)")
        if errors:
            raise ValueListError(errors)
        return {**bound, "defaults": defaults, "assigned": assigned}

    def emit(self, out_dir: str):
        os.makedirs(out_dir, exist_ok=True)
        table = emit.Table(self.values)
        bound = self.bound_callbacks()
        if self.formats_dir:
            checks.check_unit_formats(self.values, lambda v: emit.bind_callback(v, bound, "format"),
                                      gen_formats.number_formats(self.formats_dir))
        emit.emit_value_table(table, bound, out_dir)
        emit.emit_store(self.images, self.store, self.unit_byte(), out_dir)
        emit.emit_object_maps(table, self.families, out_dir)
        emit.emit_unit_getters(table, out_dir)
        emit.emit_value_ids(table, self.families, out_dir)
        emit.emit_listing(table, out_dir)


__all__ = ["Build", "ValueListError"]
