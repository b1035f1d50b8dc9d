#!/usr/bin/env python3
"""Checks the include graph of src/: no cycle between folders, none inside one.

A unit is a header with its .cpp (a.h and a.cpp are one node); a folder is
the directory a unit lies in, so platform/ and platform/base/ are two
folders. Every quoted include is resolved against src/; one that names no
file there is reported too, since the graph would be wrong without it.

    scripts/check-includes.py [--root SRC] [--graph]

--graph prints the folder edges instead of checking. Exit status 1 on a
cycle or an unresolved include, 0 otherwise.

KNOWN_UNIT_CYCLES lists the cycles between units of one folder that are
still to be cut; each is reported, and one that is gone must be taken off
the list (the check fails until it is), so the list can only shrink.
"""

import argparse
import pathlib
import re
import sys

# The application owns its panel and the panel reads the application's
# state: an interface for what the panel shows would cut it.
KNOWN_UNIT_CYCLES = []

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_units(root):
    """Maps each unit (path without suffix) to the units it includes."""
    edges = {}
    unresolved = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        unit = path.relative_to(root).with_suffix("").as_posix()
        targets = edges.setdefault(unit, set())
        for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            included = root / name
            if not included.is_file():
                unresolved.append(f"{path.relative_to(root)}: {name}")
                continue
            target = pathlib.Path(name).with_suffix("").as_posix()
            if target != unit:
                targets.add(target)
    return edges, unresolved


def cycles(edges):
    """The strongly connected components with more than one node (Tarjan)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    found = []
    counter = 0

    # Iterative, so a long include chain cannot exhaust Python's stack.
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def folder_of(unit):
    return unit.rpartition("/")[0] or "."


def folder_edges(edges):
    folders = {}
    for unit, targets in edges.items():
        source = folder_of(unit)
        outgoing = folders.setdefault(source, set())
        for target in targets:
            if folder_of(target) != source:
                outgoing.add(folder_of(target))
    return folders


def witness(edges, members):
    """One include that closes each step of a cycle, to say where to look."""
    lines = []
    member_set = set(members)
    for unit in members:
        for target in sorted(edges.get(unit, ())):
            if target in member_set:
                lines.append(f"    {unit} -> {target}")
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent / "src",
                        type=pathlib.Path)
    parser.add_argument("--graph", action="store_true", help="print the folder edges")
    args = parser.parse_args()

    edges, unresolved = read_units(args.root)
    folders = folder_edges(edges)
    if args.graph:
        for folder in sorted(folders):
            print(f"{folder}: {' '.join(sorted(folders[folder]))}")
        return 0

    failed = False
    for line in unresolved:
        print(f"include names no file under {args.root}: {line}")
        failed = True
    for members in cycles(folders):
        print("include cycle between folders: " + " ".join(members))
        unit_lines = []
        for unit, targets in sorted(edges.items()):
            for target in sorted(targets):
                if folder_of(unit) in members and folder_of(target) in members \
                        and folder_of(unit) != folder_of(target):
                    unit_lines.append(f"    {unit} -> {target}")
        print("\n".join(unit_lines))
        failed = True
    unit_cycles = cycles(edges)
    for members in unit_cycles:
        if members in KNOWN_UNIT_CYCLES:
            print("known include cycle between units, still to cut: " + " ".join(members))
            continue
        print("include cycle between units: " + " ".join(members))
        print("\n".join(witness(edges, members)))
        failed = True
    for members in KNOWN_UNIT_CYCLES:
        if members not in unit_cycles:
            print("no longer a cycle, take it off KNOWN_UNIT_CYCLES: " + " ".join(members))
            failed = True
    if not failed:
        print(f"include graph: {len(edges)} units in {len(folders)} folders, no new cycle")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
