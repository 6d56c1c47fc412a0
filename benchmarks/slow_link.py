#!/usr/bin/python3
"""aiotest-sim and aiosetup-sim over slow serial lines, emulated by a
pseudo-terminal whose speed is set with stty and whose other end is read as
a UART with a 16-byte transmit FIFO drains the driver's buffer onto such a
line (ten bits a byte; class Line): the time from items 4's and 2's stop
keys to the menu shown, from the menu key to the item's first frame, and the
bytes sent (item 4 a frame, aiosetup to its first full map), on
xterm-256color. "local" is the pseudo-terminal at its default speed, read as
fast as it comes. The far end answers cursor position requests once it has
shown what came before them, as a terminal does (on a line of known speed
the programs send none). A benchmark, not a test: it prints figures and
fails only when a program does not react at all.

Usage: /usr/bin/python3 benchmarks/slow_link.py BUILD_DIR [--rounds N] [--links local,115200,9600]
(Debian's python3 with python3-pyte; BUILD_DIR holds aiotest/aiotest-sim and
aiosetup/aiosetup-sim.)
"""

import argparse
import collections
import os
import random
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pty_terminal import PtyTerminal  # noqa: E402


class Line:
    """The far end of a line of `baud` (None: as fast as bytes come) behind a
    UART with a 16-byte transmit FIFO: the driver's buffer (here the
    pseudo-terminal's) is read only once the FIFO has run empty (its last
    byte moved on to the shift register), at most 16 bytes at a time; the
    bytes leave back to back, ten bit times each, and each reaches the screen
    when it has left the line."""

    FIFO_BYTES = 16

    def __init__(self, t, baud):
        self.t = t
        self.byte_s = 10 / baud if baud else None
        self.fifo = collections.deque()  # (when the byte has left, the byte)
        self.last_leaves = time.monotonic()  # when the last byte taken has left

    def _read(self, limit, wait):
        ready, _, _ = select.select([self.t.master], [], [], wait)
        if not ready:
            return b""
        try:
            return os.read(self.t.master, limit)
        except OSError:
            return b""

    def _show(self, data):
        self.t.output += data
        self.t.stream.feed(data)
        self.t._answer()  # a position request shown is answered

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            if now >= end:
                return
            if not self.byte_s:
                self._show(self._read(65536, min(end - now, 0.0005)))
                continue
            shown = bytearray()
            while self.fifo and self.fifo[0][0] <= now:
                shown.append(self.fifo.popleft()[1])
            if shown:
                self._show(bytes(shown))
            # The FIFO is empty once its last byte is shifting out.
            refill_at = self.last_leaves - self.byte_s
            if now >= refill_at:
                wait = min(end - now, 0.0005)
                if self.fifo:
                    wait = min(wait, max(0.0, self.fifo[0][0] - now))
                data = self._read(self.FIFO_BYTES, wait)
                start = max(self.last_leaves, time.monotonic())
                for i, byte in enumerate(data):
                    self.fifo.append((start + (i + 1) * self.byte_s, byte))
                if data:
                    self.last_leaves = self.fifo[-1][0]
            else:
                next_event = refill_at
                if self.fifo:
                    next_event = min(next_event, self.fifo[0][0])
                time.sleep(max(0.0, min(end, next_event) - now))

    def until(self, predicate, timeout, what):
        """The seconds until predicate(t) held."""
        start = time.monotonic()
        while not predicate(self.t):
            if time.monotonic() - start > timeout:
                raise AssertionError(f"no {what} within {timeout} s; screen:\n{self.t.dump()}")
            self.pump(0.001)
        return time.monotonic() - start


def menu_waits(t):
    return t.cursor() == (26, 5) and t.text(24, 5, 3) == " : " and t.row(7)[49:] == ""


