#!/usr/bin/env python3
"""Generates the menu tables (pages, items, menu actions, visibility conditions)
from data/menus and data/conditions (see data/menus/README.md).

    gen_menus.py --menus data/menus --conditions data/conditions --texts data/texts
                 --values <value_list.tsv> --out-ui <dir> --out-values <dir>

Reads the value listing that tools/valuegen.py writes and the text records of
data/texts, checks every reference and writes

    <out-ui>/menus_gen.h, menus_gen.cpp            the page table and the page ids
    <out-ui>/menu_actions_gen.cpp                  the generated actions and the action table
    <out-ui>/conditions_gen.cpp                    the condition records and composite lists
    <out-values>/ui_names_gen.cpp                  the names of pages and conditions

Every fault ends the run with status 1 and one line naming the file, the line
and the reason. The figures of the tables, beside the ones the complete
menus have, go to <out-ui>/menu_figures.txt; --verbose prints them too.
"""

import argparse
import hashlib
import itertools
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_texts  # noqa: E402

PAGE_COUNT = 1018
MAX_ITEMS = 304
LINE_CAPACITY = 175
CONDITION_BASE = 0x8000
# Condition ids run 0x8000 .. 0x8CF2.
CONDITION_LIMIT = 0x8CF2 - CONDITION_BASE + 1
MAX_MEMBERS = 5
LANGUAGE_VALUE = 70

# A line or title without a label of its own shows only its value's text.
NO_LABEL = "-"

# The figures the menus are measured against.
EXPECTED = {
    "pages": 1018,
    "items": 13444,
    "conditions": 3315,
    "simple conditions": 1942,
    "composite conditions": 1373,
    "member table entries": 4781,
    "actions": 807,
    "jump actions": 558,
    "reset actions": 78,
    "set-value actions": 73,
    "language actions": 17,
    "expression actions": 12,
}

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
RANGE = re.compile(r"^([a-z]+)=(\d+)\.\.(\d+)$")
PLACEHOLDER = re.compile(r"\{([a-z]+)([+-]\d+)?\}")

# Tests of simple conditions: name -> (code, what the value and the constant are).
# "value": a value is required; "const": a constant is required.
TESTS = {
    "present": (1, "value"),
    "absent": (2, "value"),
    "bit_set": (3, "value"),
    "bit_clear": (4, "value"),
    "equals": (5, "value const"),
    "differs": (6, "value const"),
    "one_of": (7, "value const"),
    "counter": (8, "value"),
    "menu_link": (9, "value"),
    "menu_link_nonzero": (10, "value"),
    "above": (11, "value const"),
    "below": (12, "value const"),
    "never": (13, ""),
    "user_level": (14, "const"),
    "messages": (15, "value value2"),
    "scheme_solar": (16, "value"),
    "scheme_multistore": (17, "value"),
    "both": (18, "value value2"),
    "mask_bit": (19, "value const"),
    "application": (20, "const"),
    "day_choice": (21, "value"),
    "sensor_capability": (22, "const"),
    "edition": (23, "const"),
    "either": (24, "value value2"),
    "room_temperature_needed": (25, "value value2"),
    "sensor_of_setting": (26, "value const"),
    "demand_relay": (27, "value"),
    "pump_state": (28, "value value2 const"),
    "store_maximum": (29, "value value2 const"),
    "relay_or_output": (30, "value value2 const"),
    "status_link_group": (31, "const"),
    # The user's functions by block group: a free slot; the function of the
    # line's second value new, or there and confirmed.
    "free_slot": (57, "const"),
    "function_new": (58, "const"),
    "function_existing": (59, "const"),
    "solid_fuel_boiler": (60, ""),
    "other_timer_group": (61, ""),
    "either_equals": (62, "value value2 const"),
    # A flag kept while its message is gone: the value set, the second clear.
    "latched": (70, "value value2"),
    # The availability on the selection pages; the constant is the relay
    # (1..46), output (1..4), sensor (1..78) or device (1..9) of the line.
    "relay_choice": (48, "const"),
    "relay_group_choice": (49, "const"),
    "output_choice": (50, "const"),
    "sensor_choice": (51, "const"),
    "sensor_group_choice": (52, "const"),
    "sensor_group_present": (53, "const"),
    "sensor_configurable": (54, "const"),
    "sensor_group_configurable": (55, "const"),
    "configuration_offered": (56, ""),
    # Layout conditions: they set how a line is drawn, never hide it.
    "nop": (32, ""),
    "subheader": (33, ""),
    "chevron": (34, ""),
    "chevron_if_jump": (35, ""),
    "level1": (36, ""),
    "indented1": (37, ""),
    "indented2": (38, ""),
    "collapsed1": (39, ""),
    "collapsible0": (40, ""),
    "progress_bar": (41, ""),
    "disable_by_level": (42, ""),
    "status_link_selectable": (43, ""),
    "collector_emergency": (44, ""),
}
BIT_TESTS = {"bit_set", "bit_clear"}
# The block groups of the functions a user adds: solar, system and heating
# optional functions, heating circuits, heat-quantity measurements.
FUNCTION_GROUPS = ("2", "3", "5", "6", "7")
# What the constant of a selection test counts: relays, outputs, sensors, devices.
SELECTION_RANGES = {
    "relay_choice": (1, 46),
    "relay_group_choice": (1, 7),
    "output_choice": (1, 4),
    "sensor_choice": (1, 78),
    "sensor_group_choice": (1, 9),
    "sensor_group_present": (1, 9),
    "sensor_configurable": (1, 77),
    "sensor_group_configurable": (1, 9),
}

