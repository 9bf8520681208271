#!/usr/bin/env python3
"""Times xattr against getfattr and setfattr (Debian's attr package) as whole processes.

Builds the release preset (or a release build in --build-dir), makes --files files with four
user. attributes of 16 to 64 bytes each, and then, alternating the two commands in every round,
runs over all files (in chunks that fit the argument limit):

  list  xattr -l               against  getfattr -d
  get   xattr -g user.k1       against  getfattr -n user.k1
  set   xattr -s user.k1 V     against  setfattr -n user.k1 -v V

It prints the median wall time of each, the ratio ours/theirs, and the peak resident memory of
each (the largest of its processes, from /usr/bin/time -f %M where that exists).
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KEYS = ["user.k1", "user.k2", "user.k3", "user.k4"]
SET_VALUE = "benchmark-value-of-32-bytes-long"


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=10000, help="number of files (10000)")
    parser.add_argument("--runs", type=int, default=7, help="timed rounds per pair (7)")
    parser.add_argument("--build-dir", help="release build folder to use instead of the preset's")
    parser.add_argument("--no-build", action="store_true", help="use the programs as built")
    parser.add_argument("--dir", default=os.environ.get("TMPDIR", "/var/tmp"),
                        help="folder on the local file system for the files (TMPDIR or /var/tmp)")
    return parser.parse_args()


def run_checked(command, **options):
    print("+ " + " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, **options)


def build(arguments):
    """Builds xattr in release mode; returns the folder that holds the programs."""
    if arguments.build_dir:
        build_dir = os.path.abspath(arguments.build_dir)
        if not arguments.no_build:
            run_checked(["cmake", "-S", ROOT, "-B", build_dir, "-G", "Ninja",
                         "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                         "-DXA_BUILD_BENCHMARKS=OFF"], stdout=subprocess.DEVNULL)
            run_checked(["cmake", "--build", build_dir, "--target", "xattr"],
                        stdout=subprocess.DEVNULL)
    else:
        build_dir = os.path.join(ROOT, "build", "release")
        if not arguments.no_build:
            run_checked(["cmake", "--preset", "release"], cwd=ROOT, stdout=subprocess.DEVNULL)
            run_checked(["cmake", "--build", "--preset", "release", "--target", "xattr"],
                        cwd=ROOT, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bin")


def make_files(folder, count):
    """Makes count files with the four attributes; returns their names (relative to folder)."""
    rng = random.Random(6)
    alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_"
    names = []
    for index in range(count):
        name = "file-%05d.txt" % index
        path = os.path.join(folder, name)
        with open(path, "w") as handle:
            handle.write("x")
        for key in KEYS:
            value = "".join(rng.choice(alphabet) for _ in range(rng.randint(16, 64)))
            os.setxattr(path, key, value.encode())
        names.append(name)
    return names


def chunks(names, fixed):
    """Splits names into lists that, with the fixed arguments, fit the argument limit."""
    environment = sum(len(k) + len(v) + 2 + 8 for k, v in os.environ.items())
    budget = (os.sysconf("SC_ARG_MAX") - environment) // 2
    budget -= sum(len(a) + 1 + 8 for a in fixed)
    groups, current, size = [], [], 0
    for name in names:
        cost = len(name) + 1 + 8
        if current and size + cost > budget:
            groups.append(current)
            current, size = [], 0
        current.append(name)
        size += cost
    if current:
        groups.append(current)
    return groups


def run_chunks(command, groups, folder):
    """Runs command once per chunk, one after another; returns (wall seconds, peak KiB, stderr)."""
    start = time.perf_counter()
    peak, errors = 0, b""
    for group in groups:
        process = subprocess.Popen(command + group, cwd=folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        errors += process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            sys.exit("%s exited with %d: %s" % (command[0], process.returncode, errors.decode()))
        peak = max(peak, usage.ru_maxrss)
    return time.perf_counter() - start, peak, errors


def peak_memory(command, groups, folder, fallback):
    """The largest resident size in KiB of command's processes, measured by /usr/bin/time."""
    timer = "/usr/bin/time"
    if not os.access(timer, os.X_OK):
        return fallback
    peak = 0
    with tempfile.NamedTemporaryFile(mode="r") as report:
        for group in groups:
            subprocess.run([timer, "-f", "%M", "-o", report.name] + command + group, cwd=folder,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            report.seek(0)
            peak = max(peak, int(report.read().split()[-1]))
    return peak


def compare(label, ours, theirs, names, folder, runs):
    """Times the pair alternately and returns one row of figures."""
    commands = {"ours": ours, "theirs": theirs}
    groups = {side: chunks(names, command) for side, command in commands.items()}
    times = {"ours": [], "theirs": []}
    peaks = {"ours": 0, "theirs": 0}
    for side in ("ours", "theirs"):  # a warm-up run each, which also shows failures
        _, peaks[side], errors = run_chunks(commands[side], groups[side], folder)
        if errors:
            sys.exit("%s wrote to standard error: %s" % (commands[side][0], errors[:500]))
    for round_number in range(runs):
        order = ("ours", "theirs") if round_number % 2 == 0 else ("theirs", "ours")
        for side in order:
            seconds, _, _ = run_chunks(commands[side], groups[side], folder)
            times[side].append(seconds)
    for side in ("ours", "theirs"):
        peaks[side] = peak_memory(commands[side], groups[side], folder, peaks[side])
    ours_median = statistics.median(times["ours"])
    theirs_median = statistics.median(times["theirs"])
    shown = lambda command: " ".join([os.path.basename(command[0])] + command[1:3])
    return (label, shown(ours), shown(theirs), ours_median, theirs_median,
            ours_median / theirs_median, peaks["ours"], peaks["theirs"], len(groups["ours"]))


def print_table(rows, files, runs):
    print()
    print("%d files, 4 user. attributes of 16-64 bytes each; median of %d alternating runs"
          % (files, runs))
    header = ("operation", "xattr", "peer", "xattr s", "peer s", "ratio", "xattr KiB",
              "peer KiB")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for label, ours, theirs, ours_s, theirs_s, ratio, ours_kib, theirs_kib, _ in rows:
        print("| %s | `%s` | `%s` | %.3f | %.3f | %.2f | %d | %d |"
              % (label, ours, theirs, ours_s, theirs_s, ratio, ours_kib, theirs_kib))


def main():
    arguments = parse_arguments()
    for tool in ("getfattr", "setfattr"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing: install Debian's attr package" % tool)
    bin_dir = build(arguments)
    xattr = os.path.join(bin_dir, "xattr")
    if not os.access(xattr, os.X_OK):
        sys.exit("no xattr program in %s" % bin_dir)

    folder = tempfile.mkdtemp(prefix="xattr-bench-", dir=arguments.dir)
    try:
        try:
            names = make_files(folder, arguments.files)
        except OSError as error:
            sys.exit("cannot make files with user. attributes in %s: %s" % (folder, error))
        rows = [
            compare("list", [xattr, "-l"], ["getfattr", "-d"], names, folder, arguments.runs),
            compare("get", [xattr, "-g", "user.k1"], ["getfattr", "-n", "user.k1"], names,
                    folder, arguments.runs),
            compare("set", [xattr, "-s", "user.k1", SET_VALUE],
                    ["setfattr", "-n", "user.k1", "-v", SET_VALUE], names, folder,
                    arguments.runs),
        ]
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print_table(rows, arguments.files, arguments.runs)


if __name__ == "__main__":
    main()
