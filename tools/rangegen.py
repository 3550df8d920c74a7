#!/usr/bin/env python3
"""Generates the value range callbacks from data/ranges.

  rangegen.py --out DIR      check the kind table and the range tables, join them with the
                             value list, write ranges_gen.cpp and the figures per table
                             (range_figures.txt); --verbose also prints the figures
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from rangelist import RangeListError, load_kinds, load_ranges, table_expectations  # noqa: E402
from rangelist.emit import emit, figures, resolve_ids  # noqa: E402
from rangelist.members import assign  # noqa: E402
from valuelist import Build, ValueListError, report  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=os.path.join(ROOT, "data", "ranges"),
                        help="the range tables")
    parser.add_argument("--values", default=os.path.join(ROOT, "data", "values"),
                        help="the value list (for the ids of siblings)")
    parser.add_argument("--out", required=True, help="directory for the generated source")
    parser.add_argument("--verbose", action="store_true", help="print the figures")
    parser.add_argument("--quiet", action="store_true", help="print no figures (the default)")
    args = parser.parse_args(argv)
    try:
        kinds = load_kinds(args.data)
        ranges = load_ranges(args.data, kinds)
        values = Build(args.values, ranges_dir=None).values
        ids = resolve_ids(ranges, {v.name: v.id for v in values},
                          {v.name: v.vtype.spelling for v in values})
        assigned = assign(ranges, values)
        lines, faults = figures(ranges, assigned, table_expectations(args.data))
        if faults:
            raise RangeListError(faults)
        emit(kinds, ranges, ids, args.out)
        with open(os.path.join(args.out, "range_figures.txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        if args.verbose and not args.quiet:
            print("rangegen: " + "\nrangegen: ".join(lines))
    except (RangeListError, ValueListError) as e:
        report.print_faults("rangegen", "the range list", e.messages)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
