#!/usr/bin/python3
"""aiotest-sim on a pseudo-terminal left at its default 38400 baud whose far
end drains only 960 bytes a second (a terminal server or a serial console
behind SSH: the line's speed says nothing of it), read like a 16-byte UART:
16 bytes every 1/60 s. Item 2 runs for --seconds, then its stop key; the
figure is the time until the menu shows on the far end's screen. The bench is sim/benches/living-inputs.toml, so
item 2's readings change all the time. With the
terminal answering position requests (as terminals do) the program sends a
frame only once the one before it has been shown; --silent makes a terminal
that never answers (the program then draws as it did before it asked).
A benchmark: it prints figures and fails only when the program does not
react.

Usage: /usr/bin/python3 benchmarks/unknown_speed_line.py BUILD_DIR [--seconds 60] [--silent]
"""

import argparse
import os
import select
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pty_terminal import PtyTerminal  # noqa: E402

CHUNK = 16
BYTES_PER_S = 960


def drain(t, seconds, until=None):
    """Reads at the far end's pace for `seconds`, or until until(t) holds."""
    end = time.monotonic() + seconds
    next_read = time.monotonic()
    while time.monotonic() < end:
        if until is not None and until(t):
            return True
        now = time.monotonic()
        if now < next_read:
            time.sleep(next_read - now)
            continue
        next_read += CHUNK / BYTES_PER_S
        ready, _, _ = select.select([t.master], [], [], 0)
        if ready:
            data = os.read(t.master, CHUNK)
            t.output += data
            t.stream.feed(data)
            t._answer()
    return until is None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    # Living inputs: item 2's readings change all the time, every frame new.
    bench = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "benches",
                         "living-inputs.toml")
    t = PtyTerminal([os.path.join(args.build, "aiotest", "aiotest-sim")],
                    answers=not args.silent, env={"VELTRIX_SIM_BENCH": bench})
    try:
        drain(t, 10, lambda t: t.cursor() == (71, 5))
        os.write(t.master, b"0u")
        drain(t, 10, lambda t: t.cursor() == (26, 5))
        os.write(t.master, b"2")
        drain(t, args.seconds)
        sent = time.monotonic()
        os.write(t.master, b"x")
        shown = drain(t, 600, lambda t: t.row(16) == "" and t.cursor() == (26, 5)
                      and "Vyber funkci" in t.row(5))
        took = time.monotonic() - sent
        if not shown:
            raise SystemExit("the menu never came back")
        print(f"{'silent' if args.silent else 'answering'} terminal, item 2 for "
              f"{args.seconds:.0f} s at {BYTES_PER_S} bytes/s: stop key to menu {took:.2f} s, "
              f"{len(t.output)} bytes shown in all")
    finally:
        t.close()


if __name__ == "__main__":
    main()
