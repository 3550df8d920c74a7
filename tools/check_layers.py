#!/usr/bin/env python3
"""Fails when a source file of src/ includes a header of a higher layer.

The order of the layers is the list ZVM_LAYERS in the top-level
CMakeLists.txt (bottom-up); src/jni, the JNI binding, stands above them all.
A file may include headers of its own folder and of the folders below it.

Usage: check_layers.py [--root DIR]   (DIR defaults to the project's root)
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]+"')
LAYERS = re.compile(r"set\(ZVM_LAYERS\s+([^)]*)\)")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".inc")
TOP = "jni"


def layer_order(root: str) -> list[str]:
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        match = LAYERS.search(f.read())
    if not match:
        raise SystemExit("check_layers: no set(ZVM_LAYERS ...) in CMakeLists.txt")
    order = match.group(1).split()
    if len(set(order)) != len(order):
        raise SystemExit("check_layers: a layer is listed twice in ZVM_LAYERS")
    return order + [TOP]


def upward_includes(root: str, order: list[str]) -> list[str]:
    rank = {name: i for i, name in enumerate(order)}
    faults = []
    src = os.path.join(root, "src")
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            faults.append(f"src/{folder}: a folder that is no layer (add it to ZVM_LAYERS)")
            continue
        for base, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                file = os.path.join(base, name)
                with open(file, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match or match.group(1) not in rank:
                            continue
                        target = match.group(1)
                        if rank[target] > rank[folder]:
                            where = os.path.relpath(file, root)
                            faults.append(f"{where}:{number}: {folder} includes {line.strip()[len('#include '):]}"
                                          f" of the higher layer {target}")
    return faults


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    args = parser.parse_args(argv)
    order = layer_order(args.root)
    faults = upward_includes(args.root, order)
    if faults:
        print("check_layers: includes against the layer order " + " < ".join(order) + ":", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    print("check_layers: " + " < ".join(order) + ": no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
