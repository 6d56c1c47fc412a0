#!/usr/bin/python3
"""How fast a termination signal ends aiotest-sim and aiosetup-sim in each
of their loops, and whether the terminal is left as it was found: in an
80 x 25 pseudo-terminal, each loop is reached, the signal sent, and the time
until the process has ended is taken, with its status, the terminal's modes
(stty -g) and the cursor (column 1 of the last row). On the default bench
(1 us bus cycles) and on the slowest one a bench allows (1 s a cycle). A
benchmark, not a test: it prints a table and fails only when a run does not
start.

Usage: /usr/bin/python3 benchmarks/signal_end.py BUILD_DIR [--runs N]
(Debian's python3 with python3-pyte; BUILD_DIR holds aiotest/aiotest-sim and
aiosetup/aiosetup-sim.)
"""

import argparse
import os
import select
import signal
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import e2e_support as e2e  # noqa: E402

SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1,
           signal.SIGALRM, signal.SIGRTMIN + 3]
AT_MENU = ("0u", lambda t: t.cursor() == (26, 5))
# Each loop: the program, then the steps that reach it (keys, then what shows
# it is there, or None for a short wait).
LOOPS = {
    "aiotest address prompt": ("aiotest", [("", lambda t: t.cursor() == (71, 5))]),
    "aiotest menu": ("aiotest", [AT_MENU]),
    "aiotest channel prompt": ("aiotest", [AT_MENU, ("1", lambda t: t.cursor() == (58, 12))]),
    "aiotest item 1": ("aiotest", [AT_MENU, ("15\r", None)]),
    "aiotest item 2": ("aiotest", [AT_MENU, ("2", None)]),
    "aiotest item 3": ("aiotest", [AT_MENU, ("3", None)]),
    "aiotest item 4": ("aiotest", [AT_MENU, ("4", None)]),
    "aiotest item 7": ("aiotest", [AT_MENU, ("7", None)]),
    "aiosetup scan": ("aiosetup", [("", None)]),
    "aiosetup old-key prompt": ("aiosetup", [("", lambda t: t.cursor() == (70, 4))]),
    # The signal in the write cycle of an address change: the write ends first.
    "aiosetup address write": ("aiosetup", [
        ("", lambda t: t.cursor() == (70, 4)),
        ("0\r", lambda t: t.row(20).endswith("360H   15")),
        ("12\r", lambda t: t.text(69, 3, 4) == "330H")]),
}
# On the slow bus a prompt that follows a scan takes a quarter of an hour to
# come up: those loops are measured on the default bench only.
AFTER_A_SCAN = ("aiosetup old-key prompt", "aiosetup address write")
SLOW_BENCH = "[bus]\ncycle_ns = 1000000000\n\n[[card]]\naddress = 0x200\n"


def wait_for_end(t, deadline):
    """The moment the process has ended, seen within about 0.2 ms; its
    output is read meanwhile, so it never waits on a full terminal."""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([t.master], [], [], 0.0002)
        if ready:
            data = os.read(t.master, 65536)
            t.output += data
            t.stream.feed(data)
        if t.poll_exit() is not None:
            return time.monotonic()
    raise AssertionError("the program did not end")


def one_end(program, steps, signo, bench):
    env = {"VELTRIX_SIM_BENCH": bench} if bench else {}
    t = e2e.start(program, env=env)
    try:
        for keys, shown in steps:
            if keys:
                t.send(keys, pause=0)
            if shown:
                e2e.until(t, shown, timeout=15, what=keys)
        if steps[-1][1] is None:
            t.pump(0.3 if not bench else 1.2)  # well inside the loop
        sent = time.monotonic()
        os.kill(t.pid, signo)
        took = wait_for_end(t, sent + 60) - sent
        status = t.wait_exit()
        clean = t.stty() == t.initial_stty and t.cursor() == (1, 25)
        return took, status == 128 + signo, clean
    finally:
        t.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    programs = {"aiotest": os.path.join(args.build, "aiotest", "aiotest-sim"),
                "aiosetup": os.path.join(args.build, "aiosetup", "aiosetup-sim")}
    with tempfile.TemporaryDirectory() as folder:
        slow = os.path.join(folder, "slow.toml")
        with open(slow, "w") as f:
            f.write(SLOW_BENCH)
        print("| Loop | Bus cycle | Ends | Median ms | Max ms | Status 128+n | Terminal as found |")
        print("|---|---|---|---|---|---|---|")
        for name, (program, steps) in LOOPS.items():
            benches = [(None, "1 us", SIGNALS)]
            if name not in AFTER_A_SCAN:
                benches.append((slow, "1 s", SIGNALS[:1]))
            for bench, cycle, signals in benches:
                times, right, clean = [], 0, 0
                for _ in range(args.runs):
                    for signo in signals:
                        took, status_ok, terminal_ok = one_end(programs[program], steps, signo,
                                                               bench)
                        times.append(took * 1000)
                        right += status_ok
                        clean += terminal_ok
                print(f"| {name} | {cycle} | {len(times)} | {statistics.median(times):.1f} | "
                      f"{max(times):.1f} | {right} | {clean} |", flush=True)


if __name__ == "__main__":
    main()
