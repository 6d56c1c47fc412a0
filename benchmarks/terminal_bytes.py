#!/usr/bin/python3
"""The bytes each screen transition of aiosetup-sim and aiotest-sim sends on
the common terminal types, against the bytes of the cells it changes (a
changed cell's character in UTF-8: what any writer must send at least,
without moves or colours). Transitions: aiosetup's first map (from a blank
terminal), Ctrl+L on the map, the menu key 2 to item 2's screen, item 2's stop
key to the menu, Ctrl+L on the menu. Each terminal type runs on a screen
that erases the way the type says (bce or its own colours). A benchmark: it
prints figures and fails only when a program does not react.

Usage: /usr/bin/python3 benchmarks/terminal_bytes.py BUILD_DIR
(BUILD_DIR holds aiotest/aiotest-sim and aiosetup/aiosetup-sim.)
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pty_terminal import PtyTerminal  # noqa: E402

TERMS = ["xterm-256color", "screen", "tmux-256color", "vt220", "linux"]


def has_bce(term):
    out = subprocess.run(["infocmp", "-1", term], capture_output=True, text=True).stdout
    return "\tbce," in out


def cells(t):
    return [[(c.data, c.fg, c.bg, c.bold, c.reverse) for c in (t.cell(x, y) for x in range(1, 81))]
            for y in range(1, 26)]


def changed_bytes(before, after):
    """The UTF-8 bytes of the cells that differ; every cell when before is None."""
    n = 0
    for y in range(25):
        for x in range(80):
            if before is None or before[y][x] != after[y][x]:
                n += len(after[y][x][0].encode())
    return n


def rest(t, quiet=0.15, timeout=5.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        size = len(t.output)
        t.pump(quiet)
        if len(t.output) == size:
            return
    raise SystemExit("the program never came to rest")


def measure(t, action, settle=rest, whole=False):
    before = None if whole else cells(t)
    start = len(t.output)
    action()
    settle(t)
    return len(t.output) - start, changed_bytes(before, cells(t))


def run(build, term):
    bce = has_bce(term)
    rows = []
    t = PtyTerminal([os.path.join(build, "aiosetup", "aiosetup-sim")], term=term, bce=bce)
    rows.append(("aiosetup first map",) + measure(t, lambda: None, whole=True))
    rows.append(("aiosetup Ctrl+L",) + measure(t, lambda: t.send(b"\x0c", 0), whole=True))
    t.send(b"16\r", 0)
    t.close()
    t = PtyTerminal([os.path.join(build, "aiotest", "aiotest-sim")], term=term, bce=bce)
    t.wait_for(lambda t: t.cursor() == (71, 5))
    t.send(b"0u", 0)
    rest(t)

    def first_frames(t):
        t.pump(0.3)  # item 2's screen and its first readings

    rows.append(("menu key 2 to item 2",) + measure(t, lambda: t.send(b"2", 0), settle=first_frames))
    rows.append(("item 2 stop key to menu",) + measure(t, lambda: t.send(b"x", 0)))
    rows.append(("menu Ctrl+L",) + measure(t, lambda: t.send(b"\x0c", 0), whole=True))
    t.close()
    return bce, rows


def main():
    build = sys.argv[1]
    print("| terminal | bce | transition | bytes sent | changed cells' bytes | ratio |")
    print("|---|---|---|---|---|---|")
    for term in TERMS:
        bce, rows = run(build, term)
        for what, sent, changed in rows:
            ratio = sent / changed if changed else float("inf")
            print(f"| {term} | {'yes' if bce else 'no'} | {what} | {sent} | {changed} | {ratio:.2f} |")


if __name__ == "__main__":
    main()
