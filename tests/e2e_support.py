"""Shared pieces of the end-to-end tests of aiotest-sim and aiosetup-sim.

The programs run in an 80 x 25 pseudo-terminal (80 x 24 when the
environment's VELTRIX_E2E_ROWS says 24; tests/pty_terminal.py) with
TERM=xterm: eight colours, bright foregrounds as bold, each change sent in
full, so a cell's PC colours can be read back exactly. Runs under Debian's
/usr/bin/python3 with python3-pyte.
"""

import os
import re
import time

from pty_terminal import PtyTerminal

# Pyte's names of the PC colours 0..7; 8..15 are the same names in bold.
PC_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]

TERM = "xterm"
ROWS = int(os.environ.get("VELTRIX_E2E_ROWS", "25"))

# Keys a person can hit that have no character code: the bytes an xterm
# sends for them. Their PC scan codes (F1 59 ... F10 68, F11 133, F12 134,
# Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81,
# Ins 82, Del 83) are no digit, so no number prompt or menu takes them.
FUNCTION_KEYS = (b"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[20~\x1b[21~"
                 b"\x1b[23~\x1b[24~\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[2~\x1b[3~"
                 b"\x1b[5~\x1b[6~\x1b[1;5A\x1b[1;2P\x1b[[A")
# Escape sequences no key sends (reports, private modes, a bracketed paste
# marker, one cut short by a plain letter) and a lone Esc.
ODD_SEQUENCES = b"\x1b[12;40R\x1b[?1;2c\x1b[200~\x1b[201~\x1b[99;99;99~\x1b[>0;95;0c\x1b[x\x1b"
# Alt with a key (Esc and the key at once; Alt+B would be the scan code of
# "0" on a PC), mouse reports (X10 with "1" and "!" as its position bytes,
# SGR, urxvt) and bracketed paste markers: none of them is a key.
ALT_KEYS = b"\x1b1\x1b0\x1bb\x1bB\x1bu\x1bn\x1b "
MOUSE_AND_PASTE = b"\x1b[M 1!\x1b[<0;17;5M\x1b[<0;17;5m\x1b[32;17;5M\x1b[200~\x1b[201~"
# Function keys as a slow line or SSH delivers them: one byte at a time,
# SPLIT_GAP seconds apart (F5 so split once started item 1 at the menu).
SPLIT_KEYS = [b"\x1b[15~", b"\x1bOP", b"\x1b[A"]
SPLIT_GAP = 0.03
# Control keys that are no key to a program: Ctrl+A, Ctrl+D (no end of input
# on a raw terminal), Ctrl+G, Tab, Ctrl+K, Ctrl+L, Ctrl+Q, Ctrl+S, Ctrl+Z
# (no shell could resume a job in these pseudo-terminals' sessions, so it
# suspends nothing), Ctrl+], Ctrl+Space, DEL's neighbour Ctrl+_. Ctrl+C and
# Ctrl+\ end the program (SIGINT, SIGQUIT).
CONTROL_KEYS = b"\x01\x04\x07\x09\x0b\x0c\x11\x13\x1a\x1d\x00\x1f"
# Characters outside ASCII: accented letters, a sign code page 437 lacks,
# broken UTF-8.
FOREIGN = "é€ü£µ".encode() + b"\xc3\xff\xfe\x80"


class Terminal(PtyTerminal):
    """A PtyTerminal that counts the bytes typed, so a test can wait until
    the program has read them all (its read count in /proc/<pid>/io): the
    kernel's own count of unread bytes lags behind a write."""

    def __init__(self, argv, **options):
        super().__init__(argv, **options)
        self.typed = 0
        self._read_before = None  # what the program read before the first key

    def send(self, keys, pause=0.05):
        data = keys.encode() if isinstance(keys, str) else keys
        if self._read_before is None:
            self._read_before = self._bytes_read()
            self._answered_before = self.answered
        # Ctrl+Z raises its signal in the terminal's line discipline: the
        # program never reads that byte.
        self.typed += len(data) - data.count(b"\x1a")
        super().send(data, pause)

    def _bytes_read(self):
        return bytes_read(self.pid)

    def keys_unread(self):
        """Bytes typed that the program has not read yet (0 once it ended);
        the terminal's answers to position requests count as typed."""
        read = self._bytes_read()
        if read is None or self._read_before is None:
            return 0
        sent = self.typed + self.answered - self._answered_before
        return max(0, sent - (read - self._read_before))


