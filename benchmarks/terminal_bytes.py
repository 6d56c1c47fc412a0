#!/usr/bin/python3
"""The bytes each screen transition of aiosetup-sim and aiotest-sim sends on
the common terminal types, against the least any writer must send for it:
the changed cells (each cell's character in UTF-8), the shortest cursor move
to each run of them (in reading order, from where the cursor stands, by the
terminal's own moves: cup, hpa, vpa, cuf, cub, cr and cud1, home, or by
writing the cells in between again), the move to where the cursor stands
at the end (the screen shows it there) and the cursor position request that
follows a frame on a line of unknown speed.
Colour changes are not counted: the aim of 1.5 times the minimum leaves room
for them. A transition that redraws the whole screen (aiosetup's first map,
Ctrl+L) starts from an unknown terminal: its minimum is the clear screen,
then the cells that differ from the blank it leaves (in the colours of the
most common blank where the terminal's erases paint the colours in force).
A row's cells may end in an erase to the end of the row (el) where it leaves
every cell after it right: blanks in the terminal's own colours, or any
blanks where erases paint the colours in force (bce).

Transitions: aiosetup's first map and Ctrl+L on it; aiotest's menu key to
items 1 to 4 (to the first frame that shows the item), a frame of each item
(the mean over the frames of 1.5 s), each item's stop key to the menu (item
3 stops by itself: its window's end to the menu), Ctrl+L on the menu. The
terminal answers position requests at once, so every frame ends with its
request and the output is cut into frames there; a stop key is typed while
the program waits for an answer, which is kept back until it has read the
key, so the frames after it are the key's alone. Each terminal type runs on
a screen that erases the way the type says (bce or its own colours). A
benchmark: it prints figures and fails only when a program does not react.

Usage: /usr/bin/python3 benchmarks/terminal_bytes.py BUILD_DIR [--terms a,b]
(BUILD_DIR holds aiotest/aiotest-sim and aiosetup/aiosetup-sim.)
"""

import argparse
import curses
import os
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from pty_terminal import PtyTerminal  # noqa: E402

TERMS = ["xterm-256color", "screen", "tmux-256color", "vt220", "linux"]
REQUEST = b"\x1b[6n"
COLUMNS, ROWS = 80, 25


def has_bce(term):
    out = subprocess.run(["infocmp", "-1", term], capture_output=True, text=True).stdout
    return "\tbce," in out


class Moves:
    """The terminal's cursor moves, as terminfo gives them."""

    def __init__(self, term):
        curses.setupterm(term, sys.stdout.fileno() if sys.stdout.isatty() else -1)

        def cap(name):
            value = curses.tigetstr(name)
            return value or None

        self.cup, self.hpa, self.vpa = cap("cup"), cap("hpa"), cap("vpa")
        self.cuf, self.cub, self.cuf1, self.cub1 = cap("cuf"), cap("cub"), cap("cuf1"), cap("cub1")
        self.cr, self.cud1, self.home = cap("cr") or b"\r", cap("cud1"), cap("home")
        self.clear = cap("clear") or b""
        self.el = cap("el")

    @staticmethod
    def _fill(capability, *params):
        return len(curses.tparm(capability, *params))

    def cost(self, frm, to, line=None):
        """The bytes of the shortest move from frm to to, (row, column) from
        0; frm None: the cursor's place is unknown. line: the cells of the
        row, which a move forward may write again instead."""
        if frm == to:
            return 0
        row, col = to
        best = self._fill(self.cup, row, col)
        if self.home and to == (0, 0):
            best = min(best, len(self.home))
        if frm is None:
            return best
        frow, fcol = frm
        if frow == row:
            if self.hpa:
                best = min(best, self._fill(self.hpa, col))
            if col > fcol:
                if line is not None:
                    best = min(best, sum(len(c[0].encode()) for c in line[fcol:col]))
                if self.cuf:
                    best = min(best, self._fill(self.cuf, col - fcol))
                if self.cuf1:
                    best = min(best, len(self.cuf1) * (col - fcol))
            else:
                if self.cub:
                    best = min(best, self._fill(self.cub, fcol - col))
                if self.cub1:
                    best = min(best, len(self.cub1) * (fcol - col))
        if fcol == col and self.vpa:
            best = min(best, self._fill(self.vpa, row))
        if row > frow and self.cud1:
            down = len(self.cud1) * (row - frow)
            if col == fcol:
                best = min(best, down)
            if col == 0:
                best = min(best, len(self.cr) + down)
        if row == frow and col == 0:
            best = min(best, len(self.cr))
        return best


def cells(t):
    return [[(c.data, c.fg, c.bg, c.bold, c.reverse) for c in (t.cell(x, y) for x in range(1, 81))]
            for y in range(1, ROWS + 1)]


