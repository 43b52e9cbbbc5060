#!/usr/bin/env python3
"""Fails when a file includes a header of a folder its library does not depend on.

usage: check_include_layers.py <include_layers.txt> <source root>

include_layers.txt is written at configure time from the DEPS and CLAIM lines of app/CMakeLists.txt
and tests/CMakeLists.txt (see zuno_write_layers in cmake/ZunoTargets.cmake):
    library <folder>: <folders it depends on>
    tests <folder>: <folders it depends on>
    claim <folder>/<File>.cpp: <library folder that compiles it>
A file of app/src/<folder> may include headers of <folder> and of every folder reachable through
DEPS; a claimed file, and its header, belong to the library that claims it. A test folder may include
what its DEPS reach, and tests/support and its own folder.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_layers(path):
    libraries, tests, claims = {}, {}, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            head, _, uses = line.partition(":")
            kind, name = head.split(None, 1)
            uses = uses.split()
            if kind == "library":
                libraries[name] = uses
            elif kind == "tests":
                tests[name] = uses
            elif kind == "claim":
                claims[name] = uses[0]
    return libraries, tests, claims


def closure(graph, start):
    seen, todo = set(), list(start)
    while todo:
        folder = todo.pop()
        if folder in seen:
            continue
        seen.add(folder)
        todo.extend(graph.get(folder, []))
    return seen


def main():
    layers_file, root = sys.argv[1], sys.argv[2]
    libraries, tests, claims = read_layers(layers_file)
    reach = {name: closure(libraries, [name]) for name in libraries}
    src = os.path.join(root, "app", "src")
    # A claimed header is found through the claimed source's name.
    claimed_headers = {os.path.splitext(c)[0] + ".h": owner for c, owner in claims.items()}

    def owner_of(relative):
        """The library a file below app/src belongs to ('model/Foo.h' -> 'model')."""
        stem = os.path.splitext(relative)[0]
        for claimed, owner in claims.items():
            if os.path.splitext(claimed)[0] == stem:
                return owner
        return relative.split("/", 1)[0]

    problems = []

    def check(path, shown, allowed, user):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m or "/" not in m.group(1):
                    continue
                target = m.group(1)
                folder = target.split("/", 1)[0]
                if folder not in libraries:
                    continue  # not a folder of app/src (tests/support, a build-tree or outside header)
                if target.endswith(".h") and target in claimed_headers:
                    layer = claimed_headers[target]
                else:
                    layer = folder
                if layer in allowed:
                    continue
                problems.append(f"{shown}:{number}: includes \"{target}\", a header of zuno_{layer}, "
                                f"which {user} does not depend on (DEPS)")

    for folder in sorted(libraries):
        directory = os.path.join(src, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".h", ".cpp")):
                continue
            relative = f"{folder}/{name}"
            owner = owner_of(relative)
            if owner not in reach:
                continue
            # A claimed file is compiled into its owner, so it sees only what its owner reaches.
            check(os.path.join(directory, name), f"app/src/{relative}", reach[owner], f"zuno_{owner}")

    for folder, uses in sorted(tests.items()):
        directory = os.path.join(root, "tests", folder)
        if not os.path.isdir(directory):
            continue
        allowed = closure(libraries, uses)
        for dirpath, _, names in os.walk(directory):
            for name in sorted(names):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(dirpath, name)
                    check(path, os.path.relpath(path, root), allowed, f"tests/{folder}")

    if problems:
        print("Include layering: a lower folder includes a higher one. Move the code down, include "
              "through an interface of the lower folder, or (for a low-level file that sits in a "
              "higher folder) CLAIM it into the lower library in app/CMakeLists.txt.")
        print("\n".join(problems))
        return 1
    print(f"Include layering: {len(libraries)} libraries and {len(tests)} test folders checked.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