def bytes_read(pid):
    """What the process has read so far (rchar of /proc/<pid>/io), or None
    once it has ended."""
    try:
        with open(f"/proc/{pid}/io") as f:
            return int(f.readline().split()[1])
    except (OSError, IndexError, ValueError):
        return None


def start(program, env=None, **options):
    """The program in an 80 x ROWS xterm pseudo-terminal."""
    options.setdefault("rows", ROWS)
    return Terminal([program], term=TERM, env=env, **options)


def until(t, predicate, timeout=5.0, what="the condition"):
    """Like t.wait_for, in slices of 2 ms instead of 20."""
    end = time.monotonic() + timeout
    while not predicate(t):
        if time.monotonic() > end:
            raise AssertionError(f"timed out waiting for {what}; screen:\n{t.dump()}")
        t.pump(0.002)


def colours(cell):
    """The PC colours (foreground 0..15, background 0..7) of a pyte cell."""
    fg = PC_COLOURS.index(cell.fg) + (8 if cell.bold else 0) if cell.fg != "default" else None
    bg = PC_COLOURS.index(cell.bg) if cell.bg != "default" else None
    return fg, bg


def span(t, x, y, length):
    """Text and one colour pair of a run of cells; fails unless all cells of
    the run have the same colours."""
    pairs = {colours(t.cell(x + i, y)) for i in range(length)}
    assert len(pairs) == 1, f"mixed colours {pairs} in {t.text(x, y, length)!r} at {x},{y}"
    return t.text(x, y, length), pairs.pop()


def snapshot(t):
    """Every cell of the screen: character, colours, reverse video."""
    return [[(c.data, c.fg, c.bg, c.bold, c.reverse) for c in (t.cell(x, y) for x in range(1, 81))]
            for y in range(1, t.screen.lines + 1)]


def changed_cells(before, after, field=None):
    """The cells that differ, as (column, row, before, after), outside field
    (column, row, length) when one is given."""
    assert len(before) == len(after), "screens of different heights"
    changes = []
    for y in range(len(before)):
        for x in range(80):
            if field and y + 1 == field[1] and field[0] <= x + 1 < field[0] + field[2]:
                continue
            if before[y][x] != after[y][x]:
                changes.append((x + 1, y + 1, before[y][x], after[y][x]))
    return changes


def settle(t, timeout=5.0, quiet=0.03):
    """Waits until the program has read all that was typed and then drawn
    nothing more for `quiet` seconds."""
    until(t, lambda t: t.keys_unread() == 0, timeout, "the program to read its keys")
    end = time.monotonic() + timeout
    while True:
        before = len(t.output)
        t.pump(quiet)
        if len(t.output) == before:
            return
        if time.monotonic() > end:
            raise AssertionError("the screen never came to rest")


def type_entries(t, entries, timeout=5.0):
    """Types each entry (bytes of at most 64 keys) once the program has read
    the one before: the console reads the terminal only when its queue of
    64 keys is empty, so none is dropped, and no sequence is split."""
    for entry in entries:
        t.send(entry, pause=0)
        until(t, lambda t: t.keys_unread() == 0, timeout, "the program to read its keys")


def type_split(t, sequences=SPLIT_KEYS, gap=SPLIT_GAP):
    """Types each sequence one byte at a time, gap seconds apart."""
    for sequence in sequences:
        for i in range(len(sequence)):
            t.send(sequence[i:i + 1], pause=0)
            t.pump(gap)


def type_slowly(t, data, chunk=512):
    """Types a long paste in pieces, reading the screen between them, so
    neither side of the pseudo-terminal fills up and blocks."""
    for i in range(0, len(data), chunk):
        t.send(data[i:i + chunk], pause=0)


def cursor_visible(t):
    """The cursor is shown: in pyte's view, and no ?25l was sent without a
    ?25h after it."""
    out = bytes(t.output)
    hidden = out.rfind(b"\x1b[?25l")
    return not t.screen.cursor.hidden and (hidden < 0 or hidden < out.rfind(b"\x1b[?25h"))


LOG_LINE = re.compile(r"^\d+\.\d{3} ((?:out|in) 0x[0-9a-f]{3,4} 0x[0-9a-f]{2})$")


def read_port_log(path):
    """The accesses of a port log, as "out 0x200 0x00", without the times."""
    with open(path) as f:
        lines = f.read().splitlines()
    accesses = []
    for line in lines:
        m = LOG_LINE.match(line)
        assert m, f"not a port log line: {line!r}"
        accesses.append(m.group(1))
    return accesses