DEFAULT_BLANK = (" ", "default", "default", False, False)


def blank_screen(after, bce):
    """What a clear leaves: blanks in the terminal's own colours, or with
    bce in the colours of the blank most cells of after are."""
    blank = DEFAULT_BLANK
    if bce:
        counts = {}
        for row in after:
            for c in row:
                if c[0] == " ":
                    counts[c] = counts.get(c, 0) + 1
        if counts:
            blank = max(counts, key=counts.get)
    return [[blank] * COLUMNS for _ in range(ROWS)]


def row_cost(before, after, y, cursor, moves, start=0, end=COLUMNS):
    """The changed cells of row y from start to end and the moves to each
    run of them; the bytes and where the cursor is left."""
    total, x = 0, start
    while x < end:
        if before[y][x] == after[y][x]:
            x += 1
            continue
        total += moves.cost(cursor, (y, x), after[y])
        while x < end and before[y][x] != after[y][x]:
            total += len(after[y][x][0].encode())
            x += 1
        cursor = (y, x) if x < COLUMNS else None  # past the last column: waiting to wrap
    return total, cursor


def minimum(before, after, cursor, moves, asked, bce, final):
    """The least bytes from before to after with the cursor at cursor
    (row, column from 0, or None) and at final after: per row its changed
    cells, or those
    before an erase to the end of the row where the erase leaves every cell
    after it right (blanks in the terminal's own colours, or with bce in
    any colours)."""
    total = 0
    for y in range(ROWS):
        plain = row_cost(before, after, y, cursor, moves)
        best = plain
        if moves.el:
            tail = after[y][COLUMNS - 1]
            s = COLUMNS
            if tail[0] == " " and (bce or tail == DEFAULT_BLANK):
                while s > 0 and after[y][s - 1] == tail:
                    s -= 1
            changed = [x for x in range(s, COLUMNS) if before[y][x] != after[y][x]]
            if changed:
                e = changed[0]
                head, at = row_cost(before, after, y, cursor, moves, 0, e)
                erasing = head + moves.cost(at, (y, e)) + len(moves.el)
                if erasing < plain[0]:
                    best = (erasing, (y, e))
        total += best[0]
        cursor = best[1]
    return total + moves.cost(cursor, final) + (len(REQUEST) if asked else 0)


class Frames:
    """The program's output cut into frames at each position request."""

    def __init__(self, t):
        self.t = t
        self.pending = b""
        self.frames = []  # (bytes, cells after, cursor after)
        self.hold = False  # answers kept back until release()

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.t.master], [], [], left)
            if not ready:
                continue
            data = os.read(self.t.master, 65536)
            self.t.output += data
            self.pending += data
            while REQUEST in self.pending:
                cut = self.pending.index(REQUEST) + len(REQUEST)
                frame, self.pending = self.pending[:cut], self.pending[cut:]
                self.t.stream.feed(frame)
                if not self.hold:
                    self.t._answer()
                c = self.t.screen.cursor
                self.frames.append((len(frame), cells(self.t), (c.y, c.x)))

    def until(self, predicate, timeout=10.0):
        end = time.monotonic() + timeout
        while not predicate(self.t):
            if time.monotonic() > end:
                raise SystemExit(f"the program never showed what was awaited:\n{self.t.dump()}")
            self.pump(0.01)

    def rest(self, quiet=0.15, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            n = len(self.t.output)
            self.pump(quiet)
            if len(self.t.output) == n:
                return
        raise SystemExit("the program never came to rest")

    def key_in_a_frame_gap(self, key):
        """Types key while the program waits for the answer to its last
        frame's request, so the frames after it are the key's alone: the
        answer is kept back until the program has read the key."""
        self.hold = True
        count = len(self.frames)
        self.until(lambda t: len(self.frames) > count)
        start = self.state()
        read = read_bytes(self.t.pid)
        os.write(self.t.master, key)
        self.until(lambda t: read_bytes(t.pid) > read)
        # A port loop reads the terminal for the answer, and so the key,
        # before the loop looks at its keys: a moment for the loop to see it.
        self.pump(0.05)
        self.hold = False
        self.t._answer()
        return start

    def state(self):
        c = self.t.screen.cursor
        return len(self.frames), cells(self.t), (c.y, c.x)


def read_bytes(pid):
    """What the process has read so far (rchar)."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


class Bench:
    def __init__(self, term, moves, bce):
        self.term, self.moves, self.bce = term, moves, bce
        self.rows = []

    def transition(self, what, f, start, whole=False):
        """From the state start to now: the bytes of the frames since then
        against the minimum from start's screen to the present one."""
        first, before, cursor = start
        frames = f.frames[first:]
        if not frames:
            self.rows.append((what, 0, 0))
            return
        sent = sum(n for n, _, _ in frames)
        after, final = frames[-1][1], frames[-1][2]
        if whole:
            least = len(self.moves.clear) + minimum(blank_screen(after, self.bce), after, (0, 0),
                                                    self.moves, True, self.bce, final)
        else:
            least = minimum(before, after, cursor, self.moves, True, self.bce, final)
        self.rows.append((what, sent, least))

    def frames_of(self, what, f, seconds=1.5):
        """The item's own frames over a while: each against its minimum."""
        first = len(f.frames)
        f.pump(seconds)
        frames = f.frames[first - 1:]
        sent = least = 0
        for (_, before, cursor), (n, after, final) in zip(frames, frames[1:]):
            sent += n
            least += minimum(before, after, cursor, self.moves, True, self.bce, final)
        count = max(len(frames) - 1, 1)
        self.rows.append((what + f" ({count} frames, per frame)", sent / count, least / count))


def aiosetup(build, bench):
    t = PtyTerminal([os.path.join(build, "aiosetup", "aiosetup-sim")], term=bench.term,
                    bce=bench.bce)
    try:
        f = Frames(t)
        start = f.state()
        f.until(lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4))
        f.rest()
        bench.transition("aiosetup first map", f, start, whole=True)
        start = f.state()
        os.write(t.master, b"\x0c")
        f.rest()
        bench.transition("aiosetup Ctrl+L", f, start, whole=True)
    finally:
        t.close()