LANGUAGE_CODES = ["de", "en", "fr", "es", "it", "fi", "nl", "cz", "sv", "bg", "hr", "pl", "ro", "ru", "pt", "tr",
                  "hu"]

ACTION_PREFIX = {
    "jump": "Menu_ActionMenuJump_",
    "reset": "Menu_ActionResetValue_",
    "set": "Menu_ActionSetValue_",
    "lang": "Menu_ActionSetLanguage_",
    "expr": "Menu_ActionExpression_",
    "cmd": "Menu_ActionCommand_",
}
FIXED_ACTIONS = {"edit": "Menu_ActionEditLineValue", "back": "Menu_ActionMenuBack",
                 "schema": "Menu_ActionEditValue_Schema"}


class Faults(gen_texts.Faults):
    pass


# ---------------------------------------------------------------- templates

def parse_ranges(where, tokens, faults):
    """[(variable, numbers)] of the tokens v=a..b."""
    ranges = []
    for token in tokens:
        match = RANGE.match(token)
        if not match or int(match.group(2)) > int(match.group(3)):
            faults.add(where, f"{token!r} is no range variable=a..b with a <= b")
            continue
        ranges.append((match.group(1), range(int(match.group(2)), int(match.group(3)) + 1)))
    return ranges


def bindings(ranges):
    """Every combination of the ranges' numbers, the leftmost outermost."""
    if not ranges:
        return [{}]
    names = [name for name, _ in ranges]
    return [dict(zip(names, numbers)) for numbers in itertools.product(*[r for _, r in ranges])]


def substitute(where, text, binding, faults):
    def replace(match):
        name = match.group(1)
        if name not in binding:
            faults.add(where, f"{{{name}}} in {text!r} has no range")
            return match.group(0)
        return str(binding[name] + int(match.group(2) or 0))
    return PLACEHOLDER.sub(replace, text)


read_lines = gen_texts.read_lines


# ---------------------------------------------------------------- values

class Values:
    def __init__(self, path, faults):
        self.ids = {}
        self.types = {}
        self.blocks = {}
        self.order = []
        with open(path, encoding="ascii") as handle:
            header = handle.readline().rstrip("\n").split("\t")
            if header[:4] != ["id", "name", "type", "block"]:
                faults.add(path, "not a value listing (id, name, type, block, ...)")
                return
            for line in handle:
                fields = line.rstrip("\n").split("\t")
                self.ids[fields[1]] = int(fields[0])
                self.types[fields[1]] = fields[2]
                self.blocks[fields[1]] = fields[3]
                self.order.append(fields[1])
        self.by_id = {number: name for name, number in self.ids.items()}

    def settable(self, name):
        """A setting the menus should reach: a variable of settings block 1 or a
        unit alias (not the alias's copies)."""
        if self.types.get(name, "").startswith("alias"):
            return self.blocks.get(self.by_id.get(self.ids[name] + 1)) == "1"
        return self.blocks.get(name) == "1" and self.types.get(name) != "group"

    def is_copy(self, name):
        base = re.sub(r"_(C|F|K|R|Bar|Psi|LpMin|GpMin|LpH|GpH|L|G|W)$", "", name)
        return base != name and self.types.get(base, "").startswith("alias")


# ---------------------------------------------------------------- conditions

class Condition:
    def __init__(self, name, test, value, value2, constant, where):
        self.name, self.test, self.value, self.value2, self.constant, self.where = \
            name, test, value, value2, constant, where
        self.members = None  # composite: member names


def read_conditions(folder, values, faults):
    simple = {}
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".tsv"):
            continue
        for where, line in read_lines(os.path.join(folder, file_name), faults):
            fields = line.split("\t")
            if fields[0] == "name":
                continue
            fields += ["-"] * (6 - len(fields))
            pattern, test, value, value2, constant, ranges = fields[:6]
            if test not in TESTS:
                faults.add(where, f"condition {pattern}: unknown test {test!r} (known: {', '.join(sorted(TESTS))})")
                continue
            needs = TESTS[test][1].split()
            for binding in bindings(parse_ranges(where, ranges.split() if ranges != "-" else [], faults)):
                name = substitute(where, pattern, binding, faults)
                if not IDENT.match(name):
                    faults.add(where, f"condition name {name!r} is not an identifier")
                    continue
                resolved = []
                for role, cell in (("value", value), ("value2", value2)):
                    cell = substitute(where, cell, binding, faults) if cell != "-" else None
                    if (role in needs) != (cell is not None):
                        faults.add(where, f"condition {name}: test {test} {'needs' if role in needs else 'takes no'} "
                                          f"{'first' if role == 'value' else 'second'} value")
                    elif cell is not None and cell not in values.ids:
                        faults.add(where, f"condition {name}: no value {cell}")
                        cell = None
                    resolved.append(cell)
                number = 0
                if "const" in needs:
                    try:
                        number = parse_constant(test, substitute(where, constant, binding, faults), values)
                    except ValueError as error:
                        faults.add(where, f"condition {name}: {error}")
                elif constant != "-":
                    faults.add(where, f"condition {name}: test {test} takes no constant")
                if test in BIT_TESTS and resolved[0] and not values.types[resolved[0]].startswith("bit"):
                    faults.add(where, f"condition {name}: {resolved[0]} is no bit ({values.types[resolved[0]]})")
                if name in simple:
                    faults.add(where, f"condition {name} defined twice (first at {simple[name].where})")
                    continue
                simple[name] = Condition(name, test, resolved[0], resolved[1], number, where)
    return simple


