#!/usr/bin/env python3
"""Generates the language text records (SprachText) and the member lists of the
enumerated texts from the tables in data/texts (see data/texts/README.md).

    gen_texts.py --data data/texts --out <dir>

writes <dir>/texts.h and <dir>/texts.cpp. Every fault in the tables ends the
run with status 1 and one line per fault naming the file, the line and the
record: a record without a language, a duplicate name, bytes that are not
UTF-8, a character the display fonts cannot draw (data/fonts/coverage.txt), a
text longer than the text line, a list member twice or a list entry without
its text.
"""

import argparse
import os
import re
import sys

# The language order of every text record; the C++ side indexes by it.
LANGUAGES = ["de", "en", "fr", "es", "it", "fi", "nl", "cz", "sv", "bg", "hr", "pl", "ro", "ru", "pt", "tr", "hu"]

# The text line holds this many characters before its terminator.
LINE_CHARACTERS = 31

# The characters the three text fonts draw, one code point a line; a
# character outside them is not drawn. gen_fonts.py checks the fonts against
# the same file.
DEFAULT_COVERAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "fonts", "coverage.txt")
_coverage = None


def load_coverage(path=DEFAULT_COVERAGE):
    global _coverage
    codes = set()
    with open(path, encoding="utf-8") as handle:
        for line in handle:
            line = line.split("#", 1)[0].strip()
            if line:
                codes.add(int(line.split()[0].replace("U+", ""), 16))
    _coverage = codes


NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_]*$")

LANGUAGES_FILE = "languages.tsv"
CODES_FILE = "codes.tsv"
LISTS_FILE = "lists.tsv"
LANGUAGE_LIST = "Sprache"


class Faults:
    def __init__(self):
        self.lines = []

    def add(self, where, message):
        self.lines.append(f"{where}: {message}")


def is_drawable(character):
    if _coverage is None:
        load_coverage()
    return ord(character) in _coverage


def read_lines(path, faults):
    """(place, line) of every line that is neither blank nor a comment (# first
    on the line, after any indentation)."""
    lines = []
    with open(path, "rb") as handle:
        for number, raw in enumerate(handle, 1):
            where = f"{os.path.basename(path)}:{number}"
            try:
                line = raw.decode("utf-8")
            except UnicodeDecodeError as error:
                faults.add(where, f"not UTF-8 ({error.reason} at byte {error.start})")
                continue
            line = line.rstrip("\r\n")
            if line.strip() == "" or line.lstrip().startswith("#"):
                continue
            lines.append((where, line))
    return lines


def read_rows(path, faults):
    """(place, fields) of every line that is neither blank nor a comment."""
    return [(where, line.split("\t")) for where, line in read_lines(path, faults)]


def check_text(where, record, language, text, faults):
    if text == "":
        faults.add(where, f"record {record}: language {language} missing")
        return
    if text != text.strip(" "):
        faults.add(where, f"record {record}, {language}: blank at the start or end of {text!r}")
    for character in text:
        if not is_drawable(character):
            faults.add(where, f"record {record}, {language}: the fonts have no {character!r} "
                              f"(U+{ord(character):04X}) in {text!r}")
    if len(text) > LINE_CHARACTERS:
        faults.add(where, f"record {record}, {language}: {len(text)} characters, the text line holds "
                          f"{LINE_CHARACTERS}: {text!r}")


# Names the generated code gives its own tables (Txt_Alle: every record).
RESERVED_RECORD_NAMES = {"Alle"}


class Tables:
    def __init__(self):
        self.records = {}  # name -> [17 texts]
        self.origin = {}  # name -> where it was defined
        self.lists = {}  # list name -> {member: record name}
        self.list_origin = {}

    def add_record(self, where, name, texts, faults):
        if not NAME.match(name):
            faults.add(where, f"record name {name!r} is not an identifier")
            return
        if name in self.records:
            faults.add(where, f"record {name} defined twice (first at {self.origin[name]})")
            return
        if name in RESERVED_RECORD_NAMES:
            faults.add(where, f"record name {name} is taken by the generated table Txt_{name}")
            return
        self.records[name] = texts
        self.origin[name] = where


