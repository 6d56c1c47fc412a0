"""Times aiorecords' queries on a store that records_fill filled: history
SERIAL and list --serial S for random cards, list --since/--until one
whole day for random days, each as a whole process (start, open, query,
print, end) with its output thrown away; then export --csv of everything
and of its first 1000 checks, with their peak memory (RSS), to show that
the export streams.

Usage: records_queries.py AIORECORDS TARGET [CARDS] [RUNS]
(CARDS: the number of cards records_fill made, default 100000.)
"""

import datetime
import os
import random
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env=dict(os.environ, TZ="UTC"))
    elapsed = (time.perf_counter() - start) * 1000
    if result.returncode not in (0, 1):
        sys.exit(f"{' '.join(command)}: status {result.returncode}: {result.stderr.decode()}")
    return elapsed


def peak(command):
    """Wall seconds and peak RSS in kB of a command, by GNU time's format."""
    result = subprocess.run(["/usr/bin/time", "-f", "%e %M", *command], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, env=dict(os.environ, TZ="UTC"))
    if result.returncode != 0:  # a failed export is no figure
        sys.exit(f"{' '.join(command)}: status {result.returncode}: {result.stderr}")
    seconds, kilobytes = result.stderr.split()[-2:]
    return float(seconds), int(kilobytes)


def report(name, times):
    times = sorted(times)
    print(f"{name}: median {statistics.median(times):.1f} ms, "
          f"90th percentile {times[len(times) * 9 // 10]:.1f} ms, max {times[-1]:.1f} ms "
          f"({len(times)} runs)")


def main():
    program, target = sys.argv[1], sys.argv[2]
    cards = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    base = [program, "--records", target]
    rng = random.Random(7)
    # The first run opens the store (and migrates an older one): not timed.
    print(f"first open: {timed(base + ['list', '--limit', '1']):.1f} ms")
    serials = [f"C{rng.randrange(cards):05d}" for _ in range(runs)]
    report("history SERIAL", [timed(base + ["history", s]) for s in serials])
    report("list --serial S", [timed(base + ["list", "--serial", s]) for s in serials])
    first = datetime.date(2016, 1, 1)
    days = [first + datetime.timedelta(days=rng.randrange(3650)) for _ in range(runs)]
    report("list --since DAY --until DAY",
           [timed(base + ["list", "--since", d.isoformat(), "--until", d.isoformat()])
            for d in days])
    for limit in ("1000", None):
        command = base + ["export", "--csv"] + (["--limit", limit] if limit else [])
        seconds, kilobytes = peak(command)
        print(f"export --csv{' --limit ' + limit if limit else ''}: {seconds:.1f} s, "
              f"peak RSS {kilobytes / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
