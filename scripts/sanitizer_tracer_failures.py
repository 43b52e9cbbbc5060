#!/usr/bin/env python3
"""Reads the JUnit file CTest wrote and prints the failed tests whose only fault is LeakSanitizer's
own tracer crashing at exit ("Tracer caught signal ..."), one exact regular expression per line.

Prints nothing (and exits 1) when any failed test failed for another reason, so that a real fault is
never retried away: the caller runs the listed tests once more only when every failure is of that kind.
"""
import re
import sys
import xml.etree.ElementTree as ET

TRACER = re.compile(r"Tracer caught signal \d+")
FATAL = "LeakSanitizer has encountered a fatal error"
# A run that reports leaks, test failures or sanitizer findings is a real failure whatever follows.
REAL = re.compile(r"\[  FAILED  \]|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|"
                  r"detected memory leaks")


def main(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return 1
    names = []
    for case in root.iter("testcase"):
        if case.get("status") not in ("fail", "failed") and case.find("failure") is None:
            continue
        out = "".join(e.text or "" for e in case.iter("system-out"))
        if not (TRACER.search(out) and FATAL in out) or REAL.search(out):
            return 1
        names.append(case.get("name"))
    if not names:
        return 1
    for n in names:
        print("^" + re.escape(n) + "$")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
