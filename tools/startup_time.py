#!/usr/bin/env python3
"""Times the program's start to its first painted window and to its first lit frame, on a first
start (a fresh profile) and on a warm one (the same profile started again), with the load average.

    xvfb-run -a -s "-screen 0 1920x1080x24" tools/startup_time.py build/release/bin/zuno [other ...] [-n 3]

Each program named gets a profile of its own (HOME and the XDG folders in a temporary folder);
with several, their runs alternate, so a pair is measured under the same load. The times are the
program's own ZUNO_STARTUP_LOG lines, counted from the start of its process; a program is ended
once its lit frame is logged.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LINE = re.compile(r"^(first paint|lit) (-?\d+) ms$")


def profile_environment(folder):
    env = dict(os.environ)
    env.pop("ZUNO_SHARED_DATA", None)
    for name, sub in (("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                      ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "run")):
        path = os.path.join(folder, sub)
        os.makedirs(path, mode=0o700, exist_ok=True)
        env[name] = path
    env["QT_QPA_PLATFORM"] = "xcb"
    env["ZUNO_STARTUP_LOG"] = os.path.join(folder, "startup.log")
    return env


def start_once(program, folder, timeout):
    env = profile_environment(folder)
    log = env["ZUNO_STARTUP_LOG"]
    if os.path.exists(log):
        os.remove(log)
    times = {}
    with open(os.path.join(folder, "output.txt"), "wb") as output:
        process = subprocess.Popen([program], env=env, stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + timeout
        while "lit" not in times and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.02)
            if os.path.exists(log):
                with open(log) as lines:
                    for line in lines:
                        match = LINE.match(line.strip())
                        if match:
                            times[match.group(1)] = int(match.group(2))
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("programs", nargs="+")
    parser.add_argument("-n", type=int, default=3, help="runs of each kind (default 3)")
    parser.add_argument("--timeout", type=float, default=120.0, help="seconds a start may take")
    arguments = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("needs an X display (xvfb-run -a)")
    root = tempfile.mkdtemp(prefix="zuno-startup-")
    try:
        folders = [os.path.join(root, str(i)) for i in range(len(arguments.programs))]
        for kind in ("first start", "warm"):
            for run in range(1, arguments.n + 1):
                for program, folder in zip(arguments.programs, folders):
                    if kind == "first start":
                        shutil.rmtree(folder, ignore_errors=True)
                    times = start_once(os.path.abspath(program), folder, arguments.timeout)
                    load = os.getloadavg()[0]
                    print(f"{kind:11} {run}  {program}: first paint {times.get('first paint', '-')} ms, "
                          f"lit {times.get('lit', '-')} ms, load {load:.1f}", flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
