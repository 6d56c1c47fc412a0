#!/usr/bin/python3
"""Responsiveness of aiotest-sim and aiosetup-sim on the real terminal
console, in an 80 x 25 pseudo-terminal read by pyte: the time from a key
written to the terminal until the screen shows its effect, the time from the
start to the first full frame, and each program's peak memory (VmHWM just
before it ends). A benchmark, not a test: it prints figures and fails only
when a program does not react at all.

Usage: /usr/bin/python3 benchmarks/responsiveness.py BUILD_DIR [--runs N] [--silent]
(the terminal answers cursor position requests, as terminals do, unless
--silent: then the program's first probe waits its 1 s for nothing)
(Debian's python3 with python3-pyte; BUILD_DIR holds aiotest/aiotest-sim and
aiosetup/aiosetup-sim.)
"""

import argparse
import os
import random
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import e2e_support as e2e  # noqa: E402


def read_ready(t, wait):
    """Reads what the program wrote, waiting up to `wait` seconds for it;
    whether anything came."""
    ready, _, _ = select.select([t.master], [], [], wait)
    if ready:
        data = os.read(t.master, 65536)
        t.output += data
        t.stream.feed(data)
        t._answer()  # position requests answered as a terminal does (not if silent)
    return bool(ready)


def watch(t, seconds):
    """Reads the screen for that long, as a person watches it (a key comes
    after the screen it answers, never after a backlog left unread)."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        read_ready(t, min(0.0005, max(0.0, end - time.monotonic())))
    while read_ready(t, 0):
        pass


def react(t, keys, effect, timeout=2.0):
    """Reads what is pending, writes keys and reads the screen in small
    slices until effect(t) holds; the seconds that took. The effect must be
    one the keys cause: it may not hold before they are sent."""
    while read_ready(t, 0):
        pass
    if keys and effect(t):
        raise AssertionError(f"the effect of {keys!r} shows before it; screen:\n{t.dump()}")
    sent = time.monotonic()
    t.send(keys, pause=0)
    while not effect(t):
        left = sent + timeout - time.monotonic()
        if left <= 0:
            raise AssertionError(f"no reaction to {keys!r}; screen:\n{t.dump()}")
        read_ready(t, min(left, 0.0005))
    return time.monotonic() - sent


def peak_memory_kb(t):
    with open(f"/proc/{t.pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM")


def first_frame(program, ready, answers):
    """The program started, the time of its start and the seconds until
    ready(t) held."""
    started = time.monotonic()
    t = e2e.start(program, answers=answers)
    react(t, b"", ready, timeout=5.0)
    return t, started, time.monotonic() - started


MENU_WAITS = lambda t: t.cursor() == (26, 5) and t.text(24, 5, 3) == " : "  # noqa: E731


def aiotest_rounds(program, runs, figures, answers):
    """One program run: start, then `runs` rounds of the menu and the loops,
    each loop stopped after a random time so the key meets it anywhere."""
    rng = random.Random(6)
    t, _, seconds = first_frame(program, lambda t: t.row(13).endswith("3F8H   7"),
                                  answers)
    figures["aiotest: start to the first full frame"].append(seconds)
    react(t, "0u", MENU_WAITS)
    for _ in range(runs):
        figures["menu: key 1 to the channel prompt"].append(
            react(t, "1", lambda t: t.cursor() == (58, 12)))
        react(t, "5\r", lambda t: "N =" in t.row(14))
        watch(t, rng.uniform(0, 0.05))
        figures["item 1: stop key to the channel prompt"].append(
            react(t, "x", lambda t: t.row(8)[49:] == "" and t.cursor() == (58, 12)))
        react(t, "0\r", MENU_WAITS)
        # What each item's first frame shows that the menu before it does
        # not: item 2's grid (rows 13 to 16 are cleared when it stops);
        # item 4's "Zapis + cteni I/O.." on row 7 (cleared when it stops)
        # and its row 18 line changed from the one the last round left
        # (the count drawn anew); the ramps' wiped prompt.
        last_row_18 = t.text(1, 18, 80)
        for item, name, running, stopped in [
            ("2", "item 2: stop key to the menu", lambda t: "Kan. 16" in t.row(16),
             lambda t: t.row(16) == "" and MENU_WAITS(t)),
            ("4", "item 4: stop key to the menu",
             lambda t: (t.text(50, 7, 19) == "Zapis + cteni I/O.." and
                        t.text(1, 18, 80) != last_row_18),
             lambda t: t.row(7)[49:] == "" and MENU_WAITS(t)),
            ("7", "item 7 (ramp): stop key to the menu", lambda t: t.text(24, 5, 3) == "   ",
             MENU_WAITS),
            ("8", "item 8 (ramp): stop key to the menu", lambda t: t.text(24, 5, 3) == "   ",
             MENU_WAITS),
        ]:
            figures[f"menu: key {item} to the item's first frame"].append(react(t, item, running))
            watch(t, rng.uniform(0, 0.05))
            figures[name].append(react(t, "x", stopped))
    figures["aiotest: peak memory (kB)"].append(peak_memory_kb(t))
    t.send("0", pause=0)
    t.wait_exit()
    t.close()


def aiosetup_run(program, figures, answers):
    """The typical run: the map, the old and the new key, the message."""
    t, started, seconds = first_frame(program, lambda t: "SETUP VELTRIX" in t.row(2), answers)
    figures["aiosetup: start to the first frame"].append(seconds)
    react(t, b"", lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4))
    figures["aiosetup: start to the full map (scan pauses 0.2 s)"].append(
        time.monotonic() - started)
    figures["aiosetup: key to its echo"].append(
        react(t, "0", lambda t: t.text(70, 4, 1) == "0"))
    figures["aiosetup: Enter to the address list"].append(
        react(t, "\r", lambda t: t.row(20).endswith("360H   15")))
    react(t, "12", lambda t: t.text(70, 4, 2) == "12")
    # VmHWM is read before the write, the program's last screen and its end
    # come without a key; the memory does not grow for them (the scan is the
    # same as the first).
    figures["aiosetup: peak memory (kB)"].append(peak_memory_kb(t))
    react(t, "\r", lambda t: "ADDRESS SET O.K. on 330H" in t.row(21), timeout=5.0)
    t.wait_exit()
    t.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--silent", action="store_true",
                        help="a terminal that never answers a cursor position request")
    args = parser.parse_args()
    aiotest = os.path.join(args.build_dir, "aiotest", "aiotest-sim")
    aiosetup = os.path.join(args.build_dir, "aiosetup", "aiosetup-sim")

    figures = {}
    keys = ["aiotest: start to the first full frame", "menu: key 1 to the channel prompt",
            "item 1: stop key to the channel prompt", "menu: key 2 to the item's first frame",
            "item 2: stop key to the menu", "menu: key 4 to the item's first frame",
            "item 4: stop key to the menu", "menu: key 7 to the item's first frame",
            "item 7 (ramp): stop key to the menu", "menu: key 8 to the item's first frame",
            "item 8 (ramp): stop key to the menu", "aiotest: peak memory (kB)",
            "aiosetup: start to the first frame",
            "aiosetup: start to the full map (scan pauses 0.2 s)", "aiosetup: key to its echo",
            "aiosetup: Enter to the address list", "aiosetup: peak memory (kB)"]
    for key in keys:
        figures[key] = []
    # Starts and memory are taken over several program runs, the keys over
    # many rounds within them.
    starts = max(3, args.runs // 4)
    for _ in range(starts):
        aiotest_rounds(aiotest, max(1, args.runs // starts), figures, not args.silent)
        aiosetup_run(aiosetup, figures, not args.silent)

    print(f"{'what':56} {'runs':>4} {'median':>9} {'worst':>9}")
    for key in keys:
        values = figures[key]
        if key.endswith("(kB)"):
            print(f"{key:56} {len(values):4} {statistics.median(values):7.0f}kB "
                  f"{max(values):7.0f}kB")
        else:
            print(f"{key:56} {len(values):4} {statistics.median(values) * 1000:7.1f}ms "
                  f"{max(values) * 1000:7.1f}ms")


if __name__ == "__main__":
    main()
