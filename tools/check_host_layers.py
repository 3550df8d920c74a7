#!/usr/bin/env python3
"""Fails when a class of the Java host uses a class of a higher layer, or classes use each other.

The layers are listed in host/layers.txt (bottom-up): a class may use the classes of its own
layer and of the layers below it. A use is an import of a host class, a host class named by its
whole name, or the simple name of a class of the file's own package or of a host package it imports
whole (import de.zorvo.zorvovm.*;), in code (comments, strings and character literals do not count;
nor does a name that the file declares as a type of its own or imports from elsewhere). Classes that use each other, directly or around a circle, fail too,
whatever their layers.

Usage: check_host_layers.py [--root DIR]   (DIR defaults to the project's root)
"""
import argparse
import os
import re
import sys

PACKAGE = "de.zorvo.zorvovm"
SOURCES = os.path.join("host", "src", "de", "zorvo", "zorvovm")
LAYERS = os.path.join("host", "layers.txt")
WHOLE_PACKAGE = "platform/"

# Comments, string literals (text blocks first) and character literals, in the order they start.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"""(?:\\.|[^\\])*?"""|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'',
                      re.DOTALL)
IMPORT = re.compile(r"^\s*import\s+(static\s+)?([\w.]+?)(\s*\.\s*\*)?\s*;", re.MULTILINE)
QUALIFIED = re.compile(r"\b" + re.escape(PACKAGE) + r"\.(?:(platform)\.)?([A-Z]\w*)")
DECLARED = re.compile(r"\b(?:class|interface|enum|record)\s+([A-Z]\w*)")
NAME = re.compile(r"\b[A-Z]\w*\b")


def code_only(text: str) -> str:
    """The source with comments and literals blanked, newlines kept (so line numbers hold)."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def read_layers(root: str) -> list[tuple[str, list[str]]]:
    layers = []
    with open(os.path.join(root, LAYERS), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, colon, classes = line.partition(":")
            if not colon or not name.strip() or not classes.split():
                raise SystemExit(f"check_host_layers: {LAYERS}:{number}: not \"layer: classes\"")
            layers.append((name.strip(), classes.split()))
    return layers


def host_classes(root: str) -> dict[str, str]:
    """The host's classes by key ("Main", "platform/Storage") with their files."""
    found = {}
    base = os.path.join(root, SOURCES)
    for folder, _, files in os.walk(base):
        for name in sorted(files):
            if name.endswith(".java"):
                relative = os.path.relpath(os.path.join(folder, name), base)[:-len(".java")]
                found[relative.replace(os.sep, "/")] = os.path.join(folder, name)
    return found


def package_of(key: str) -> str:
    return key.rsplit("/", 1)[0] + "/" if "/" in key else ""


def uses(key: str, file: str, classes: dict[str, str]) -> dict[str, int]:
    """The host classes the file uses, each with the line of its first use."""
    with open(file, encoding="utf-8") as f:
        text = code_only(f.read())
    own = package_of(key)
    line_of = lambda at: text.count("\n", 0, at) + 1
    found: dict[str, int] = {}

    def use(target: str, at: int) -> None:
        if target != key and target in classes and target not in found:
            found[target] = line_of(at)

    shadowed = set(DECLARED.findall(text)) - {key.rsplit("/", 1)[-1]}
    # The packages whose simple names the file may use: its own, then those it imports whole
    # (a class of its own package hides one of the same name imported on demand, as in Java).
    packages = [own]
    for match in IMPORT.finditer(text):
        whole = match.group(2)
        parts = whole.split(".")
        if match.group(3) and not match.group(1) and whole in (PACKAGE, PACKAGE + ".platform"):
            packages.append("platform/" if whole.endswith(".platform") else "")
        elif whole.startswith(PACKAGE + "."):
            rest = parts[len(PACKAGE.split(".")):]
            for size in (2, 1):
                # The class itself, or a member or nested type of it.
                target = "/".join(rest[:size]) if size == 2 and rest[0] == "platform" else rest[0]
                if target in classes:
                    use(target, match.start())
                    break
        elif not match.group(1) and not match.group(3):
            shadowed.add(parts[-1])
    for match in QUALIFIED.finditer(text):
        use((match.group(1) + "/" if match.group(1) else "") + match.group(2), match.start())
    body = IMPORT.sub(lambda m: " " * len(m.group(0)), text)
    body = QUALIFIED.sub(lambda m: " " * len(m.group(0)), body)
    for match in NAME.finditer(body):
        name = match.group(0)
        if name in shadowed:
            continue
        # A member access (x.Name) is not a class of the package.
        if match.start() > 0 and body[match.start() - 1] == ".":
            continue
        for package in packages:
            if package + name in classes:
                use(package + name, match.start())
                break
    return found


def circles(graph: dict[str, dict[str, int]]) -> list[list[str]]:
    """The groups of classes that use each other (strongly connected, two or more)."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    on_stack: set[str] = set()
    groups = []
    counter = [0]

    def visit(node: str) -> None:
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, {})):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def shortest_circle(graph: dict[str, dict[str, int]], group: list[str]) -> list[str]:
    """The shortest way round within the group: its classes, the first again at the end."""
    members = set(group)
    best = None
    for start in group:
        previous = {start: None}
        queue = [start]
        found = None
        while queue and found is None:
            node = queue.pop(0)
            for target in sorted(graph.get(node, {})):
                if target not in members:
                    continue
                if target == start:
                    found = node
                    break
                if target not in previous:
                    previous[target] = node
                    queue.append(target)
        if found is None:
            continue
        way = [start]
        node = found
        while node != start:
            way.insert(1, node)
            node = previous[node]
        way.append(start)
        if best is None or len(way) < len(best):
            best = way
    return best or sorted(group)


def check(root: str) -> tuple[list[str], list[str]]:
    layers = read_layers(root)
    classes = host_classes(root)
    rank: dict[str, int] = {}
    faults = []
    for position, (layer, members) in enumerate(layers):
        for member in members:
            keys = [k for k in classes if k.startswith(member)] if member.endswith("/") else [member]
            if not keys or (not member.endswith("/") and member not in classes):
                faults.append(f"{LAYERS}: {layer}: no class {member} in {SOURCES}")
            for k in keys:
                if k in rank and not member.endswith("/"):
                    faults.append(f"{LAYERS}: {k} stands in two layers")
                rank.setdefault(k, position)
    names = [name for name, _ in layers]
    graph = {}
    for key, file in sorted(classes.items()):
        if key not in rank:
            faults.append(f"{os.path.relpath(file, root)}: {key} stands in no layer (add it to {LAYERS})")
            continue
        graph[key] = uses(key, file, classes)
        for target, line in sorted(graph[key].items(), key=lambda item: item[1]):
            if target in rank and rank[target] > rank[key]:
                faults.append(f"{os.path.relpath(file, root)}:{line}: {key} ({names[rank[key]]}) uses {target}"
                              f" of the higher layer {names[rank[target]]}")
    for group in circles(graph):
        faults.append(f"classes that use each other ({len(group)} in one circle), such as: "
                      + " -> ".join(shortest_circle(graph, group)))
    return names, faults


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args(argv)
    names, faults = check(args.root)
    if faults:
        print("check_host_layers: uses against the host's layers " + " < ".join(names) + ":", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    print("check_host_layers: " + " < ".join(names) + ": no upward use, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
