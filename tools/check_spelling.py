#!/usr/bin/env python3
"""Runs codespell over the texts a user reads: the forms' strings and the sources' tr() texts.

Only those texts are checked, not identifiers, settings keys or file names (which saved files and
layouts rely on). Words the program uses on purpose go in tools/spelling_words.txt; misspellings
codespell's own dictionary lacks, seen in the program before, in tools/spelling_fixes.txt.

Usage: check_spelling.py <source root>; exits 1 and lists each misspelling with where it is.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# The literals handed to the translation calls (tr, the folders' own ...Tr helpers, UndoText and
# other ...Text helpers, QT_TR_NOOP) and to translate("Context", "..."), adjacent literals joined.
LITERAL = r'"(?:[^"\\]|\\.)*"'
CALL = re.compile(r'\b(?:\w*Tr|tr|\w*Text|QT_TR_NOOP|(?:QCoreApplication::)?translate\s*\(\s*' + LITERAL +
                  r'\s*,)\s*\(?\s*((?:' + LITERAL + r'\s*)+)')


def form_texts(path):
    root = ET.parse(path).getroot()
    for prop in root.iter("property"):
        if prop.get("name") in ("text", "title", "windowTitle", "toolTip", "statusTip", "whatsThis",
                                "placeholderText", "suffix", "prefix", "specialValueText", "plainText"):
            string = prop.find("string")
            if string is not None and string.text:
                yield string.text
    for item in root.iter("item"):
        for prop in item.findall("property"):
            string = prop.find("string")
            if string is not None and string.text:
                yield string.text
    # Labels a form gives as attributes: tab and tool box page titles, their tips.
    for attribute in root.iter("attribute"):
        if attribute.get("name") in ("title", "label", "toolTip", "whatsThis"):
            string = attribute.find("string")
            if string is not None and string.text:
                yield string.text


def source_texts(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    for match in CALL.finditer(text):
        line = text.count("\n", 0, match.start()) + 1
        parts = re.findall(LITERAL, match.group(1))
        joined = "".join(bytes(p[1:-1], "utf-8").decode("unicode_escape", errors="replace") for p in parts)
        yield line, joined


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    origins = []
    lines = []
    for path in sorted(glob.glob(os.path.join(root, "app", "forms", "*.ui"))):
        for text in form_texts(path):
            for piece in text.splitlines() or [""]:
                origins.append(os.path.relpath(path, root))
                lines.append(piece)
    for pattern in ("*.cpp", "*.h"):
        for path in sorted(glob.glob(os.path.join(root, "app", "src", "**", pattern), recursive=True)):
            for line, text in source_texts(path):
                for piece in text.splitlines() or [""]:
                    origins.append(f"{os.path.relpath(path, root)}:{line}")
                    lines.append(piece)
    if not lines:
        print("no texts found")
        return 1
    words = os.path.join(root, "tools", "spelling_words.txt")
    fixes = os.path.join(root, "tools", "spelling_fixes.txt")
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
        name = out.name
    try:
        result = subprocess.run(["codespell", "--ignore-words", words, "-D", "-", "-D", fixes, name],
                                capture_output=True, text=True)
    finally:
        os.unlink(name)
    problems = 0
    for report in result.stdout.splitlines():
        match = re.match(r".*?:(\d+): (.*)", report)
        if not match:
            continue
        index = int(match.group(1)) - 1
        print(f"{origins[index]}: {match.group(2)}    in \"{lines[index].strip()}\"")
        problems += 1
    print(f"{len(lines)} texts checked, {problems} misspellings")
    return 1 if problems or result.returncode not in (0, 65) else 0


if __name__ == "__main__":
    sys.exit(main())