def read_languages(path, tables, faults):
    rows = read_rows(path, faults)
    codes = []
    for where, fields in rows:
        if len(fields) != 3:
            faults.add(where, "a language row has three fields: index, code, own name")
            continue
        index, code, name = fields
        if index != str(len(codes)) or len(codes) >= len(LANGUAGES) or code != LANGUAGES[len(codes)]:
            expected = LANGUAGES[len(codes)] if len(codes) < len(LANGUAGES) else "no further language"
            faults.add(where, f"language {index} {code}: expected {len(codes)} {expected}")
        codes.append(code)
        check_text(where, "Sprache_" + code.capitalize(), code, name, faults)
        # A language is named in its own words whatever the menu language, so
        # that a user finds it in a menu they cannot read.
        tables.add_record(where, "Sprache_" + code.capitalize(), [name] * len(LANGUAGES), faults)
    if len(codes) != len(LANGUAGES) and not faults.lines:
        faults.add(os.path.basename(path), f"{len(codes)} languages, expected {len(LANGUAGES)}")
    tables.lists[LANGUAGE_LIST] = {index: "Sprache_" + code.capitalize() for index, code in enumerate(LANGUAGES)}
    tables.list_origin[LANGUAGE_LIST] = os.path.basename(path)


def read_codes(path, tables, faults):
    for where, fields in read_rows(path, faults):
        if len(fields) != 2:
            faults.add(where, "a code row has two fields: name, text")
            continue
        name, text = fields
        # An empty code is the text of an empty line of a page.
        if text != "":
            check_text(where, name, "all", text, faults)
        tables.add_record(where, name, [text] * len(LANGUAGES), faults)


def read_texts(path, tables, faults):
    rows = read_rows(path, faults)
    header = ["name"] + LANGUAGES
    if not rows or rows[0][1] != header:
        where = rows[0][0] if rows else os.path.basename(path)
        faults.add(where, "the first row names the columns: name, then " + " ".join(LANGUAGES))
        return
    for where, fields in rows[1:]:
        pattern = fields[0]
        templates = fields[1:] + [""] * (len(LANGUAGES) + 1 - len(fields))
        if len(fields) > len(LANGUAGES) + 1:
            faults.add(where, f"record {pattern}: {len(fields) - 1} texts, expected {len(LANGUAGES)}")
            continue
        for name, number in expand_numbered(where, pattern, faults):
            texts = [text.replace("{n}", str(number)) for text in templates] if number is not None \
                else templates
            for language, text in zip(LANGUAGES, texts):
                check_text(where, name, language, text, faults)
            tables.add_record(where, name, texts, faults)


NUMBERED = re.compile(r"^([A-Za-z][A-Za-z0-9_]*)\{(\d+)\.\.(\d+)\}([A-Za-z0-9_]*)$")


def expand_numbered(where, pattern, faults):
    """A record name with one range, Heizkreis{1..7}, stands for one record per
    number, whose texts have the number in place of {n}; (name, number) pairs,
    number None for a plain name."""
    if "{" not in pattern:
        return [(pattern, None)]
    match = NUMBERED.match(pattern)
    if not match or int(match.group(2)) > int(match.group(3)):
        faults.add(where, f"record name {pattern!r}: a numbered record is Name{{a..b}}Rest with a <= b")
        return []
    head, first, last, tail = match.group(1), int(match.group(2)), int(match.group(3)), match.group(4)
    return [(f"{head}{number}{tail}", number) for number in range(first, last + 1)]


def read_lists(path, tables, faults):
    for where, fields in read_rows(path, faults):
        if len(fields) != 3:
            faults.add(where, "a list row has three fields: list, member, text name")
            continue
        name, member, text = fields
        if not NAME.match(name):
            faults.add(where, f"list name {name!r} is not an identifier")
            continue
        if not re.match(r"^(0|[1-9][0-9]*)$", member):
            faults.add(where, f"list {name}: member {member!r} is not a number from 0")
            continue
        members = tables.lists.setdefault(name, {})
        tables.list_origin.setdefault(name, where)
        if int(member) in members:
            faults.add(where, f"list {name}: member {member} listed twice")
            continue
        members[int(member)] = text


def check_lists(tables, faults):
    for name, members in tables.lists.items():
        for member, text in sorted(members.items()):
            if text not in tables.records:
                faults.add(tables.list_origin[name], f"list {name}: member {member} names no record ({text})")