def parse_constant(test, text, values=None):
    if text in ("", "-"):
        raise ValueError(f"test {test} needs a constant")
    if test == "relay_or_output":
        # The two numbers that go with the switches, as value ids packed high and low.
        names = text.split(":")
        if len(names) != 2 or values is None or any(name not in values.ids for name in names):
            raise ValueError(f"relay_or_output takes RELAY_NUMBER:OUTPUT_NUMBER (two values), not {text}")
        return (values.ids[names[0]] << 16) | values.ids[names[1]]
    if test in SELECTION_RANGES:
        low, high = SELECTION_RANGES[test]
        if not text.isdigit() or not low <= int(text) <= high:
            raise ValueError(f"{test} takes a number {low}..{high}, not {text}")
        return int(text)
    if test in ("free_slot", "function_new", "function_existing") and text not in FUNCTION_GROUPS:
        raise ValueError(f"{test} takes a block group ({', '.join(FUNCTION_GROUPS)}), not {text}")
    if test == "status_link_group" and text not in ("0", "1", "2", "3"):
        raise ValueError(f"status_link_group takes a group 0..3, not {text}")
    if test in ("store_maximum", "pump_state") and not (text.isdigit() and int(text) < (8 if test == "store_maximum" else 2)):
        raise ValueError(f"{test} takes {'a bit 0..7' if test == 'store_maximum' else '1 (on) or 0 (off)'}, not {text}")
    if test == "sensor_capability":
        slot, _, mask = text.partition(":")
        if not slot.isdigit() or not mask.isdigit() or not 1 <= int(slot) <= 255 or not 0 < int(mask) < 65536:
            raise ValueError(f"sensor_capability takes slot:mask (slot 1..255, mask 1..65535), not {text}")
        return (int(slot) << 16) | int(mask)
    if test == "one_of":
        numbers = [int(part) for part in text.split("|")]
        if any(n < 0 or n > 31 for n in numbers):
            raise ValueError(f"one_of takes members 0..31, not {text}")
        return sum(1 << n for n in numbers)
    return int(text, 0)


# ---------------------------------------------------------------- pages

class Item:
    def __init__(self, where, text, condition, label_value, value, value2, action):
        self.where, self.text, self.condition, self.label_value = where, text, condition, label_value
        self.value, self.value2, self.action = value, value2, action


class Page:
    def __init__(self, name, fixed_id, handler, where):
        self.name, self.fixed_id, self.handler, self.where = name, fixed_id, handler, where
        self.items = []
        self.id = None


ITEM_KEYS = {"if", "lv", "v", "v2", "do"}


def parse_item(where, tokens, binding, faults):
    text = substitute(where, tokens[0], binding, faults)
    fields = {}
    for token in tokens[1:]:
        key, sep, cell = token.partition("=")
        if not sep or key not in ITEM_KEYS:
            faults.add(where, f"{token!r}: an item field is one of {', '.join(sorted(ITEM_KEYS))}=...")
            continue
        fields[key] = substitute(where, cell, binding, faults)
    return Item(where, text, fields.get("if"), fields.get("lv"), fields.get("v"), fields.get("v2"), fields.get("do"))