def menu_waits(t):
    return t.cursor() == (26, 5) and t.text(24, 5, 3) == " : "


def aiotest(build, bench):
    t = PtyTerminal([os.path.join(build, "aiotest", "aiotest-sim")], term=bench.term,
                    bce=bench.bce, env={"VELTRIX_SIM_BENCH": LIVING})
    try:
        f = Frames(t)
        f.until(lambda t: t.cursor() == (71, 5))
        os.write(t.master, b"0u")
        f.until(menu_waits)
        f.rest()
        # Item 1 asks for its channel first; the entry's Enter starts it.
        items = [
            ("1", b"1", lambda t: t.cursor() == (58, 12), b"1\r", lambda t: "N =" in t.row(14),
             b"x", lambda t: t.cursor() == (58, 12), b"0\r"),
            ("2", b"2", lambda t: "Kan. 16" in t.row(16), None, None, b"x", None, None),
            ("3", b"3", lambda t: "Merim dobu prevodu.." in t.row(8), None, None, None,
             lambda t: "sec" in t.row(22), None),
            ("4", b"4", lambda t: "Zapis + cteni I/O.." in t.row(7), None, None, b"x", None, None),
        ]
        for item, key, shown, entry, running, stop, stopped, leave in items:
            start = f.state()
            os.write(t.master, key)
            f.until(shown)
            bench.transition(f"menu key {item} to item {item}", f, start)
            if entry:
                f.rest()
                start = f.state()
                os.write(t.master, entry)
                f.until(running)
                bench.transition(f"item {item}'s channel entry to its first reading", f, start)
            if item != "3":
                bench.frames_of(f"item {item} frames", f)
            if stop:
                start = f.key_in_a_frame_gap(stop)
                if stopped:
                    f.until(stopped)
                    f.rest()
                    bench.transition(f"item {item} stop key to its channel prompt", f, start)
                    start = f.state()
                    os.write(t.master, leave)
                f.until(lambda t: menu_waits(t) and t.row(7)[49:] == "" and t.row(16) == "")
                f.rest()
                bench.transition(f"item {item} stop to menu", f, start)
            else:
                start = f.state()
                f.until(lambda t: stopped(t) and menu_waits(t))
                f.rest()
                bench.transition(f"item {item} window's end to menu", f, start)
        start = f.state()
        os.write(t.master, b"\x0c")
        f.rest()
        bench.transition("menu Ctrl+L", f, start, whole=True)
    finally:
        t.close()


# Item 2's and item 1's readings change all the time, as on a card with
# living inputs.
LIVING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "benches",
                      "living-inputs.toml")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--terms", default=",".join(TERMS))
    args = parser.parse_args()
    print("| terminal | bce | transition | bytes sent | minimum | ratio |")
    print("|---|---|---|---|---|---|")
    for term in args.terms.split(","):
        bench = Bench(term, Moves(term), has_bce(term))
        aiosetup(args.build, bench)
        aiotest(args.build, bench)
        for what, sent, least in bench.rows:
            ratio = sent / least if least else float("inf")
            print(f"| {term} | {'yes' if bench.bce else 'no'} | {what} | {sent:.1f} | "
                  f"{least:.1f} | {ratio:.2f} |")


if __name__ == "__main__":
    main()
