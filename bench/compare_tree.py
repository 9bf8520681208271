#!/usr/bin/env python3
"""Times xattr's tree options against getfattr/setfattr on one generated tree, as whole processes.

The tree has --files files, --per-folder to a folder, each with four user. attributes of 16-64
bytes. Each row runs the two commands of a pair in turn, A B A B ..., and gives the medians of
their wall times, the median of the ratios paired within a round, and the peak resident memory
of each (the child's own, from wait4):

  walk-list   xattr -r -l TREE            getfattr -R -d -m - TREE
  walk-set    xattr -r -s k v TREE        find TREE -exec setfattr -n user.k -v v {} +
  dump        xattr --dump -r TREE        getfattr -R -d -m - -e base64 TREE
  restore     xattr --restore DUMP        setfattr --restore DUMP
  restore-root  xattr --restore DUMP --root /   setfattr --restore DUMP

The walking rows run once for each way the walk may reach its entries (--ways): through the
attribute calls on (folder, name) ("entry", where the kernel has them) and through O_PATH
descriptors and /proc ("proc"), chosen with XA_ENTRY_WAY; each way has its own goals.

A row whose xattr command prints the usage text (an option this build lacks) says so. With
--calls the system calls per file of each command are counted with strace -c -f on a small tree.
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
ALPHABET = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_"


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=100000, help="files in the tree (100000)")
    parser.add_argument("--per-folder", type=int, default=100, help="files a folder (100)")
    parser.add_argument("--runs", type=int, default=5, help="timed rounds per row (5)")
    parser.add_argument("--dir", action="append",
                        help="folder to make the tree in; may be given twice, e.g. an ext4 "
                             "folder and a tmpfs one (default: /var/tmp and /dev/shm)")
    parser.add_argument("--xattr", default=os.path.join(ROOT, "build", "release", "bin", "xattr"),
                        help="the xattr program to time (the release preset's)")
    parser.add_argument("--rows", default="walk-list,walk-set,dump,restore,restore-root",
                        help="the rows to run, comma-separated")
    parser.add_argument("--ways", default="entry,proc",
                        help="the ways of reaching entries to time the walking rows in "
                        "(entry,proc)")
    parser.add_argument("--calls", action="store_true",
                        help="also count the system calls per file with strace (small tree)")
    parser.add_argument("--memory-only", type=int, default=0,
                        help="only the peak memory of the list and dump rows, on a tree of this "
                             "many files (e.g. 1000000)")
    return parser.parse_args()


def make_tree(top, files, per_folder):
    """Makes top with files files, per_folder a folder, four user. attributes each."""
    generator = random.Random(7)
    os.makedirs(top)
    folders = max(1, (files + per_folder - 1) // per_folder)
    made = 0
    for folder_index in range(folders):
        folder = os.path.join(top, "d%05d" % folder_index)
        os.mkdir(folder)
        for _ in range(min(per_folder, files - made)):
            path = os.path.join(folder, "f%07d" % made)
            os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
            for key in range(1, 5):
                value = bytes(generator.choice(ALPHABET)
                              for _ in range(generator.randint(16, 64)))
                os.setxattr(path, "user.k%d" % key, value)
            made += 1


# The goal of each walking row (xattr's time over the peer's) in each way of reaching entries.
GOALS = {
    "entry": {"walk-list": 0.5, "walk-set": 0.9, "dump": 0.5},
    "proc": {"walk-list": 0.8, "walk-set": 1.5, "dump": 0.8},
}


def run_once(command, env=None):
    """Runs command; returns (seconds, peak KiB of the program itself, first output bytes)."""
    with tempfile.NamedTemporaryFile(prefix="xattr-tree-bench-time.") as peak, \
            tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command,
                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                       check=False, env=env)
        seconds = time.perf_counter() - start
        out.seek(0)
        head = out.read(4096)
        return seconds, int(open(peak.name).read().split()[-1]), head


def pair(name, ours, peer, runs, goal, env=None):
    """Times ours (in env) against peer, alternating; prints one table row."""
    if b"usage: xattr" in run_once(ours, env)[2]:
        print("| %s | `%s` | not available in this build |" % (name, " ".join(ours[:3])))
        return
    run_once(peer)
    times_a, times_b, ratios, peak_a, peak_b = [], [], [], 0, 0
    for _ in range(runs):
        a = run_once(ours, env)
        b = run_once(peer)
        times_a.append(a[0])
        times_b.append(b[0])
        ratios.append(a[0] / b[0])
        peak_a = max(peak_a, a[1])
        peak_b = max(peak_b, b[1])
    ratio = statistics.median(ratios)
    print("| %s | %.3f | %.3f | %.2f | %.2f | %s | %s | %s |" % (
        name, statistics.median(times_a), statistics.median(times_b), ratio, goal,
        "met" if ratio <= goal else "missed", f"{peak_a:,}", f"{peak_b:,}"), flush=True)


def rows_for(xattr, tree, dump):
    setfattr_find = ["find", tree, "-exec", "setfattr", "-n", "user.k", "-v", "v", "{}", "+"]
    return {
        "walk-list": ([xattr, "-r", "-l", tree], ["getfattr", "-R", "-d", "-m", "-", tree], 0.8),
        "walk-set": ([xattr, "-r", "-s", "k", "v", tree], setfattr_find, 1.0),
        "dump": ([xattr, "--dump", "-r", tree],
                 ["getfattr", "-R", "-d", "-m", "-", "-e", "base64", tree], 0.8),
        "restore": ([xattr, "--restore", dump], ["setfattr", "--restore", dump], 0.95),
        "restore-root": ([xattr, "--restore", dump, "--root", "/"],
                         ["setfattr", "--restore", dump], 0.95),
        # The JSON Lines of the same dump against the dump itself: what the writer costs.
        "json-dump": ([xattr, "-r", "--json", "--dump", tree], [xattr, "--dump", "-r", tree], 1.1),
    }


def count_calls(xattr, base):
    """Counts the system calls per file of each command on a small tree."""
    if shutil.which("strace") is None:
        print("strace is not installed: no call counts")
        return
    files = 200
    tree = os.path.join(base, "calls")
    make_tree(tree, files, 100)
    dump = os.path.join(base, "calls.dump")
    with open(dump, "wb") as out:
        subprocess.run(["getfattr", "-R", "-d", "-m", "-", "-e", "base64", "--absolute-names",
                        tree], stdout=out, stderr=subprocess.DEVNULL, check=False)
    print()
    print("| command | system calls per file (strace -c -f, %d files) |" % files)
    print("|---|---|")
    for name, (ours, peer, _) in rows_for(xattr, tree, dump).items():
        for command in (ours, peer):
            report = subprocess.run(["strace", "-c", "-f", "-o", "/dev/stdout", "--"] + command,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True, check=False).stdout
            calls = []
            for line in report.splitlines():
                fields = line.split()
                if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                    count = int(fields[3])
                    if count >= files // 2:
                        calls.append("%.1f %s" % (count / files, fields[-1]))
            shown = " ".join("xattr" if c == xattr else "TREE" if c == tree else
                             "DUMP" if c == dump else c for c in command)
            print("| `%s` | %s |" % (shown, ", ".join(calls)))


def main():
    arguments = parse_arguments()
    folders = arguments.dir or ["/var/tmp", "/dev/shm"]
    for folder in folders:
        base = tempfile.mkdtemp(prefix="xattr-tree-bench.", dir=folder)
        try:
            files = arguments.memory_only or arguments.files
            tree = os.path.join(base, "tree")
            print("\n%s: making %d files ..." % (folder, files), file=sys.stderr, flush=True)
            try:
                make_tree(tree, files, arguments.per_folder)
            except OSError as error:
                print("%s: cannot make the tree here (%s)" % (folder, error))
                continue
            dump = os.path.join(base, "tree.dump")
            with open(dump, "wb") as out:
                # Absolute paths, so that both restores reach the tree from any folder.
                subprocess.run(["getfattr", "-R", "-d", "-m", "-", "-e", "base64",
                                "--absolute-names", tree],
                               stdout=out, stderr=subprocess.DEVNULL, check=False)
            rows = rows_for(arguments.xattr, tree, dump)
            print("\n%s, %d files, %d a folder, 4 attributes of 16-64 bytes\n" % (
                folder, files, arguments.per_folder))
            if arguments.memory_only:
                print("| command | peak KiB |")
                print("|---|---|")
                for name in ("walk-list", "dump"):
                    for command in rows[name][:2]:
                        print("| `%s` | %s |" % (" ".join(command[:6]),
                                                 f"{run_once(command)[1]:,}"), flush=True)
                continue
            print("| row | xattr s | peer s | ratio | goal | | peak KiB xattr | peak KiB peer |")
            print("|---|---|---|---|---|---|---|---|")
            for name in arguments.rows.split(","):
                ours, peer, goal = rows[name]
                if name not in GOALS["entry"]:
                    pair(name, ours, peer, arguments.runs, goal)
                    continue
                for way in arguments.ways.split(","):
                    env = dict(os.environ, XA_ENTRY_WAY=way)
                    pair("%s (%s)" % (name, way), ours, peer, arguments.runs, GOALS[way][name],
                         env)
            if arguments.calls:
                count_calls(arguments.xattr, base)
        finally:
            shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
