"""Times the start of aiorecords against sqlite3's on one SQLite store: a
card's history (aiorecords history SERIAL) and the same card's rows read by
the sqlite3 shell, each as a whole process (start, open, query, print, end;
output thrown away), alternating, RUNS times each; prints the medians.

Usage: records_start.py AIORECORDS STORE SERIAL [RUNS]
(STORE: an SQLite store with checks of SERIAL, e.g. made by
aiocheck-sim --records STORE.)
"""

import os
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env=dict(os.environ, TZ="UTC"))
    elapsed = (time.perf_counter() - start) * 1000
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)}: status {result.returncode}: {result.stderr.decode()}")
    return elapsed


def main(argv):
    aiorecords, store, serial = argv[1:4]
    runs = int(argv[4]) if len(argv) > 4 else 200
    # The serial goes into the shell's SQL text: letters and digits only.
    if not serial.isalnum() or not serial.isascii():
        sys.exit(f"{serial!r}: a serial of letters and digits only")
    history = [aiorecords, "--records", store, "history", serial]
    # The sqlite3 shell reading the same card's checks, oldest first.
    shell = ["sqlite3", "-readonly", store,
             f"SELECT * FROM checks WHERE serial = '{serial}' ORDER BY started"]
    times = {"aiorecords history": [], "sqlite3": []}
    for _ in range(runs):
        times["aiorecords history"].append(timed(history))
        times["sqlite3"].append(timed(shell))
    for name, values in times.items():
        values.sort()
        print(f"{name}: median {statistics.median(values):.2f} ms, "
              f"90th percentile {values[len(values) * 9 // 10]:.2f} ms, min {values[0]:.2f} ms")
    ratio = statistics.median(times["aiorecords history"]) / statistics.median(times["sqlite3"])
    print(f"ratio of the medians: {ratio:.2f}")


if __name__ == "__main__":
    main(sys.argv)