def read_pages(folder, values, faults, texts):
    pages = {}
    order = []
    auto_claimed = set()
    blocks = {}  # name -> item lines that pages take in with "use NAME"
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".menu"):
            continue
        current = []  # the pages (one per binding) the item lines belong to
        block = None  # the block the item lines belong to, when one is being defined
        for where, line in read_lines(os.path.join(folder, file_name), faults):
            tokens = line.split()
            if not line[0].isspace() and tokens[0] == "block":
                if len(tokens) != 2 or not IDENT.match(tokens[1]) or tokens[1] in blocks:
                    faults.add(where, "a block starts with: block NAME (a new identifier)")
                    block = None
                else:
                    block = blocks[tokens[1]] = []
                current = []
                continue
            if line[0].isspace() and block is not None:
                block.append((where, line))
                continue
            if not line[0].isspace():
                block = None
                if tokens[0] != "page" or len(tokens) < 2:
                    faults.add(where, "a page starts with: page NAME [id=N] [title=TEXT] [handler=NAME] [for v=a..b]")
                    current = []
                    continue
                options, ranges = {}, []
                rest = tokens[2:]
                if "for" in rest:
                    at = rest.index("for")
                    ranges = parse_ranges(where, rest[at + 1:], faults)
                    rest = rest[:at]
                for token in rest:
                    key, sep, cell = token.partition("=")
                    if not sep or key not in ("id", "title", "handler", "tlv"):
                        faults.add(where, f"{token!r}: a page option is id=, title=, tlv= or handler=")
                        continue
                    options[key] = cell
                current = []
                for binding in bindings(ranges):
                    name = substitute(where, tokens[1], binding, faults)
                    if not IDENT.match(name):
                        faults.add(where, f"page name {name!r} is not an identifier")
                        continue
                    if name in pages:
                        faults.add(where, f"page {name} defined twice (first at {pages[name].where})")
                        continue
                    fixed = None
                    if "id" in options:
                        cell = substitute(where, options["id"], binding, faults)
                        if not cell.isdigit():
                            faults.add(where, f"page {name}: id {cell!r} is no number")
                        else:
                            fixed = int(cell)
                    page = Page(name, fixed, options.get("handler"), where)
                    page.binding = binding
                    title = substitute(where, options.get("title", name), binding, faults)
                    title_value = substitute(where, options["tlv"], binding, faults) if "tlv" in options else None
                    page.items.append(Item(where, title, None, title_value, None, None, None))
                    pages[name] = page
                    order.append(name)
                    current.append(page)
                continue
            if not current:
                faults.add(where, "an item line outside a page")
                continue
            if tokens[0] == "use":
                if len(tokens) != 2 or tokens[1] not in blocks:
                    faults.add(where, f"use needs the name of a block defined before it")
                    continue
                lines = blocks[tokens[1]]
            else:
                lines = [(where, line)]
            for where, line in lines:
                add_line(where, line.split(), current, values, texts, auto_claimed, faults)
    return pages, order, auto_claimed


def add_line(where, tokens, current, values, texts, auto_claimed, faults):
    if tokens[0] == "each":
        at = next((i for i, t in enumerate(tokens[1:], 1) if not RANGE.match(t)), len(tokens))
        ranges = parse_ranges(where, tokens[1:at], faults)
        body = tokens[at:]
        if not body:
            faults.add(where, "each v=a..b needs an item after its ranges")
            return
        for page in current:
            for inner in bindings(ranges):
                binding = dict(page.binding, **inner)
                if body[0] in ("auto", "auto?"):
                    add_auto(where, page, body, binding, values, texts, auto_claimed, faults)
                else:
                    page.items.append(parse_item(where, body, binding, faults))
        return
    for page in current:
        if tokens[0] in ("auto", "auto?"):
            add_auto(where, page, tokens, page.binding, values, texts, auto_claimed, faults)
        else:
            page.items.append(parse_item(where, tokens, page.binding, faults))


def add_auto(where, page, tokens, binding, values, texts, claimed, faults):
    """auto PREFIX [only=REGEX] [skip=REGEX] [texts=PREFIX] [if=COND]: one editing
    line for every setting of the value list whose name starts with PREFIX and
    whose rest has a text record <texts><rest> (texts defaults to W_)."""
    if len(tokens) < 2:
        faults.add(where, "auto needs a value-name prefix")
        return
    prefix = substitute(where, tokens[1], binding, faults)
    options = {"texts": "W_"}
    for token in tokens[2:]:
        key, sep, cell = token.partition("=")
        if not sep or key not in ("only", "skip", "texts", "if"):
            faults.add(where, f"{token!r}: auto takes only=, skip=, texts= and if=")
            return
        options[key] = substitute(where, cell, binding, faults)
    only = re.compile(options["only"]) if "only" in options else None
    skip = re.compile(options["skip"]) if "skip" in options else None
    found = 0
    for name in values.order:
        if not name.startswith(prefix) or not values.settable(name) or values.is_copy(name):
            continue
        rest = name[len(prefix):]
        if only and not only.fullmatch(rest) or skip and skip.fullmatch(rest):
            continue
        found += 1
        record = options["texts"] + rest.lstrip("_")
        if record not in texts:
            continue
        claimed.add(name)
        page.items.append(Item(where, record, options.get("if"), None, name, None, "edit"))
    if found == 0 and tokens[0] == "auto":
        faults.add(where, f"auto {prefix}: no setting of the value list matches")


# ---------------------------------------------------------------- checks

