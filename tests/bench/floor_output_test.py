#!/usr/bin/env python3
"""The benchmark's floor writes what xattr writes, byte for byte, and sets what xattr sets.

Arguments: the xattr program, then the floor program. Exits 77 (skipped) where the file system
of the temporary folder refuses user. attributes.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77

# Text, NUL runs, byte lists, a value that does not decode (which ends the snapshot early) and
# an empty value (passed over), on files whose names need no quoting.
FILES = {
    "text": {"user.k1": b"hello", "user.longer-name": b"a\0\0b", "user.lead": b"\0x\0"},
    "bytes": {"user.k1": b"ab\xffc", "user.nul": b"\0\0", "user.c0": b"\xc0"},
    "unicode": {"user.k1": "h\u00e9 \u2713 \U0001d11e".encode(), "user.lone": b"a\x80b"},
    "truncated": {"user.k1": b"ok", "user.cut": b"abc\xe2", "user.after": b"after"},
    "empty": {"user.empty": b"", "user.k1": b"v" * 1000},
    "none": {},
}

COMMANDS = [["-l"], ["-g", "k1"], ["-g", "user.nul"], ["-g", "absent"],
            ["-s", "k1", "new value"], ["-s", "user.cut", ""]]


def make_files(folder):
    for name, attributes in FILES.items():
        path = os.path.join(folder, name)
        with open(path, "w") as handle:
            handle.write("x")
        for key, value in attributes.items():
            os.setxattr(path, key, value)


def attributes(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        result[name] = {key: os.getxattr(path, key) for key in sorted(os.listxattr(path))}
    return result


def run(program, arguments, folder):
    # Names that do not exist are echoed joined to the current folder.
    names = sorted(FILES) + ["missing", os.path.join(folder, "absent")]
    return subprocess.run([program] + arguments + names, cwd=folder, capture_output=True,
                          stdin=subprocess.DEVNULL, check=False)


def main():
    xattr, floor = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    root = tempfile.mkdtemp(prefix="floor-test-")
    failures = 0
    try:
        for command in COMMANDS:
            outcomes = []
            for program in (xattr, floor):
                # One folder name for both, so that the echoed paths are the same.
                work = os.path.join(root, "files")
                os.mkdir(work)
                try:
                    make_files(work)
                except OSError as error:
                    print("skipped: user. attributes refused in %s: %s" % (root, error))
                    return SKIPPED
                result = run(program, command, work)
                outcomes.append((result.returncode, result.stdout, result.stderr,
                                 attributes(work)))
                shutil.rmtree(work)
            if outcomes[0] != outcomes[1]:
                failures += 1
                print("FAIL: %s differs:\n  xattr: %r\n  floor: %r"
                      % (" ".join(command), outcomes[0], outcomes[1]))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
