"""The value list of the controller: reading, checking, laying out and emitting."""

from __future__ import annotations

import os

from . import checks, emit, keys, layout, parse
from .model import ValueListError


class Build:
    """Everything the generator derives from the data directory."""

    def __init__(self, data_dir: str):
        self.data_dir = data_dir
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
        """The callback names that exist in C++ (callbacks.tsv: kind, name)."""
        bound = {"describe": set(), "format": set()}
        path = os.path.join(self.data_dir, "callbacks.tsv")
        if not os.path.exists(path):
            return bound
        errors = []
        with open(path, encoding="ascii") as f:
            for number, line in enumerate(f, start=1):
                text = line.strip()
                if not text or text.startswith("#"):
                    continue
                parts = text.split("\t")
                if len(parts) != 2 or parts[0] not in bound:
                    errors.append(f"{os.path.relpath(path)}:{number}: expected "
                                  f"'describe|format<TAB>name'")
                    continue
                bound[parts[0]].add(parts[1])
        if errors:
            raise ValueListError(errors)
        return bound

    def emit(self, out_dir: str):
        os.makedirs(out_dir, exist_ok=True)
        table = emit.Table(self.values)
        emit.emit_value_table(table, self.bound_callbacks(), out_dir)
        emit.emit_store(self.images, self.store, self.unit_byte(), out_dir)
        emit.emit_object_maps(table, out_dir)
        emit.emit_unit_getters(table, out_dir)
        emit.emit_ui_names(out_dir)
        emit.emit_listing(table, out_dir)


__all__ = ["Build", "ValueListError"]