def resolve(pages, order, simple, values, texts, commands, faults):
    """Assigns the page ids, builds the composites and the actions, checks every
    reference; returns (page table by id, condition names by number, actions)."""
    table = [None] * PAGE_COUNT
    for name in order:
        page = pages[name]
        if page.fixed_id is None:
            continue
        if not 0 <= page.fixed_id < PAGE_COUNT:
            faults.add(page.where, f"page {name}: id {page.fixed_id} outside 0..{PAGE_COUNT - 1}")
        elif table[page.fixed_id] is not None:
            faults.add(page.where, f"page {name}: id {page.fixed_id} taken by {table[page.fixed_id].name}")
        else:
            table[page.fixed_id] = page
            page.id = page.fixed_id
    free = iter(i for i in range(PAGE_COUNT) if table[i] is None)
    for name in sorted((n for n in order if pages[n].id is None), key=lambda n: n.encode()):
        slot = next(free, None)
        if slot is None:
            faults.add(pages[name].where, f"page {name}: more than {PAGE_COUNT} pages")
            break
        table[slot] = pages[name]
        pages[name].id = slot

    # Conditions: every simple one, and every composite an item names.
    composites = {}
    for name in order:
        for item in pages[name].items:
            if item.condition is None:
                continue
            if item.condition.startswith("value:"):
                value = item.condition[len("value:"):]
                if value not in values.ids:
                    faults.add(item.where, f"condition value {value} is not in the value list")
                continue
            members = item.condition.split(",")
            for member in members:
                if member not in simple:
                    faults.add(item.where, f"page {name}: no condition {member}")
            if len(members) > 1:
                if len(members) > MAX_MEMBERS:
                    faults.add(item.where, f"page {name}: a composite has at most {MAX_MEMBERS} members")
                if len(set(members)) != len(members):
                    faults.add(item.where, f"page {name}: condition {item.condition} names a member twice")
                composites.setdefault(item.condition, members)
    names = sorted(list(simple) + list(composites), key=lambda n: n.encode())
    number = {n: i for i, n in enumerate(names)}
    # Ids past the last condition id are lines without a test: a condition
    # numbered there would silently lose its test.
    if len(names) > CONDITION_LIMIT:
        faults.add("conditions", f"{len(names):,} conditions ({len(simple):,} simple, {len(composites):,} composite);"
                   f" the ids hold {CONDITION_LIMIT:,}")

    actions = {}
    for name in order:
        for item in pages[name].items:
            if item.action is None:
                continue
            action = make_action(item, pages, values, commands, faults)
            if action is None:
                continue
            known = actions.get(action[0])
            if known is not None and known != action:
                faults.add(item.where, f"action {action[0]} is defined two ways")
            actions[action[0]] = action
            item.action_name = action[0]

    targets = {action[2][0] for action in actions.values() if action[1] == "jump"}
    for name in order:
        page = pages[name]
        if len(page.items) > LINE_CAPACITY and (name in targets or any(
                item.action is not None for item in page.items[LINE_CAPACITY:])):
            faults.add(page.where, f"page {name}: {len(page.items)} items, the engine shows {LINE_CAPACITY}; "
                                   f"only a page no line jumps to may be longer, and never with actions beyond")
        if len(page.items) > MAX_ITEMS:
            faults.add(page.where, f"page {name}: {len(page.items)} items, at most {MAX_ITEMS}")
        for item in page.items:
            if item.text != NO_LABEL and item.text not in texts:
                faults.add(item.where, f"page {name}: no text record {item.text}")
            for field in ("label_value", "value", "value2"):
                cell = getattr(item, field)
                if cell is not None and cell not in values.ids:
                    faults.add(item.where, f"page {name}: no value {cell}")
            if item.action in ("edit",) and item.value is None:
                faults.add(item.where, f"page {name}: the line {item.text} edits no value (v=)")
    return table, names, number, composites, actions


def make_action(item, pages, values, commands, faults):
    """(name, kind, arguments) of the item's action."""
    spec = item.action
    if spec in FIXED_ACTIONS:
        return (FIXED_ACTIONS[spec], spec, ())
    kind, _, rest = spec.partition(":")
    parts = rest.split(":") if rest else []
    if kind == "jump" and len(parts) == 1:
        if parts[0] not in pages:
            faults.add(item.where, f"jump to {parts[0]}: no such page")
            return None
        return (ACTION_PREFIX[kind] + parts[0], kind, (parts[0],))
    if kind == "reset" and len(parts) == 1:
        if parts[0] not in values.ids:
            faults.add(item.where, f"reset of {parts[0]}: no such value")
            return None
        return (f"{ACTION_PREFIX[kind]}{parts[0]}_0", kind, (parts[0],))
    if kind == "set" and len(parts) == 2 and parts[1].isdigit():
        if parts[0] not in values.ids:
            faults.add(item.where, f"set of {parts[0]}: no such value")
            return None
        return (f"{ACTION_PREFIX[kind]}{parts[0]}_{int(parts[1])}", kind, (parts[0], int(parts[1])))
    if kind == "lang" and len(parts) == 1:
        if parts[0] not in LANGUAGE_CODES:
            faults.add(item.where, f"language {parts[0]}: not one of {' '.join(LANGUAGE_CODES)}")
            return None
        return (ACTION_PREFIX[kind] + parts[0], kind, (LANGUAGE_CODES.index(parts[0]),))
    if kind == "expr" and len(parts) == 5:
        code, active, fit, current, page = parts
        if not re.fullmatch(r"[0-9a-f]{32}", code):
            faults.add(item.where, f"expression {code}: 32 lower-case hexadecimal digits")
            return None
        for value in (active,) + tuple(v for v in (fit, current) if v != "-"):
            if value not in values.ids:
                faults.add(item.where, f"expression {code}: no value {value}")
                return None
        if page not in pages:
            faults.add(item.where, f"expression {code}: no page {page}")
            return None
        return (ACTION_PREFIX[kind] + code, kind, (active, fit, current, page))
    if kind == "cmd" and len(parts) == 1:
        if parts[0] not in commands:
            faults.add(item.where, f"command {parts[0]} is not listed in commands.tsv")
            return None
        return (ACTION_PREFIX[kind] + parts[0], kind, (parts[0],))
    faults.add(item.where, f"action {spec!r}: one of edit, back, schema, jump:PAGE, reset:VALUE, set:VALUE:N, "
                           f"lang:CODE, expr:HEX:ACTIVE:FIT:CURRENT:PAGE, cmd:NAME")
    return None


