#!/usr/bin/env python3
"""The value names and ids of the value list that valuegen.py writes
(build/src/values/generated/values/value_list.tsv), read one way for all who
need them: the build's listing for the Java host, and the peers of tools/
(buspeer.py, rpcpeer.py), which take a value's name where they take its id, as
the host does.

As a program it writes the host's listing: one line per value in id order,
id<TAB>name<TAB>type, then one line per value in the order of its name in lower
case, name<TAB>id, where the header says they begin: the host finds a name and
an id by a binary search of each.

    value_names.py LISTING OUTPUT
"""
import os
import sys

# The value list of the build that ./run.sh makes in this checkout.
DEFAULT_LIST = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "src", "values",
                            "generated", "values", "value_list.tsv")


class ListError(ValueError):
    """A value list that cannot be read, or a name it does not hold: the sentence that says why."""


def rows(source):
    """(id, name, type) of each value in the list, in its order; a list that is missing or not
    what valuegen.py writes is a ListError."""
    try:
        listing = open(source, encoding="utf-8")
    except OSError as error:
        reason = error.strerror or str(error)
        raise ListError("%s: %s" % (source, reason[:1].lower() + reason[1:])) from None
    found = []
    with listing:
        header = listing.readline().rstrip("\n").split("\t")
        try:
            id_col, name_col, type_col = header.index("id"), header.index("name"), header.index("type")
        except ValueError:
            raise ListError(f"{source}: no id, name and type columns in the header") from None
        seen = set()
        for number, line in enumerate(listing, start=2):
            fields = line.rstrip("\n").split("\t")
            if len(fields) <= max(id_col, name_col, type_col):
                raise ListError(f"{source}:{number}: too few columns")
            value_id, name, kind = fields[id_col], fields[name_col], fields[type_col]
            if not value_id.isdigit() or not name.isidentifier():
                raise ListError(f"{source}:{number}: bad id or name: {value_id} {name}")
            if name in seen:
                raise ListError(f"{source}:{number}: duplicate name {name}")
            seen.add(name)
            found.append((int(value_id), name, kind))
    if not found:
        raise ListError(f"{source}: no values")
    return found


class Names:
    """A value list's names, looked up as the host's ValueNames does: the exact name, else the one
    name that matches apart from case; a name it lacks is told with up to five close ones."""

    def __init__(self, values):
        self.by_name = {name: value_id for value_id, name, _ in values}
        self.by_lower = {}
        for name in self.by_name:
            # A name that two values share apart from case is found by its exact spelling only.
            self.by_lower[name.lower()] = None if name.lower() in self.by_lower else name

    def id_of(self, text):
        """The id of the value named so; a ListError that says so, with close names, when none is."""
        name = text.strip()
        if name in self.by_name:
            return self.by_name[name]
        exact = self.by_lower.get(name.lower())
        if exact is not None:
            return self.by_name[exact]
        close = self.suggest(name)
        raise ListError("no value named %s%s" % (name, "; did you mean %s?" % ", ".join(close) if close
                                                 else " (./run.sh --list PATTERN lists the names)"))

    def suggest(self, name):
        """The names that contain it (from three letters on), else those fewest edits away."""
        lower = name.lower()
        containing = sorted((n for n in self.by_name if n != name and lower in n.lower()), key=len)[:5]
        if containing and len(lower) >= 3:
            return containing
        most = max(2, len(lower) // 3)
        near = ((distance(lower, n.lower(), most), n) for n in self.by_name if n != name)
        return [n for d, n in sorted(x for x in near if x[0] <= most)[:5]]


def distance(a, b, most):
    """Edits (insert, delete, replace) from one text to the other; more than `most` when it is."""
    if abs(len(a) - len(b)) > most:
        return most + 1
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            diagonal, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
    return row[-1]


_loaded = {}


def names(source=None):
    """The names of the value list (the build's of this checkout unless given), read once."""
    source = source or DEFAULT_LIST
    if source not in _loaded:
        try:
            _loaded[source] = Names(rows(source))
        except ListError as error:
            if source == DEFAULT_LIST and not os.path.exists(source):
                raise ListError("a value's name is looked up in the build's value list, which is not there yet"
                                " (%s): build the controller first (./run.sh builds it), or give --values FILE"
                                % source) from None
            raise ListError("the value list cannot be read: %s" % error) from None
    return _loaded[source]


def value_id(word, source=None):
    """A value as a person names it: its id (decimal, or hexadecimal as 0x46), or its name."""
    try:
        return int(word, 0)
    except ValueError:
        # A name starts with a letter: what starts as a number is a mistyped one.
        if word.strip()[:1] in tuple("0123456789+-"):
            raise ListError("%r is not a whole number (decimal, or hexadecimal as 0x1F)" % word) from None
        return names(source).id_of(word)


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.strip())
    source, target = argv[1], argv[2]
    try:
        values = rows(source)
    except ListError as error:
        sys.exit(str(error))
    unlike = [name for _, name, _ in values if not name.isascii()]
    if unlike:
        sys.exit(f"{source}: value names are ASCII, and {unlike[0]} is not")
    entries = "".join(f"{value_id}\t{name}\t{kind}\n" for value_id, name, kind in sorted(values))
    by_name = "".join(f"{name}\t{value_id}\n" for name, value_id in
                      sorted(((name, value_id) for value_id, name, _ in values), key=lambda v: (v[0].lower(), v[0])))
    header = "# id\tname\ttype; then name\tid by name from byte %010d\n"
    start = len(header % 0) + len(entries)
    with open(target, "w", encoding="ascii", newline="\n") as out:
        out.write(header % start)
        out.write(entries)
        out.write(by_name)


if __name__ == "__main__":
    main(sys.argv)
