#!/usr/bin/env python3
"""Adds a release's shipped library files to the list of files earlier releases shipped.

usage: tools/list_shipped_files.py FOLDER [--list app/resources/shipped-files.txt]

FOLDER is the shipped data of a release: a build's "generated" folder (build/asan/generated)
or an installed "share/zuno". Every file below its Templates, Materials, Models, Shapes and Maps
folders gets a line "<SHA-256>  <relative path>" (the form of sha256sum) in the list unless the
list already holds that line; the list stays sorted by path and digest, its leading comment kept.

At start-up the program replaces a file of the user's libraries that holds exactly the bytes of a
line of its path, and not the bytes it ships now (ka::InstallSharedData). So before the tools in
tools/ change what they make, run this on the data of the release users have, for example:

    git worktree add /tmp/released <commit> && (build it) && tools/list_shipped_files.py /tmp/released/build/asan/generated
"""
import argparse
import hashlib
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARIES = ("Templates", "Materials", "Models", "Shapes", "Maps")
HEADER = """\
# The files earlier releases shipped in the libraries, as sha256sum lists them ("<SHA-256>  <path>").
# Made by tools/list_shipped_files.py, never by hand: a profile's file holding one of these byte for
# byte at its path is replaced at start-up by the one the program ships now.
"""


def digest(path):
    hash = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            hash.update(block)
    return hash.hexdigest()


def shipped_lines(folder):
    lines = set()
    # A build folder's compiled-in default map, which the program writes as Maps/default.env where
    # there is none (the shipped data of earlier releases did not hold it).
    compiled_in = os.path.join(folder, "default.env")
    if os.path.isfile(compiled_in) and not os.path.isfile(os.path.join(folder, "Maps", "default.env")):
        lines.add(("Maps/default.env", digest(compiled_in)))
    for library in LIBRARIES:
        top = os.path.join(folder, library)
        for base, _, files in os.walk(top):
            for name in files:
                path = os.path.join(base, name)
                relative = os.path.relpath(path, folder).replace(os.sep, "/")
                lines.add((relative, digest(path)))
    return lines


def read_list(path):
    header, lines = [], set()
    if not os.path.exists(path):
        return HEADER.splitlines(True), lines
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") and not lines:
                header.append(line)
            elif len(line) > 67 and line[64:66] == "  ":
                lines.add((line[66:].rstrip("\n"), line[:64]))
    return header or HEADER.splitlines(True), lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder")
    parser.add_argument("--list", default=os.path.join(ROOT, "app/resources/shipped-files.txt"))
    args = parser.parse_args()
    if not os.path.isdir(os.path.join(args.folder, "Templates")):
        sys.exit("%s holds no shipped data (no Templates folder)" % args.folder)
    header, listed = read_list(args.list)
    found = shipped_lines(args.folder)
    missing = found - listed
    with open(args.list, "w", encoding="utf-8") as f:
        f.writelines(header)
        for relative, sha in sorted(listed | found):
            f.write("%s  %s\n" % (sha, relative))
    print("%d files, %d new lines, %d lines in %s" % (len(found), len(missing), len(listed | found), args.list))
    return 0


if __name__ == "__main__":
    sys.exit(main())