# A command whose function lives in a layer above the menus: the generated
# action calls the function that layer installs for it.
HOOK = "hook"


def read_commands(folder, faults):
    commands = {}
    path = os.path.join(folder, "commands.tsv")
    if not os.path.exists(path):
        return commands
    for where, line in read_lines(path, faults):
        fields = line.split("\t")
        if not IDENT.match(fields[0]):
            faults.add(where, f"command {fields[0]!r} is not an identifier")
            continue
        bound = fields[1] if len(fields) > 1 and fields[1] else None
        if bound is not None and not IDENT.match(bound):
            faults.add(where, f"command {fields[0]}: {bound!r} is neither a function name nor {HOOK}")
            continue
        commands[fields[0]] = bound
    return commands


# ---------------------------------------------------------------- output

BANNER = "// Generated by tools/gen_menus.py from data/menus and data/conditions; do not edit.\n"


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def condition_field(item, values, number):
    if item.condition is None:
        return "0"
    if item.condition.startswith("value:"):
        return str(values.ids[item.condition[len("value:"):]])
    return f"0x{CONDITION_BASE + number[item.condition]:04X}"


def value_field(values, name):
    return str(values.ids[name]) if name else "0"


def emit_menus(out, table, pages, values, number, actions, commands):
    header = [BANNER, "#pragma once\n", "#include <cstdint>\n", "#include \"ui/menu/menu_model.h\"\n",
              "// The pages by id; every id below MENU_PAGE_COUNT has a page.",
              "extern const MenuDescriptor MenuPages_Table[];",
              "extern const uint32_t MenuPages_Count;",
              "// The handler each page names (null for the list handler).",
              "extern const char* const MenuPages_HandlerNames[];\n",
              "enum : uint16_t {"]
    for page in table:
        if page is not None:
            header.append(f"  MENU_{page.name} = {page.id},")
    header.append("};\n")
    header.append("// The commands a higher layer carries out (MenuActions_InstallCommandHook).")
    header.append("enum : uint16_t {")
    for index, name in enumerate(n for n, bound in commands.items() if bound == HOOK):
        header.append(f"  MENU_COMMAND_{name} = {index},")
    header.append(f"  MENU_COMMAND_HOOK_COUNT = {sum(1 for b in commands.values() if b == HOOK)},")
    header.append("};\n")
    header.append("// The list behaviour every page has until its own screen handler is there.")
    header.append("uint32_t MenuPages_ListHandler(uint16_t Event, uint16_t Argument1, uint32_t Argument2);")
    lines = [BANNER, '#include "ui/menus_gen.h"\n', '#include "ui/menu/menu_actions.h"', '#include "values/texts.h"\n']
    lines += [f"void {name}(const MenuItem* Item);" for name in sorted(actions)
              if actions[name][1] not in ("edit", "back", "schema")]
    lines.append("\nnamespace {\n")
    for page in table:
        if page is None:
            continue
        lines.append(f"const MenuItem Items_{page.name}[] = {{")
        for item in page.items:
            action = getattr(item, "action_name", None)
            label = "nullptr" if item.text == NO_LABEL else f"&Txt_{item.text}"
            lines.append(f"    {{{label}, {condition_field(item, values, number)}, "
                         f"{value_field(values, item.label_value)}, {value_field(values, item.value)}, "
                         f"{value_field(values, item.value2)}, {action or 'nullptr'}}},")
        lines.append("};")
    lines.append("\n}  // namespace\n")
    lines.append(f"extern const uint32_t MenuPages_Count = {len(table)};")
    lines.append("extern const MenuDescriptor MenuPages_Table[] = {")
    for page in table:
        if page is None:
            lines.append("    {nullptr, 0, nullptr},")
        else:
            lines.append(f"    {{Items_{page.name}, {len(page.items)}, MenuPages_ListHandler}},")
    lines.append("};")
    lines.append("extern const char* const MenuPages_HandlerNames[] = {")
    for page in table:
        lines.append(f"    {c_string(page.handler) if page and page.handler else 'nullptr'},")
    lines.append("};")
    return {"menus_gen.h": "\n".join(header) + "\n", "menus_gen.cpp": "\n".join(lines) + "\n"}


