#!/usr/bin/env python3
"""Runs the CTest tests of a build tree side by side and prints the processor time each one took
(user + system of the test process and every process it waited for), longest first, with the sum.

    xvfb-run -a -s "-screen 0 1920x1080x24" tools/test_cpu.py build/asan [-j 12] [-R regex] [-L label]

The tests run with the environment, folder and timeout CTest would give them. The environment of
the caller (ASAN_OPTIONS and the like) is kept, as scripts/test sets it before running CTest.
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def run(test, default_timeout):
    props = properties(test)
    env = dict(os.environ)
    for item in props.get("ENVIRONMENT", []):
        key, _, value = item.partition("=")
        env[key] = value
    cwd = props.get("WORKING_DIRECTORY")
    timeout = float(props.get("TIMEOUT", default_timeout))
    start = time.monotonic()
    process = subprocess.Popen(test["command"], cwd=cwd, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            process.kill()
            pid, status, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.02)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    return test["name"], usage.ru_utime, usage.ru_stime, wall, code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("-j", type=int, default=os.cpu_count())
    parser.add_argument("-R", help="only tests whose names match")
    parser.add_argument("-L", help="only tests with a label that matches")
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--top", type=int, default=0, help="print only the longest N")
    args = parser.parse_args()

    listing = subprocess.run(["ctest", "--test-dir", args.build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if args.R:
        tests = [t for t in tests if re.search(args.R, t["name"])]
    if args.L:
        tests = [t for t in tests if any(re.search(args.L, label)
                                         for label in properties(t).get("LABELS", []))]
    # The longest first would need an earlier run; the order of the listing is CTest's own. Tests
    # that set up a fixture (FIXTURES_SETUP: the fuzz corpora) run first, one after the other, as
    # CTest runs them before the tests that need them; tests CTest runs alone (RUN_SERIAL: they
    # send real input to the display) run alone after the rest.
    setups = [t for t in tests if properties(t).get("FIXTURES_SETUP")]
    serial = [t for t in tests if properties(t).get("RUN_SERIAL") and t not in setups]
    side_by_side = [t for t in tests if t not in setups and t not in serial]
    started = time.monotonic()
    results = [run(t, args.timeout) for t in setups]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.j) as pool:
        for result in pool.map(lambda t: run(t, args.timeout), side_by_side):
            results.append(result)
    for test in serial:
        results.append(run(test, args.timeout))
    results.sort(key=lambda r: r[1] + r[2], reverse=True)
    shown = results[:args.top] if args.top else results
    print(f"{'cpu s':>8} {'user':>8} {'sys':>7} {'wall':>7}  test")
    for name, user, system, wall, code in shown:
        failed = "" if code == 0 else f"  FAILED ({code})"
        print(f"{user + system:8.1f} {user:8.1f} {system:7.1f} {wall:7.1f}  {name}{failed}")
    user = sum(r[1] for r in results)
    system = sum(r[2] for r in results)
    failures = sum(1 for r in results if r[4] != 0)
    print(f"{user + system:8.1f} {user:8.1f} {system:7.1f} {time.monotonic() - started:7.1f}  "
          f"sum of {len(results)} tests, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
