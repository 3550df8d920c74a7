#!/usr/bin/env python3
"""Generates the families of value format callbacks from the tables in
data/formats (see data/formats/README.md).

    gen_formats.py --data data/formats --texts data/texts --out <dir>

writes <dir>/formats_gen.h and <dir>/formats_gen.cpp: one callback per
number formatter with its suffix, one per unit-picking formatter, and per
enumerated type a text function and its format callback. Every fault in the
tables ends the run with status 1 and one line per fault naming the file, the
line and the reason: a name that is not an identifier or is given twice, a
suffix the display fonts cannot draw, a divisor below 1, a selector or a
formatter that does not exist, a member list that data/texts does not have.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gen_texts  # noqa: E402  (the font rules and the member lists of the texts)

NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")
NUMBERS_FILE = "numbers.tsv"
UNITS_FILE = "units.tsv"
ENUMS_FILE = "enums.tsv"
HEADERS = {
    NUMBERS_FILE: ["name", "suffix", "divisor", "decimals"],
    UNITS_FILE: ["name", "selector", "metric", "imperial", "floor"],
    ENUMS_FILE: ["text", "list", "format"],
}
# The unit selector bits of the settings byte (values/unit_values.h).
SELECTORS = {"temperature": "UNIT_BIT_TEMPERATURE", "flow": "UNIT_BIT_FLOW", "pressure": "UNIT_BIT_PRESSURE"}
INT32_MIN = -(2 ** 31)
INT32_MAX = 2 ** 31 - 1


class Faults(gen_texts.Faults):
    pass


def read_table(path, faults):
    """The rows of a table after its header row, as (where, fields)."""
    name = os.path.basename(path)
    rows = gen_texts.read_rows(path, faults)
    if not rows or rows[0][1] != HEADERS[name]:
        where = rows[0][0] if rows else name
        faults.add(where, "the first row names the columns: " + " ".join(HEADERS[name]))
        return []
    result = []
    for where, fields in rows[1:]:
        if len(fields) != len(HEADERS[name]):
            faults.add(where, f"{len(fields)} fields, expected {len(HEADERS[name])}")
            continue
        result.append((where, fields))
    return result


def integer(where, text, what, faults, low=INT32_MIN, high=INT32_MAX):
    if not re.fullmatch(r"-?[0-9]+", text) or not low <= int(text) <= high:
        faults.add(where, f"{what} {text!r} is not a whole number in {low}..{high}")
        return None
    return int(text)


class Tables:
    def __init__(self):
        self.names = {}  # callback or text function name -> where
        self.numbers = []  # (name, suffix, divisor, decimals)
        self.units = []  # (name, selector, metric, imperial, floor or None)
        self.enums = []  # (text, list, format or None)

    def claim(self, where, name, faults):
        if not NAME.match(name):
            faults.add(where, f"name {name!r} is not an identifier")
            return False
        if name in self.names:
            faults.add(where, f"{name} is also defined at {self.names[name]}")
            return False
        self.names[name] = where
        return True


def read_numbers(path, tables, faults):
    for where, (name, suffix, divisor, decimals) in read_table(path, faults):
        if not (len(suffix) >= 2 and suffix[0] == '"' and suffix[-1] == '"'):
            faults.add(where, f"{name}: the suffix {suffix!r} is not in double quotes")
            continue
        suffix = suffix[1:-1]
        for character in suffix:
            if not gen_texts.is_drawable(character):
                faults.add(where, f"{name}: the fonts have no {character!r} (U+{ord(character):04X})")
        divisor = integer(where, divisor, "divisor", faults, 1)
        decimals = integer(where, decimals, "decimals", faults, 0, 9)
        if divisor is None or decimals is None or not tables.claim(where, name, faults):
            continue
        tables.numbers.append((name, suffix, divisor, decimals))


def read_units(path, tables, faults):
    numbers = {row[0] for row in tables.numbers}
    for where, (name, selector, metric, imperial, floor) in read_table(path, faults):
        if selector not in SELECTORS:
            faults.add(where, f"{name}: unknown selector {selector!r} (one of {', '.join(SELECTORS)})")
            continue
        missing = [f for f in (metric, imperial) if f not in numbers]
        if missing:
            faults.add(where, f"{name}: no number formatter {', '.join(missing)} in {NUMBERS_FILE}")
            continue
        floor = None if floor == "-" else integer(where, floor, "floor", faults)
        if tables.claim(where, name, faults):
            tables.units.append((name, selector, metric, imperial, floor))


def read_enums(path, texts_dir, tables, faults):
    text_tables = gen_texts.Tables()
    text_faults = gen_texts.Faults()
    gen_texts.read_languages(os.path.join(texts_dir, gen_texts.LANGUAGES_FILE), text_tables, text_faults)
    gen_texts.read_lists(os.path.join(texts_dir, gen_texts.LISTS_FILE), text_tables, text_faults)
    for where, (text, member_list, format_name) in read_table(path, faults):
        if member_list not in text_tables.lists:
            faults.add(where, f"{text}: data/texts has no member list {member_list}")
            continue
        # A text function named again over the same list gives one more
        # format callback that calls it (types that share their members).
        earlier = next((row for row in tables.enums if row[0] == text), None)
        if earlier is not None and earlier[1] == member_list and format_name != "-":
            if tables.claim(where, format_name, faults):
                tables.enums.append((text, member_list, format_name))
            continue
        if not tables.claim(where, text, faults):
            continue
        if format_name != "-" and not tables.claim(where, format_name, faults):
            continue
        tables.enums.append((text, member_list, None if format_name == "-" else format_name))


def format_names(data_dir):
    """The format callbacks that the tables define (for binding the value
    list); the tables are assumed to be checked by the build's run."""
    names = set()
    for file_name, column in ((NUMBERS_FILE, 0), (UNITS_FILE, 0), (ENUMS_FILE, 2)):
        path = os.path.join(data_dir, file_name)
        if not os.path.exists(path):
            continue
        for _, fields in read_table(path, Faults()):
            if len(fields) > column and fields[column] != "-":
                names.add(fields[column])
    return names