def emit_actions(out, actions, pages, values, commands):
    ordered = sorted(actions, key=lambda n: n.encode())
    bound_decls = set()
    lines = [BANNER, '#include "ui/menu/menu_actions.h"\n', '#include "ui/menus_gen.h"\n']
    for name in ordered:
        _, kind, args = actions[name]
        if kind in ("edit", "back", "schema"):
            continue  # written by hand
        if kind == "jump":
            body = f"MenuActions_Jump({pages[args[0]].id});"
        elif kind == "reset":
            body = f"MenuActions_ResetValue(Item, {values.ids[args[0]]});"
        elif kind == "set":
            body = f"MenuActions_SetValue({values.ids[args[0]]}, {args[1]});"
        elif kind == "lang":
            body = f"MenuActions_SetLanguage({args[0]});"
        elif kind == "expr":
            active, fit, current, page = args
            body = (f"MenuActions_ToggleActivation({values.ids[active]}, {value_field(values, fit if fit != '-' else None)}, "
                    f"{value_field(values, current if current != '-' else None)}, {pages[page].id});")
        else:
            bound = commands.get(args[0])
            if bound == HOOK:
                body = f"MenuActions_RunCommandHook(MENU_COMMAND_{args[0]}, Item);"
            elif bound:
                body = f"{bound}(Item);"
                bound_decls.add(f"void {bound}(const MenuItem* Item);")
            else:
                body = "MenuActions_NotYet(Item);"
        lines.append(f"void {name}(const MenuItem* Item) {{ (void)Item; {body} }}")
    lines.append("\nextern const uint32_t MenuActions_Count = %d;" % len(ordered))
    lines.append("extern const MenuAction MenuActions_Table[] = {")
    lines += [f"    {name}," for name in ordered]
    lines.append("};")
    lines.append("extern const char* const MenuActions_Names[] = {")
    lines += [f"    {c_string(name)}," for name in ordered]
    lines.append("};")
    decls = sorted(bound_decls) + [f"void {name}(const MenuItem* Item);" for name in ordered
                                   if actions[name][1] not in ("edit", "back", "schema")]
    return {"menu_actions_gen.cpp": lines[0] + "\n".join(lines[1:3]) + "\n" + "\n".join(decls) + "\n\n" +
            "\n".join(lines[3:]) + "\n"}


def emit_conditions(names, number, simple, composites, values):
    index = []
    members = [0]
    records = []
    for name in names:
        if name in composites:
            index.append(len(members))
            members += [CONDITION_BASE + number[m] for m in composites[name]] + [0]
            records.append("    {0, 0, 0, 0},")
        else:
            index.append(0)
            c = simple[name]
            records.append(f"    {{{TESTS[c.test][0]}, {value_field(values, c.value)}, "
                           f"{value_field(values, c.value2)}, {c.constant}}},")
    lines = [BANNER, '#include "ui/menu/conditions.h"\n',
             f"extern const uint32_t Conditions_Count = {len(names)};",
             "extern const ConditionRecord Conditions_Records[] = {"] + records + ["};",
             "extern const uint16_t Conditions_CompositeIndex[] = {" + ", ".join(map(str, index)) + "};",
             f"extern const uint32_t Conditions_MemberCount = {len(members)};",
             "extern const uint16_t Conditions_Members[] = {" + ", ".join(map(str, members)) + "};"]
    return {"conditions_gen.cpp": "\n".join(lines) + "\n"}, len(members)


def string_pool(texts):
    """The texts as one array of characters, each ending in a 0 byte (C++ literal
    pieces), and where each begins: no pointer per text for the loader to relocate."""
    pieces, offsets, at = [], [], 0
    for text in texts:
        offsets.append(at)
        pieces.append(c_string(text)[:-1] + '\\0"')
        at += len(text.encode("utf-8")) + 1
    return pieces, offsets


def emit_names(table, names):
    pages = [p for p in table if p is not None]
    by_name = sorted(range(len(pages)), key=lambda i: pages[i].name.encode())
    condition_text, condition_offsets = string_pool(names)
    menu_text, menu_offsets = string_pool([p.name for p in pages])
    lines = [BANNER, '#include "values/value_table_data.h"\n', "namespace {\n",
             "const uint32_t ConditionIds[] = {" + ", ".join(f"0x{CONDITION_BASE + i:04X}" for i in range(len(names)))
             + "};",
             "const char ConditionNameText[] ="] + [f"    {p}" for p in condition_text or ['""']] + ["    ;",
             "const uint32_t ConditionNameOffsets[] = {" + ", ".join(map(str, condition_offsets or [0])) + "};",
             "const uint32_t MenuIds[] = {" + ", ".join(str(p.id) for p in pages) + "};",
             "const char MenuNameText[] ="] + [f"    {p}" for p in menu_text or ['""']] + ["    ;",
             "const uint32_t MenuNameOffsets[] = {" + ", ".join(map(str, menu_offsets or [0])) + "};",
             "const uint16_t MenuPositionsByName[] = {" + ", ".join(map(str, by_name)) + "};",
             "\n}  // namespace\n",
             "extern const NamedIds ValueTable_ConditionNames = "
             f"{{ConditionIds, ConditionNameText, ConditionNameOffsets, {len(names)}}};",
             f"extern const NamedIds ValueTable_MenuNames = {{MenuIds, MenuNameText, MenuNameOffsets, {len(pages)}}};",
             "extern const uint16_t* const ValueTable_MenuPositionsByName = MenuPositionsByName;"]
    return {"ui_names_gen.cpp": "\n".join(lines) + "\n"}


