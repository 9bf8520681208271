#!/usr/bin/env python3
"""Times idbits in live mode against lsblk -dno SERIAL <root disk>, as whole processes.

Both ask the system for the serial of the disk that holds /: idbits from /sys (its live report
of every disk, parsed and searched), lsblk from its own libraries (which print an empty serial
where there is no udev database). The two take turns, A B A B ..., after a warm-up run each;
the table shows the median wall and processor times of each, and the median of the ratios
idbits/lsblk paired within a turn, which holds while the machine's speed drifts. Processor
time is the child's user plus system time, from wait4.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=41, help="timed turns (41)")
    parser.add_argument("--idbits", default=os.path.join(ROOT, "build/release/bin/idbits"),
                        help="the program to time (the release preset's)")
    parser.add_argument("--disk", help="the disk to give lsblk (the one that holds /)")
    return parser.parse_args()


def root_disk():
    """/dev/<disk> of the device that holds /: its disk when it is a partition."""
    device = os.stat("/").st_dev
    folder = os.path.realpath("/sys/dev/block/%d:%d" % (os.major(device), os.minor(device)))
    if os.path.exists(os.path.join(folder, "partition")):
        folder = os.path.dirname(folder)
    return "/dev/" + os.path.basename(folder)


def run_once(command):
    """Wall and processor seconds of one run, its output thrown away."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
        sys.exit("%s failed: status %d" % (" ".join(command), status))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    arguments = parse_arguments()
    disk = arguments.disk or root_disk()
    commands = {"idbits": [arguments.idbits], "lsblk": ["lsblk", "-dno", "SERIAL", disk]}
    times = {name: [] for name in commands}
    for command in commands.values():
        run_once(command)
    for _ in range(arguments.runs):
        for name, command in commands.items():
            times[name].append(run_once(command))
    print("| command | wall ms | cpu ms |")
    print("|---|---|---|")
    for name, command in commands.items():
        walls = [wall for wall, _ in times[name]]
        cpus = [cpu for _, cpu in times[name]]
        shown = "idbits" if name == "idbits" else " ".join(command)
        print("| `%s` | %.2f | %.2f |" % (shown, 1000 * statistics.median(walls),
                                          1000 * statistics.median(cpus)))
    for index, label in ((0, "wall"), (1, "cpu")):
        ratios = [a[index] / b[index] for a, b in zip(times["idbits"], times["lsblk"])
                  if b[index] > 0]
        if ratios:
            print("idbits/lsblk %s: median %.2f of %d pairs" % (label, statistics.median(ratios),
                                                                len(ratios)))


if __name__ == "__main__":
    main()
