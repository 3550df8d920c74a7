"""The value range descriptions: the kind table and the named range callbacks
in data/ranges, read, checked and written as C++."""

from __future__ import annotations

from .parse import (KIND_FILE, RangeListError, load_kinds, load_ranges, range_assignments,
                    range_names, table_expectations)

__all__ = ["KIND_FILE", "RangeListError", "load_kinds", "load_ranges", "range_assignments", "range_names",
           "table_expectations"]
