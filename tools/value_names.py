#!/usr/bin/env python3
"""Writes the value names and ids for the Java host: one line per value,
id<TAB>name<TAB>type, from the listing that valuegen.py writes
(build/src/values/generated/values/value_list.tsv).

    value_names.py LISTING OUTPUT
"""
import sys


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    source, target = argv[1], argv[2]
    rows = []
    with open(source, encoding="utf-8") as listing:
        header = listing.readline().rstrip("\n").split("\t")
        try:
            id_col, name_col, type_col = header.index("id"), header.index("name"), header.index("type")
        except ValueError:
            sys.exit(f"{source}: no id, name and type columns in the header")
        seen = set()
        for number, line in enumerate(listing, start=2):
            fields = line.rstrip("\n").split("\t")
            if len(fields) <= max(id_col, name_col, type_col):
                sys.exit(f"{source}:{number}: too few columns")
            value_id, name, kind = fields[id_col], fields[name_col], fields[type_col]
            if not value_id.isdigit() or not name.isidentifier():
                sys.exit(f"{source}:{number}: bad id or name: {value_id} {name}")
            if name in seen:
                sys.exit(f"{source}:{number}: duplicate name {name}")
            seen.add(name)
            rows.append(f"{value_id}\t{name}\t{kind}\n")
    if not rows:
        sys.exit(f"{source}: no values")
    with open(target, "w", encoding="utf-8") as out:
        out.write("# id\tname\ttype\n")
        out.writelines(rows)


if __name__ == "__main__":
    main(sys.argv)