def write_files(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, text in files.items():
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, encoding="utf-8") as handle:
                if handle.read() == text:
                    continue
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)


def figures(table, names, composites, member_count, actions, pages, values, claimed, fixed):
    used = [p for p in table if p is not None]
    kinds = {}
    for _, kind, _ in actions.values():
        kinds[kind] = kinds.get(kind, 0) + 1
    ours = {
        "pages": len(used),
        "items": sum(len(p.items) for p in used),
        "conditions": len(names),
        "simple conditions": len(names) - len(composites),
        "composite conditions": len(composites),
        "member table entries": member_count,
        "actions": len(actions),
        "jump actions": kinds.get("jump", 0),
        "reset actions": kinds.get("reset", 0),
        "set-value actions": kinds.get("set", 0),
        "language actions": kinds.get("lang", 0),
        "expression actions": kinds.get("expr", 0),
    }
    out = ["menu figures: ours, the complete menus'"]
    for key, expected in EXPECTED.items():
        out.append(f"  {key:<28} {ours[key]:>7,} {expected:>7,}")
    settings = [n for n in values.order if values.settable(n) and not values.is_copy(n)]
    on_lines = {item.value for p in used for item in p.items if item.action == "edit"}
    out.append(f"  settings edited by a line    {sum(1 for n in settings if n in on_lines):>7,}"
               f" of {len(settings):,}")
    timers = [n for n in settings if re.match(r"Wsu\d+_", n)]
    out.append(f"  settings of the timer editor {len(timers):>7,} (edited through its pages)")
    out.append(f"  pages at their fixed ids     {fixed:>7,}")
    out.append(f"  free page ids                {PAGE_COUNT - len(used):>7,}")
    return "\n".join(out)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--menus", required=True)
    parser.add_argument("--conditions", required=True)
    parser.add_argument("--texts", required=True)
    parser.add_argument("--values", required=True, help="value_list.tsv written by tools/valuegen.py")
    parser.add_argument("--out-ui")
    parser.add_argument("--out-values")
    parser.add_argument("--verbose", action="store_true", help="print the figures (menu_figures.txt holds them)")
    parser.add_argument("--quiet", action="store_true", help="print no figures (the default)")
    arguments = parser.parse_args(argv)

    faults = Faults()
    text_tables = gen_texts.Tables()
    text_faults = gen_texts.Faults()
    gen_texts.load_coverage()
    for name in sorted(os.listdir(arguments.texts)):
        if name.endswith(".tsv") and name not in (gen_texts.LISTS_FILE, gen_texts.LANGUAGES_FILE,
                                                   gen_texts.CODES_FILE):
            gen_texts.read_texts(os.path.join(arguments.texts, name), text_tables, text_faults)
    gen_texts.read_codes(os.path.join(arguments.texts, gen_texts.CODES_FILE), text_tables, text_faults)
    gen_texts.read_languages(os.path.join(arguments.texts, gen_texts.LANGUAGES_FILE), text_tables, text_faults)
    faults.lines += text_faults.lines
    texts = set(text_tables.records)

    values = Values(arguments.values, faults)
    simple = read_conditions(arguments.conditions, values, faults)
    commands = read_commands(arguments.menus, faults)
    pages, order, claimed = read_pages(arguments.menus, values, faults, texts)
    table, names, number, composites, actions = resolve(pages, order, simple, values, texts, commands, faults)
    if faults.lines:
        print("\n".join(faults.lines), file=sys.stderr)
        print(f"gen_menus.py: {len(faults.lines)} faults", file=sys.stderr)
        return 1
    files_ui = {}
    files_ui.update(emit_menus(arguments.out_ui, table, pages, values, number, actions, commands))
    files_ui.update(emit_actions(arguments.out_ui, actions, pages, values, commands))
    conditions, member_count = emit_conditions(names, number, simple, composites, values)
    files_ui.update(conditions)
    if arguments.out_ui:
        write_files(arguments.out_ui, files_ui)
    if arguments.out_values:
        write_files(arguments.out_values, emit_names(table, names))
    fixed = sum(1 for p in pages.values() if p.fixed_id is not None)
    report = figures(table, names, composites, member_count, actions, pages, values, claimed, fixed)
    if arguments.out_ui:
        write_files(arguments.out_ui, {"menu_figures.txt": report + "\n"})
    if arguments.verbose and not arguments.quiet:
        print(report)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