def c_string(text):
    """A C++ string literal of the UTF-8 bytes; octal escapes, which end after
    three digits, keep a following digit out of the escape."""
    out = []
    for byte in text.encode("utf-8"):
        if 32 <= byte < 127 and chr(byte) not in '"\\?':
            out.append(chr(byte))
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def generate(tables, out):
    names = sorted(tables.records)
    lists = sorted(tables.lists)
    header = [
        "// Generated by tools/gen_texts.py from data/texts: do not edit.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        '#include "values/text_line.h"',
        "",
    ]
    header += [f"extern const SprachText Txt_{name};" for name in names]
    header += [""]
    header += [f"extern const TextList TxtListe_{name};" for name in lists]
    header += [
        "",
        "// Every record, for checks over the whole table.",
        f"inline constexpr int32_t TXT_ANZAHL = {len(names)};",
        "extern const SprachText* const Txt_Alle[TXT_ANZAHL];",
        "// Every list.",
        f"inline constexpr int32_t TXT_LISTEN_ANZAHL = {len(lists)};",
        "extern const TextList* const TxtListe_Alle[TXT_LISTEN_ANZAHL];",
        "",
    ]

    source = [
        "// Generated by tools/gen_texts.py from data/texts: do not edit.",
        '#include "values/texts.h"',
        "",
    ]
    for name in names:
        texts = ", ".join(c_string(text) for text in tables.records[name])
        source.append(f"const SprachText Txt_{name} = {{{{{texts}}}}};")
    source += ["", "namespace {", ""]
    for name in lists:
        members = tables.lists[name]
        count = max(members) + 1
        entries = ", ".join(f"&Txt_{members[m]}" if m in members else "nullptr" for m in range(count))
        source.append(f"const SprachText* const Liste_{name}[{count}] = {{{entries}}};")
    source += ["", "}  // namespace", ""]
    for name in lists:
        count = max(tables.lists[name]) + 1
        source.append(f"const TextList TxtListe_{name} = {{Liste_{name}, {count}}};")
    source += [""]
    source.append("const SprachText* const Txt_Alle[TXT_ANZAHL] = {")
    source += [f"    &Txt_{name}," for name in names]
    source.append("};")
    source.append("const TextList* const TxtListe_Alle[TXT_LISTEN_ANZAHL] = {")
    source += [f"    &TxtListe_{name}," for name in lists]
    source.append("};")
    source.append("")

    write_files(out, (("texts.h", header), ("texts.cpp", source)))


def write_files(out, files):
    """Writes each (file name, lines) into the folder out."""
    os.makedirs(out, exist_ok=True)
    for file_name, lines in files:
        path = os.path.join(out, file_name)
        content = "\n".join(lines) + "\n"
        # Unchanged output keeps its time stamp, so nothing recompiles.
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                if handle.read() == content:
                    continue
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(content)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="the folder of the text tables")
    parser.add_argument("--out", required=True, help="the folder for texts.h and texts.cpp")
    parser.add_argument("--coverage", default=DEFAULT_COVERAGE, help="the fonts' characters (data/fonts/coverage.txt)")
    arguments = parser.parse_args(argv)

    faults = Faults()
    try:
        load_coverage(arguments.coverage)
    except (OSError, ValueError) as error:
        print(f"{arguments.coverage}: the fonts' characters cannot be read ({error})", file=sys.stderr)
        return 1
    tables = Tables()
    files = sorted(name for name in os.listdir(arguments.data) if name.endswith(".tsv"))
    for required in (LANGUAGES_FILE, CODES_FILE, LISTS_FILE):
        if required not in files:
            faults.add(arguments.data, f"{required} is missing")
    if faults.lines:
        print("\n".join(faults.lines), file=sys.stderr)
        return 1

    read_languages(os.path.join(arguments.data, LANGUAGES_FILE), tables, faults)
    read_codes(os.path.join(arguments.data, CODES_FILE), tables, faults)
    for name in files:
        if name not in (LANGUAGES_FILE, CODES_FILE, LISTS_FILE):
            read_texts(os.path.join(arguments.data, name), tables, faults)
    read_lists(os.path.join(arguments.data, LISTS_FILE), tables, faults)
    check_lists(tables, faults)
    if faults.lines:
        print("\n".join(faults.lines), file=sys.stderr)
        print(f"gen_texts.py: {len(faults.lines)} faults in {arguments.data}", file=sys.stderr)
        return 1
    generate(tables, arguments.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