def aiotest_rounds(build, baud, rounds, figures, name):
    t = PtyTerminal([os.path.join(build, "aiotest", "aiotest-sim")], speed=baud)
    line = Line(t, baud)
    try:
        line.until(lambda t: t.cursor() == (71, 5), 30, "address prompt")
        os.write(t.master, b"0u")
        line.until(menu_waits, 30, "menu")
        rng = random.Random(4)
        for _ in range(rounds):
            # Item 4's first frame: its label on row 7 (cleared when it
            # stops) and its row 18 line changed from the one the round
            # before left there.
            last_row_18 = t.text(1, 18, 80)
            sent = time.monotonic()
            os.write(t.master, b"4")
            line.until(lambda t: (t.text(50, 7, 19) == "Zapis + cteni I/O.." and
                                  t.text(1, 18, 80) != last_row_18), 30, "item 4")
            figures[f"{name}: menu key 4 to item 4's first frame"].append(time.monotonic() - sent)
            line.pump(rng.uniform(0.3, 1.0))
            # Every frame shows another count on row 18 and ends with the
            # cursor behind the line (column 54): the changes seen there in
            # slices of 1 ms are the frames that arrived whole (a frame on
            # its way shows part of its count with the cursor elsewhere).
            bytes_before, frames, shown = len(t.output), 0, t.text(10, 18, 44)
            window_end = time.monotonic() + 1.0
            while time.monotonic() < window_end:
                line.pump(0.001)
                if t.cursor() == (54, 18) and t.text(10, 18, 44) != shown:
                    frames, shown = frames + 1, t.text(10, 18, 44)
            sent_bytes = len(t.output) - bytes_before
            figures[f"{name}: item 4 bytes a second"].append(sent_bytes)
            figures[f"{name}: item 4 frames a second"].append(frames)
            figures[f"{name}: item 4 bytes a frame"].append(sent_bytes / max(frames, 1))
            sent = time.monotonic()
            os.write(t.master, b"x")
            line.until(menu_waits, 60, "menu after the stop key")
            figures[f"{name}: item 4 stop key to the menu"].append(time.monotonic() - sent)
            line.pump(0.05)
            # Item 2: its sixteen readings, rows 1 to 16, then its stop key.
            sent = time.monotonic()
            os.write(t.master, b"2")
            line.until(lambda t: "Kan. 16" in t.row(16), 30, "item 2")
            figures[f"{name}: menu key 2 to item 2's first frame"].append(time.monotonic() - sent)
            line.pump(rng.uniform(0.3, 1.0))
            sent = time.monotonic()
            os.write(t.master, b"x")
            line.until(lambda t: t.row(16) == "" and menu_waits(t), 60, "menu after item 2")
            figures[f"{name}: item 2 stop key to the menu"].append(time.monotonic() - sent)
            line.pump(0.05)
    finally:
        t.close()


def aiosetup_scan(build, baud, figures, name):
    t = PtyTerminal([os.path.join(build, "aiosetup", "aiosetup-sim")], speed=baud)
    line = Line(t, baud)
    try:
        started = time.monotonic()
        line.until(lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4), 60, "the map")
        figures[f"{name}: aiosetup start to the full map"].append(time.monotonic() - started)
        figures[f"{name}: aiosetup bytes to the full map"].append(len(t.output))
    finally:
        t.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--links", default="local,115200,9600")
    args = parser.parse_args()
    figures = {}
    names = []
    for link in args.links.split(","):
        baud = None if link == "local" else int(link)
        name = "local" if baud is None else f"{baud} baud"
        before = set(figures)
        keys = [f"{name}: menu key 4 to item 4's first frame", f"{name}: item 4 frames a second",
                f"{name}: item 4 bytes a second", f"{name}: item 4 bytes a frame",
                f"{name}: item 4 stop key to the menu", f"{name}: menu key 2 to item 2's first frame",
                f"{name}: item 2 stop key to the menu", f"{name}: aiosetup start to the full map",
                f"{name}: aiosetup bytes to the full map"]
        for key in keys:
            figures.setdefault(key, [])
        aiotest_rounds(args.build_dir, baud, args.rounds, figures, name)
        aiosetup_scan(args.build_dir, baud, figures, name)
        names += [k for k in keys if figures[k] and k not in before]
    print(f"{'what':52} {'runs':>4} {'median':>10} {'worst':>10}")
    for key in names:
        values = figures[key]
        if "bytes" in key or "frames" in key:
            print(f"{key:52} {len(values):4} {statistics.median(values):10.1f} {max(values):10.1f}")
        else:
            print(f"{key:52} {len(values):4} {statistics.median(values) * 1000:8.1f}ms "
                  f"{max(values) * 1000:8.1f}ms")


if __name__ == "__main__":
    main()