def number_formats(data_dir):
    """The number formatters with a unit suffix: name -> (suffix, divisor,
    decimals); the tables are assumed to be checked by the build's run."""
    tables = Tables()
    path = os.path.join(data_dir, NUMBERS_FILE)
    if os.path.exists(path):
        read_numbers(path, tables, Faults())
    return {name: (suffix, divisor, decimals) for name, suffix, divisor, decimals in tables.numbers}


FORMAT_SIGNATURE = "uint32_t {}(ValueId Id, int32_t Value, uint32_t Flags)"
TEXT_SIGNATURE = "uint32_t {}(int32_t Value)"


def generate(tables, out):
    header = [
        "// Generated by tools/gen_formats.py from data/formats: do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        '#include "values/value_table.h"',
        "",
        "// Number formatters with a unit suffix.",
    ]
    header += [FORMAT_SIGNATURE.format(name) + ";" for name, *_ in tables.numbers]
    header += ["", "// Formatters that pick the metric or the imperial formatter by the unit selector."]
    header += [FORMAT_SIGNATURE.format(name) + ";" for name, *_ in tables.units]
    header += ["", "// Enumerated types: text functions and their format callbacks."]
    declared = set()
    for text, _, format_name in tables.enums:
        if text not in declared:
            header.append(TEXT_SIGNATURE.format(text) + ";")
            declared.add(text)
        if format_name:
            header.append(FORMAT_SIGNATURE.format(format_name) + ";")
    header.append("")

    source = [
        "// Generated by tools/gen_formats.py from data/formats: do not edit.",
        '#include "values/formats_gen.h"',
        "",
        '#include "values/unit_values.h"',
        '#include "values/value_formats.h"',
        '#include "values/texts.h"',
        "",
    ]
    for name, suffix, divisor, decimals in tables.numbers:
        source.append(FORMAT_SIGNATURE.format(name) + " {")
        source.append(f"  return Format_AppendNumber(Value, {divisor}, {decimals}, {gen_texts.c_string(suffix)}, Flags);")
        source.append("}")
    source.append("")
    for name, selector, metric, imperial, floor in tables.units:
        floor_text = "INT32_MIN" if floor is None else str(floor)
        source.append(FORMAT_SIGNATURE.format(name) + " {")
        source.append(f"  return Format_AppendByUnit(Id, Value, Flags, {SELECTORS[selector]}, {floor_text}, "
                      f"{metric}, {imperial});")
        source.append("}")
    source.append("")
    defined = set()
    for text, member_list, format_name in tables.enums:
        if text not in defined:
            source.append(TEXT_SIGNATURE.format(text) + " {")
            source.append(f"  return Format_AppendMemberText(&TxtListe_{member_list}, Value);")
            source.append("}")
            defined.add(text)
        if format_name:
            source.append(FORMAT_SIGNATURE.format(format_name) + " { return " + text + "(Value); }")
    source.append("")

    gen_texts.write_files(out, (("formats_gen.h", header), ("formats_gen.cpp", source)))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="the folder of the format tables")
    parser.add_argument("--texts", required=True, help="the folder of the language texts")
    parser.add_argument("--out", required=True, help="the folder for formats_gen.h and formats_gen.cpp")
    arguments = parser.parse_args(argv)

    faults = Faults()
    for required in (NUMBERS_FILE, UNITS_FILE, ENUMS_FILE):
        if not os.path.exists(os.path.join(arguments.data, required)):
            faults.add(arguments.data, f"{required} is missing")
    if faults.lines:
        print("\n".join(faults.lines), file=sys.stderr)
        return 1
    tables = Tables()
    read_numbers(os.path.join(arguments.data, NUMBERS_FILE), tables, faults)
    read_units(os.path.join(arguments.data, UNITS_FILE), tables, faults)
    read_enums(os.path.join(arguments.data, ENUMS_FILE), arguments.texts, tables, faults)
    if faults.lines:
        print("\n".join(faults.lines), file=sys.stderr)
        print(f"gen_formats.py: {len(faults.lines)} faults in {arguments.data}", file=sys.stderr)
        return 1
    generate(tables, arguments.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
