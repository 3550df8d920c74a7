#!/usr/bin/env python3
"""Generates the controller's value table from the value list in data/values.

  valuegen.py --out DIR              check the list, write the C++ sources and the figures
                                     (value_figures.txt); --verbose also prints the figures
  valuegen.py --assign-keys          give storage keys to values that have none (keys.tsv)
  valuegen.py --scan FILE...         list names in backticks in FILE that look like values
                                     but are not in the list
"""

from __future__ import annotations

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from valuelist import Build, ValueListError  # noqa: E402
from valuelist import report  # noqa: E402
from rangelist import RangeListError  # noqa: E402

DEFAULT_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "values")
DEFAULT_RANGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "ranges")
DEFAULT_FORMATS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "formats")


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=DEFAULT_DATA, help="the value list directory")
    parser.add_argument("--ranges", default=DEFAULT_RANGES,
                        help="the range tables (their callbacks are bound by name)")
    parser.add_argument("--formats", default=DEFAULT_FORMATS,
                        help="the format tables (their callbacks are bound by name)")
    parser.add_argument("--out", help="directory for the generated sources")
    parser.add_argument("--assign-keys", action="store_true",
                        help="append storage keys for values without one to keys.tsv")
    parser.add_argument("--scan", nargs="+", metavar="FILE",
                        help="reference documents to search for names missing from the list")
    parser.add_argument("--verbose", action="store_true", help="print the figures")
    parser.add_argument("--quiet", action="store_true", help="print no figures (the default)")
    args = parser.parse_args(argv)
    try:
        build = Build(args.data, args.ranges, args.formats)
        if args.assign_keys:
            count = build.assign_keys()
            print(f"valuegen: gave {count} values a storage key")
        build.apply_keys()
        expected = build.store.get("expected", {})
        report.check_figures(build.values, expected)
        figures = report.format_figures(build.values, expected, build.spaces)
        if args.out:
            build.emit(args.out)
            with open(os.path.join(args.out, "value_figures.txt"), "w", encoding="utf-8") as f:
                f.write(figures + "\n")
        if args.verbose and not args.quiet:
            print(figures)
        if args.scan:
            missing = report.scan_documents(args.scan, build.values,
                                            build.store.get("report", {}))
            print(f"names that look like values and are not in the list ({len(missing)}):")
            for name in missing:
                print(f"  {name}")
    except (ValueListError, RangeListError) as e:
        report.print_faults("valuegen", "the value list", e.messages)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
