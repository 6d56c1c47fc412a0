"""How long a whole check takes: aiocheck-sim on the built-in bench (1 us bus
cycles) against the shipped example expectations, with 1, 2 and 4
conversions a D/A code, and on the same bench with 1.2 codes of converter
noise (0.8 of the default noise limit, where the check takes 64 conversions a
code by itself), each run several times; the median and worst wall time of
a run (start to exit, CLOCK_MONOTONIC) and the conversion time the report
shows.

Usage: benchmarks/aiocheck_time.py BUILD_DIR [--runs N]
"""

import argparse
import os
import re
import statistics
import subprocess
import tempfile
import time

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
EXAMPLE = os.path.join(TOP, "aiocheck", "examples", "default-bench.toml")
BENCH = os.path.join(TOP, "sim", "benches", "default.toml")
NOISE = 1.2


def noisy_bench(folder):
    with open(BENCH) as file:
        text = file.read()
    path = os.path.join(folder, "noisy.toml")
    with open(path, "w") as file:
        file.write(text.replace("[[card]]\n", "[[card]]\nnoise_lsb = %r\n" % NOISE, 1))
    return path


def expectations(folder, conversions):
    with open(EXAMPLE) as file:
        text = file.read()
    path = os.path.join(folder, f"expect-{conversions}.toml")
    with open(path, "w") as file:
        file.write(text.replace("conversions_per_code = 1\n",
                                f"conversions_per_code = {conversions}\n"))
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    program = os.path.join(args.build, "aiocheck", "aiocheck-sim")
    with tempfile.TemporaryDirectory() as folder:
        print("| conversions a code | run median (s) | run worst (s) | conversion time shown (us) | verdict |")
        print("|---|---|---|---|---|")
        cases = [(str(c), expectations(folder, c), []) for c in (1, 2, 4)]
        cases.append((f"noise {NOISE} codes: 64", expectations(folder, 1),
                      ["--bench", noisy_bench(folder)]))
        for conversions, expect, bench in cases:
            times, shown, verdicts = [], [], set()
            for _ in range(args.runs):
                start = time.monotonic()
                result = subprocess.run([program, "--expect", expect] + bench, capture_output=True,
                                        text=True, stdin=subprocess.DEVNULL)
                times.append(time.monotonic() - start)
                shown.append(float(re.search(r"conversion time +\w+ +([\d.]+)(?: \+/- [\d.]+)? us",
                                             result.stdout).group(1)))
                # The verdict's own first line (a run left incomplete goes on below it).
                verdicts.add(next(line for line in result.stdout.splitlines()
                                  if line.startswith("verdict: ")).split(";")[0])
            print(f"| {conversions} | {statistics.median(times):.3f} | {max(times):.3f} | "
                  f"{statistics.median(shown):.1f} | {', '.join(sorted(verdicts))} |")


if __name__ == "__main__":
    main()
