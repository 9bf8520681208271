#!/usr/bin/env python3
"""The benchmark's floor makes the system calls that xattr makes for each file, as many of each.

Arguments: the xattr program, then the floor program. Each command runs under strace -c on a
few files and on twice as many; the difference, divided by the files added, is what one file
costs, whatever the program does once at its start and end. Memory calls (brk, mmap, munmap,
mremap) and the writes of standard output are left out: they follow the allocator and the
output buffer, not the files. Exits 77 (skipped) where strace is missing or cannot trace here,
or where the temporary folder refuses user. attributes.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
FILES = 8
KEYS = ["user.k1", "user.k2", "user.k3", "user.k4"]
COMMANDS = [["-l"], ["-g", "user.k1"], ["-s", "user.k1", "a value of 24 bytes long"]]
NOT_PER_FILE = {"brk", "mmap", "munmap", "mremap", "write"}


def skip(reason):
    print("skipped: " + reason)
    sys.exit(SKIPPED)


def check_strace():
    if shutil.which("strace") is None:
        skip("strace is missing (Debian's strace package)")
    probe = subprocess.run(["strace", "-f", "-o", os.devnull, "true"], capture_output=True,
                           check=False)
    if probe.returncode != 0:
        skip("strace cannot trace here: " + probe.stderr.decode(errors="replace").strip())


def make_files(folder, count):
    names = []
    for index in range(count):
        name = os.path.join(folder, "file-%02d" % index)
        with open(name, "w") as handle:
            handle.write("x")
        for number, key in enumerate(KEYS):
            os.setxattr(name, key, b"value %d of file %d" % (number, index))
        names.append(name)
    return names


def call_counts(program, arguments, names, folder):
    """The number of each system call that program made, from strace -c."""
    summary = os.path.join(folder, "summary")
    subprocess.run(["strace", "-f", "-c", "-o", summary, program] + arguments + names,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    counts = {}
    with open(summary) as table:
        for line in table:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall; the total line is "total".
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
    return counts


def per_file(program, arguments, names, folder):
    """The calls that FILES more files add, divided by FILES, for the per-file ones."""
    few = call_counts(program, arguments, names[:FILES], folder)
    many = call_counts(program, arguments, names, folder)
    calls = {}
    for name in set(few) | set(many):
        added = many.get(name, 0) - few.get(name, 0)
        if added != 0 and name not in NOT_PER_FILE:
            calls[name] = added / FILES
    return calls


def main():
    xattr, floor = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    check_strace()
    root = tempfile.mkdtemp(prefix="floor-calls-test-")
    failures = 0
    try:
        try:
            names = make_files(root, 2 * FILES)
        except OSError as error:
            skip("user. attributes refused in %s: %s" % (root, error))
        for command in COMMANDS:
            counts = [per_file(program, command, names, root) for program in (xattr, floor)]
            label = " ".join(command)
            if counts[0] != counts[1]:
                failures += 1
                print("FAIL: %s: calls per file differ:\n  xattr: %s\n  floor: %s"
                      % (label, sorted(counts[0].items()), sorted(counts[1].items())))
            else:
                print("%s: %s" % (label, sorted(counts[0].items())))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
