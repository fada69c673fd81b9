#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Trashlet developers
# SPDX-License-Identifier: MIT
"""Checks the folders' #include lines against the layer order in README.md.

The order is written down once, in README.md's line that starts with
"Layers, top to bottom:". Each folder there includes only folders to its right,
never one beside it (in the same group) or to its left; a folder's linux/ and
windows/ subfolders are its platform's, used only by the same platform's code
above it (gadget/linux/ may use trash/linux/; gadget/ and gadget/windows/ may
not). The graph is drawn at folder level from
every quoted #include outside tests/; the check fails on an upward or sideways
arrow, on a private header included from outside, on a cycle, on a folder
holding code that the order leaves out, and on an exception below that no
longer occurs. A folder whose CMakeLists.txt declares a public header set
(`FILE_SET HEADERS ... FILES ...`, as trash/ does) is used from other folders
through those headers only.

    tests/layers/check_layers.py [SOURCE_DIR]        check (exit 1 on a fault)
    tests/layers/check_layers.py --graph [SOURCE_DIR] print the folder graph
"""
import os
import re
import sys

# Arrows the order forbids that are still in the code, as (including file,
# included header). Each is a fault waiting for its fix; remove its line with
# the fix (the check fails on a line that no longer matches).
KNOWN_EXCEPTIONS = []

PLATFORM_FOLDERS = ("linux", "windows")
SOURCE_SUFFIXES = (".h", ".cpp", ".h.in")
NOT_CHECKED = ("tests", "docs", "cmake", "scripts")
ORDER_LINE = re.compile(r"^Layers, top to bottom: (.*)$", re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
HEADER_SET = re.compile(r"FILE_SET\s+HEADERS\b(.*?)\)", re.DOTALL)


def read_order(source_dir):
    """The layer groups, top first, each a list of folders."""
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as readme:
        match = ORDER_LINE.search(readme.read())
    if not match:
        sys.exit("check_layers: README.md has no line starting with 'Layers, top to bottom:'")
    groups = []
    for group in match.group(1).split(">"):
        folders = re.findall(r"`([^`]+)/`", group)
        if not folders:
            sys.exit(f"check_layers: no folder in the layer group '{group.strip()}'")
        groups.append(folders)
    return groups


def folder_of(path, folders):
    """The most specific folder of the order that holds `path`, or None."""
    best = None
    for folder in folders:
        if (path == folder or path.startswith(folder + "/")) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def platform_of(path):
    """The platform folder on the way to `path` (linux, windows), or None."""
    return next((part for part in path.split("/")[:-1] if part in PLATFORM_FOLDERS), None)


def is_private_to_other(path, header, folder, header_folder):
    """Whether `header`, included by `path` in `folder`, lies in a platform
    subfolder of another folder that `path` is not code of the same platform of."""
    if header_folder == folder:
        return False
    rest = header[len(header_folder) + 1:].split("/")
    if len(rest) < 2 or rest[0] not in PLATFORM_FOLDERS:
        return False
    return platform_of(path) != rest[0]


def source_files(source_dir):
    for top in sorted(os.listdir(source_dir)):
        if top in NOT_CHECKED or top.startswith(".") or top.startswith("build"):
            continue
        if not os.path.isdir(os.path.join(source_dir, top)):
            continue
        for root, dirs, files in os.walk(os.path.join(source_dir, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(root, name), source_dir).replace(os.sep, "/")


def public_headers(source_dir, folders):
    """For each folder that declares a public header set in its CMakeLists.txt,
    the set's headers as paths from the source folder."""
    public = {}
    for folder in folders:
        build_file = os.path.join(source_dir, folder, "CMakeLists.txt")
        if not os.path.isfile(build_file):
            continue
        with open(build_file, encoding="utf-8") as cmake:
            text = re.sub(r"#[^\n]*", "", cmake.read())
        for block in HEADER_SET.findall(text):
            files = block.split("FILES", 1)[1].split() if "FILES" in block else []
            public.setdefault(folder, set()).update(f"{folder}/{name}" for name in files)
    return public


def includes(source_dir, path):
    with open(os.path.join(source_dir, path), encoding="utf-8", errors="replace") as source:
        # Only includes with a folder name: the others are generated headers
        # found on the include path (Version.h).
        return [header for header in INCLUDE.findall(source.read()) if "/" in header]


def find_cycles(graph):
    """Strongly connected components with more than one folder (Tarjan)."""
    index, low, stack, on_stack, cycles = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                cycles.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return cycles


def main(argv):
    draw = "--graph" in argv
    args = [arg for arg in argv if arg != "--graph"]
    source_dir = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    groups = read_order(source_dir)
    rank = {folder: level for level, group in enumerate(groups) for folder in group}
    folders = list(rank)

    public = public_headers(source_dir, folders)
    faults = []
    graph = {}
    arrows = {}
    unused_exceptions = set(KNOWN_EXCEPTIONS)
    for path in source_files(source_dir):
        folder = folder_of(path, folders)
        if folder is None:
            faults.append(f"{path}: its folder is not in README.md's layer order")
            continue
        for header in includes(source_dir, path):
            header_folder = folder_of(header, folders)
            if header_folder is None:
                faults.append(f"{path}: includes {header}, whose folder is not in README.md's layer order")
                continue
            if (path, header) in unused_exceptions:
                unused_exceptions.discard((path, header))
                continue
            if header_folder != folder:
                graph.setdefault(folder, set()).add(header_folder)
                arrows.setdefault((folder, header_folder), path)
                if rank[header_folder] < rank[folder]:
                    faults.append(f"{path}: includes {header}: {folder}/ may not use {header_folder}/, which is above it")
                elif rank[header_folder] == rank[folder]:
                    faults.append(f"{path}: includes {header}: {folder}/ may not use {header_folder}/, which is beside it")
            if is_private_to_other(path, header, folder, header_folder):
                faults.append(f"{path}: includes {header}, a platform header private to {header_folder}/")
            elif header_folder != folder and header_folder in public and header not in public[header_folder]:
                faults.append(f"{path}: includes {header}, which is not one of {header_folder}/'s public headers "
                              f"({header_folder}/CMakeLists.txt)")

    for cycle in find_cycles(graph):
        faults.append("cycle among " + ", ".join(f"{folder}/" for folder in cycle))
    for path, header in sorted(unused_exceptions):
        faults.append(f"KNOWN_EXCEPTIONS: {path} no longer includes {header}; remove the line")

    if draw:
        for (source, target), example in sorted(arrows.items()):
            print(f"{source}/ -> {target}/    (e.g. {example})")
    sys.stdout.flush()
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} fault(s)", file=sys.stderr)
        return 1
    print(f"check_layers: {len(arrows)} folder arrows follow the order ({len(KNOWN_EXCEPTIONS)} known exceptions)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
