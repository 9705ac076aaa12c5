#!/usr/bin/env python3
"""Runs one command several times and prints the medians of what it cost.

Usage: bench_run.py LABEL RUNS RESPONSE_BYTES -- COMMAND [ARGS...]

Each run is measured from the spawn to the reap of the child; CPU time
(user + system), minor page faults and peak RSS come from the child's
resource usage (wait4). The environment variable BENCH_CLEAN names a
directory removed before every run. The command's standard output is
discarded. Prints one line:

  LABEL: wall W ms (p90 P ms), cpu C ms, minor faults F, peak RSS R MiB (X x response)

W and the other figures are medians; P is the 90th percentile of the wall
times (nearest rank): the slow tail that a median hides. The response ratio
is left out when RESPONSE_BYTES is 0. Exits 1 when a run fails, printing its
status.
"""
import math
import os
import shutil
import statistics
import sys
import time


def run_once(command):
    clean = os.environ.get("BENCH_CLEAN")
    if clean:
        shutil.rmtree(clean, ignore_errors=True)
    start = time.monotonic()
    quiet = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)]
    pid = os.posix_spawnp(command[0], command, os.environ,
                          file_actions=quiet)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench: {' '.join(command)}: status {code}")
    return (wall, usage.ru_utime + usage.ru_stime, usage.ru_minflt,
            usage.ru_maxrss * 1024)


def p90(values):
    """The 90th percentile of values, by nearest rank."""
    ordered = sorted(values)
    return ordered[math.ceil(0.9 * len(ordered)) - 1]


def main():
    label, runs, response = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    command = sys.argv[sys.argv.index("--") + 1:]
    samples = [run_once(command) for _ in range(runs)]
    wall, cpu, faults, rss = (statistics.median(s) for s in zip(*samples))
    slow = p90([s[0] for s in samples])
    line = (f"{label}: wall {wall * 1e3:.1f} ms (p90 {slow * 1e3:.1f} ms), "
            f"cpu {cpu * 1e3:.1f} ms, "
            f"minor faults {faults:.0f}, peak RSS {rss / 2**20:.1f} MiB")
    if response:
        line += f" ({rss / response:.2f} x response)"
    print(line)


if __name__ == "__main__":
    main()
