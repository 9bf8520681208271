#!/usr/bin/env python3
"""Times xattr against its floor and the floor against getfattr/setfattr, as whole processes.

The floor (bench/xattr_floor.c) makes the same system calls per file as xattr and writes the same
bytes, keeping nothing else, so xattr/floor is the cost of xattr's own work and floor/peer the
cost of the calls xattr's design makes. For each value size it makes files with four user.
attributes and runs, over all files (in chunks that fit the argument limit):

  list  xattr -l             floor -l             getfattr -d
  get   xattr -g user.k1     floor -g user.k1     getfattr -n user.k1
  set   xattr -s user.k1 V   floor -s user.k1 V   setfattr -n user.k1 -v V

The three commands of a row take turns, in a rotating order, in every round; a row shows the
median wall times and the medians of the ratios paired within a round, and the peak resident
memory of each program, from /usr/bin/time -f %M (the program's own, not this interpreter's).
Values of 16-64 bytes live in --dir, 1 and 4 KiB ones too unless it refuses them (ext4 does),
then in --large-dir (tmpfs), as 60 KiB ones always do.
--linear times xattr -l and floor -l over growing numbers of files with 60 KiB values.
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
ALPHABET = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_"
LARGE = 60 * 1024
SIZE_ROW = "| %s | %s | %s | %s | %.3f | %.3f | %.3f | %.2f | %.2f | %s | %s | %s |"


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=10000,
                        help="files for values up to 4 KiB; 0 leaves that table out (10000)")
    parser.add_argument("--large-files", type=int, default=1000,
                        help="files for the 60 KiB values, at most --files (1000)")
    parser.add_argument("--runs", type=int, default=7, help="timed rounds per row (7)")
    parser.add_argument("--build-dir", help="release build folder to use instead of the preset's")
    parser.add_argument("--no-build", action="store_true", help="use the programs as built")
    parser.add_argument("--dir", default=os.environ.get("TMPDIR", "/var/tmp"),
                        help="folder on the local file system for the files (TMPDIR or /var/tmp)")
    parser.add_argument("--large-dir", default="/dev/shm",
                        help="tmpfs folder for values that --dir refuses (/dev/shm)")
    parser.add_argument("--linear", default="",
                        help="file counts for the linearity table, e.g. 1000,3000,10000,30000")
    parser.add_argument("--linear-attributes", type=int, default=4, choices=range(1, 5),
                        help="60 KiB attributes per file in the linearity table (4)")
    return parser.parse_args()


def run_checked(command, **options):
    print("+ " + " ".join(command), file=sys.stderr, flush=True)
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, **options)


def build(arguments):
    """Builds xattr (and the floor, with the preset) in release mode; returns the bin folder."""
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
            run_checked(["cmake", "--build", "--preset", "release", "--target", "xattr",
                         "xattr_floor"], cwd=ROOT, stdout=subprocess.DEVNULL)
    return os.path.join(build_dir, "bin")


def find_floor(bin_dir, scratch):
    """The built floor, or one compiled here as the release build would (a build without the
    benchmarks has none)."""
    floor = os.path.join(bin_dir, "xattr_floor")
    if os.access(floor, os.X_OK):
        return floor
    floor = os.path.join(scratch, "xattr_floor")
    run_checked(["cc", "-std=c11", "-O3", "-DNDEBUG", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                 "-o", floor, os.path.join(ROOT, "bench", "xattr_floor.c")])
    return floor


def value_pool(low, high, rng):
    """A few dozen texts of low to high bytes to draw the values from."""
    table = bytes(ALPHABET[byte % len(ALPHABET)] for byte in range(256))
    return [rng.randbytes(rng.randint(low, high)).translate(table) for _ in range(64)]


def make_files(folder, count, low, high, keys=KEYS):
    """Makes count files with the attributes in folder; returns their names."""
    rng = random.Random(6)
    pool = value_pool(low, high, rng)
    names = []
    for index in range(count):
        name = "file-%05d.txt" % index
        path = os.path.join(folder, name)
        with open(path, "w") as handle:
            handle.write("x")
        for key in keys:
            os.setxattr(path, key, rng.choice(pool))
        names.append(name)
    return names


def make_folder(parents, count, low, high, keys=KEYS):
    """A fresh folder under the first of parents that holds the files; (folder, names)."""
    reasons = []
    for parent in parents:
        if not os.path.isdir(parent):
            reasons.append("%s: no such folder" % parent)
            continue
        # tmpfs counts attribute bytes against its inodes (one per KiB): leave most of them
        # to the machine's other users rather than find the end by running into it.
        if file_system(parent) == "tmpfs" and \
                count * len(keys) * high > os.statvfs(parent).f_ffree * 1024 // 2:
            reasons.append("%s: too few free inodes for the values" % parent)
            continue
        folder = tempfile.mkdtemp(prefix="xattr-bench-", dir=parent)
        try:
            return folder, make_files(folder, count, low, high, keys)
        except OSError as error:
            shutil.rmtree(folder, ignore_errors=True)
            reasons.append("%s: %s" % (parent, error.strerror))
    return None, "; ".join(reasons)


def file_system(folder):
    """The type of the file system that holds folder, from /proc/mounts."""
    best, kind = "", "?"
    with open("/proc/mounts") as mounts:
        for line in mounts:
            fields = line.split()
            point = fields[1]
            if (folder == point or folder.startswith(point.rstrip("/") + "/")) and \
                    len(point) >= len(best):
                best, kind = point, fields[2]
    return kind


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
    """Runs command once per chunk, one after another; returns the wall seconds."""
    start = time.perf_counter()
    for group in groups:
        result = subprocess.run(command + group, cwd=folder, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if result.returncode != 0 or result.stderr:
            sys.exit("%s exited with %d: %s"
                     % (command[0], result.returncode, result.stderr[:500].decode()))
    return time.perf_counter() - start


def peak_memory(command, groups, folder):
    """The largest resident size in KiB of command's runs, measured by /usr/bin/time; None
    where that is missing."""
    timer = "/usr/bin/time"
    if not os.access(timer, os.X_OK):
        return None
    peak = 0
    with tempfile.NamedTemporaryFile(mode="r") as report:
        for group in groups:
            subprocess.run([timer, "-f", "%M", "-o", report.name] + command + group, cwd=folder,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
            report.seek(0)
            peak = max(peak, int(report.read().split()[-1]))
    return peak


def measure(commands, names, folder, runs):
    """Times the commands in turn, rotating their order every round; returns the times of each
    round and the peaks, by side."""
    groups = {side: chunks(names, command) for side, command in commands.items()}
    sides = list(commands)
    for side in sides:  # a warm-up run each, which also shows failures
        run_chunks(commands[side], groups[side], folder)
    times = {side: [] for side in sides}
    for round_number in range(runs):
        shift = round_number % len(sides)
        for side in sides[shift:] + sides[:shift]:
            times[side].append(run_chunks(commands[side], groups[side], folder))
    peaks = {side: peak_memory(commands[side], groups[side], folder) for side in sides}
    return times, peaks


def paired_ratio(times, top, bottom):
    return statistics.median(a / b for a, b in zip(times[top], times[bottom]))


def operations(xattr, floor, set_value):
    """The three commands of each operation, by side."""
    return [
        ("list", {"xattr": [xattr, "-l"], "floor": [floor, "-l"], "peer": ["getfattr", "-d"]}),
        ("get", {"xattr": [xattr, "-g", "user.k1"], "floor": [floor, "-g", "user.k1"],
                 "peer": ["getfattr", "-n", "user.k1"]}),
        ("set", {"xattr": [xattr, "-s", "user.k1", set_value],
                 "floor": [floor, "-s", "user.k1", set_value],
                 "peer": ["setfattr", "-n", "user.k1", "-v", set_value]}),
    ]


def kib(value):
    return "-" if value is None else "{:,}".format(value)


def size_table(arguments, xattr, floor):
    cases = [("16-64 B", 16, 64, arguments.files, [arguments.dir]),
             ("1 KiB", 1024, 1024, arguments.files, [arguments.dir, arguments.large_dir]),
             ("4 KiB", 4096, 4096, arguments.files, [arguments.dir, arguments.large_dir]),
             ("60 KiB", LARGE, LARGE, min(arguments.files, arguments.large_files),
              [arguments.large_dir])]
    rows, notes = [], []
    for label, low, high, count, parents in cases:
        folder, names = make_folder(parents, count, low, high)
        if folder is None:
            notes.append("%s values skipped: %s" % (label, names))
            continue
        try:
            set_value = "benchmark-value-of-32-bytes-long" if high <= 64 else "v" * high
            for operation, commands in operations(xattr, floor, set_value):
                times, peaks = measure(commands, names, folder, arguments.runs)
                rows.append(SIZE_ROW % (
                    label, file_system(folder), "{:,}".format(count), operation,
                    statistics.median(times["xattr"]), statistics.median(times["floor"]),
                    statistics.median(times["peer"]), paired_ratio(times, "xattr", "floor"),
                    paired_ratio(times, "floor", "peer"), kib(peaks["xattr"]),
                    kib(peaks["floor"]), kib(peaks["peer"])))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    print()
    print("4 user. attributes per file; median of %d rounds, alternating; peak resident KiB"
          % arguments.runs)
    header = ("values", "fs", "files", "op", "xattr s", "floor s", "peer s", "xattr/floor",
              "floor/peer", "xattr KiB", "floor KiB", "peer KiB")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    print("\n".join(rows))
    for note in notes:
        print(note)


def available_memory():
    """MemAvailable in bytes, or None where /proc/meminfo does not say."""
    with open("/proc/meminfo") as info:
        for line in info:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return None


def linear_table(arguments, xattr, floor):
    counts = [int(count) for count in arguments.linear.split(",") if count]
    keys = KEYS[:arguments.linear_attributes]
    rows = []
    for count in counts:
        # The files take their bytes in tmpfs, and a program that keeps every value (twice,
        # as bytes and as text) would need that again: never run the machine out of memory.
        needed = 3 * count * len(keys) * LARGE
        if available_memory() is not None and needed > available_memory():
            rows.append("| {:,} | skipped: needs about {:,} MiB |||||||".format(
                count, needed >> 20))
            continue
        folder, names = make_folder([arguments.large_dir], count, LARGE, LARGE, keys)
        if folder is None:
            rows.append("| {:,} | skipped: {} |||||||".format(count, names))
            continue
        try:
            commands = {"xattr": [xattr, "-l"], "floor": [floor, "-l"]}
            times, peaks = measure(commands, names, folder, arguments.runs)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        xattr_s, floor_s = statistics.median(times["xattr"]), statistics.median(times["floor"])
        rows.append("| {:,} | {:.3f} | {:.3f} | {:.2f} | {:.1f} | {:.1f} | {} | {} |".format(
            count, xattr_s, floor_s, paired_ratio(times, "xattr", "floor"),
            1e6 * xattr_s / count, 1e6 * floor_s / count, kib(peaks["xattr"]),
            kib(peaks["floor"])))
    print()
    print("list, %d attributes of 60 KiB per file (tmpfs); median of %d rounds, alternating"
          % (len(keys), arguments.runs))
    header = ("files", "xattr s", "floor s", "xattr/floor", "xattr us/file", "floor us/file",
              "xattr KiB", "floor KiB")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    print("\n".join(rows))


def main():
    arguments = parse_arguments()
    for tool in ("getfattr", "setfattr"):
        if shutil.which(tool) is None:
            sys.exit("%s is missing: install Debian's attr package" % tool)
    bin_dir = build(arguments)
    xattr = os.path.join(bin_dir, "xattr")
    if not os.access(xattr, os.X_OK):
        sys.exit("no xattr program in %s" % bin_dir)
    scratch = tempfile.mkdtemp(prefix="xattr-bench-floor-")
    try:
        floor = find_floor(bin_dir, scratch)
        if arguments.files > 0:
            size_table(arguments, xattr, floor)
        if arguments.linear:
            linear_table(arguments, xattr, floor)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
