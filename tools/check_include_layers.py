#!/usr/bin/env python3
"""Fails when a file includes a header of a library its own library does not depend on, or when a
library that must use no widgets includes a Qt Widgets header or links Qt Widgets.

usage: check_include_layers.py <include_layers.txt> <source root> [<link_closure.txt>]

include_layers.txt is written at configure time from the DEPS lines of app/CMakeLists.txt and
tests/CMakeLists.txt (see zuno_write_layers in cmake/ZunoTargets.cmake):
    library <folder>: <folders it depends on>
    tests <folder>: <folders it depends on>
    nowidgets <folder>:        that library and everything it depends on use no Qt Widgets
    noqt <folder>:             that library and everything it depends on use no Qt at all
    qtwidgets <directory>:     Qt's QtWidgets header folder
A library is a folder of app/src (carton/engine, model/core, ...); a file belongs to the library of
the longest library folder it lies in. A file may include headers of its own library and of every
library reachable through DEPS. A test folder may include what its DEPS reach, tests/support, its
own folder and the test folders of the libraries it reaches.

link_closure.txt lists each library target's link items and each imported target's interface link
libraries (zuno_write_link_closure); no target in the link closure of a nowidgets library may be
Qt5::Widgets, and none in the link closure of a noqt library may be a Qt target.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Qt's headers: <QString>, <QtCore/QString>, <qglobal.h>.
QT_HEADER = re.compile(r'^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$')


def read_layers(path):
    libraries, tests, nowidgets, noqt, qtwidgets = {}, {}, [], [], None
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
            elif kind == "nowidgets":
                nowidgets.append(name)
            elif kind == "noqt":
                noqt.append(name)
            elif kind == "qtwidgets":
                qtwidgets = name
    return libraries, tests, nowidgets, noqt, qtwidgets


def closure(graph, start):
    seen, todo = set(), list(start)
    while todo:
        folder = todo.pop()
        if folder in seen:
            continue
        seen.add(folder)
        todo.extend(graph.get(folder, []))
    return seen


def owner(folders, relative):
    """The longest folder of folders that relative (a path with '/') lies in, or None."""
    best = None
    for folder in folders:
        if relative.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def target_name(folder):
    return "zuno_" + folder.replace("/", "_")


def read_link_closure(path):
    links = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            # "<target>: <items>"; target names hold "::" themselves (Qt5::OpenGL).
            head, _, rest = line.rstrip("\n").partition(": ")
            head = head.rstrip(":").strip()
            if head:
                links[head] = rest.split()
    return links


def is_qt_target(name):
    return name.startswith("Qt5::") or name.startswith("Qt6::")


def widget_links(links, start, forbidden=lambda name: name == "Qt5::Widgets"):
    """Each path from start to a forbidden target (Qt5::Widgets unless told) through the link graph,
    as a list of target names."""
    paths, seen, todo = [], set(), [[start]]
    while todo:
        chain = todo.pop()
        last = chain[-1]
        if forbidden(last):
            paths.append(chain)
            continue
        if last in seen:
            continue
        seen.add(last)
        for item in links.get(last, []):
            todo.append(chain + [item])
    return paths


def main():
    layers_file, root = sys.argv[1], sys.argv[2]
    closure_file = sys.argv[3] if len(sys.argv) > 3 else None
    libraries, tests, nowidgets, noqt, qtwidgets = read_layers(layers_file)
    reach = {name: closure(libraries, [name]) for name in libraries}
    no_widget_libraries = set()
    for folder in nowidgets:
        no_widget_libraries |= reach.get(folder, set())
    no_qt_libraries = set()
    for folder in noqt:
        no_qt_libraries |= reach.get(folder, set())
    widget_headers = set(os.listdir(qtwidgets)) if qtwidgets and os.path.isdir(qtwidgets) else set()
    src = os.path.join(root, "app", "src")
    test_root = os.path.join(root, "tests")

    problems = []

    def check(path, shown, allowed_libraries, allowed_tests, user, forbid_widgets, forbid_qt=False):
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                m = INCLUDE.match(text)
                if not m:
                    continue
                bracket, target = m.group(1), m.group(2)
                if forbid_qt and bracket == "<" and QT_HEADER.match(target):
                    problems.append(f"{shown}:{number}: includes <{target}>, a Qt header, which {user} "
                                    f"may not use (it is built on the standard library alone)")
                    continue
                if forbid_widgets:
                    name = target[len("QtWidgets/"):] if target.startswith("QtWidgets/") else target
                    if target.startswith("QtWidgets/") or (bracket == "<" and name in widget_headers):
                        problems.append(f"{shown}:{number}: includes <{target}>, a Qt Widgets header, which "
                                        f"{user} may not use (it lies below the undo commands)")
                        continue
                if bracket != '"' or "/" not in target:
                    continue
                if os.path.exists(os.path.join(src, target)):
                    layer = owner(libraries, target)
                    if layer is None or layer in allowed_libraries:
                        continue
                    problems.append(f"{shown}:{number}: includes \"{target}\", a header of {target_name(layer)}, "
                                    f"which {user} does not depend on (DEPS)")
                elif allowed_tests is not None and os.path.exists(os.path.join(test_root, target)):
                    layer = owner(list(tests) + ["support"], target)
                    if layer is None or layer in allowed_tests:
                        continue
                    problems.append(f"{shown}:{number}: includes \"{target}\", a header of tests/{layer}, "
                                    f"whose library {user} does not depend on")

    for dirpath, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            relative = os.path.relpath(os.path.join(dirpath, name), src)
            library = owner(libraries, relative)
            if library is None:
                continue  # configure already refuses a file in no library
            check(os.path.join(dirpath, name), f"app/src/{relative}", reach[library], None,
                  target_name(library), library in no_widget_libraries, library in no_qt_libraries)

    for folder, uses in sorted(tests.items()):
        directory = os.path.join(test_root, folder)
        if not os.path.isdir(directory):
            continue
        allowed = closure(libraries, uses)
        allowed_tests = {folder, "support"} | {t for t in tests if t in allowed}
        for dirpath, _, names in os.walk(directory):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                relative = os.path.relpath(path, test_root)
                if owner(list(tests), relative) != folder:
                    continue  # a sub-folder that is a test folder of its own
                check(path, os.path.relpath(path, root), allowed, allowed_tests, f"tests/{folder}", False)

    if closure_file:
        links = read_link_closure(closure_file)
        for folder in sorted(no_widget_libraries):
            target = target_name(folder)
            if target not in links:
                continue  # a library without sources yet
            for chain in widget_links(links, target):
                problems.append(f"{target} links Qt Widgets: " + " -> ".join(chain))
        for folder in sorted(no_qt_libraries):
            target = target_name(folder)
            if target not in links:
                continue
            for chain in widget_links(links, target, is_qt_target):
                problems.append(f"{target} links Qt: " + " -> ".join(chain))

    if problems:
        print("Include layering: a lower library uses a higher one, or a library below the undo commands "
              "uses widgets. Move the code to the library it belongs to, or hand what it needs in "
              "through an interface of the lower library.")
        print("\n".join(problems))
        return 1
    print(f"Include layering: {len(libraries)} libraries and {len(tests)} test folders checked, "
          f"{len(no_widget_libraries)} libraries without widgets, {len(no_qt_libraries)} without Qt.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
