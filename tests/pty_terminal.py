"""Drives a full-screen program in a pseudo-terminal and reads its screen back.

Runs under Debian's /usr/bin/python3 with python3-pyte. Typical use:

    from pty_terminal import PtyTerminal
    with PtyTerminal([program]) as t:          # 80 x 25, TERM=xterm-256color, C.UTF-8
        t.wait_for_text("Vyber funkci")         # reads output until the text shows
        t.send("3")                             # keys: str or bytes, as typed
        t.key("F1")                             # named keys, see KEYS
        t.wait_for(lambda t: t.text(26, 5, 1) == "3")
        t.text(10, 5, 13)                       # 13 characters from column 10, row 5
        t.row(5)                                # a row without trailing blanks
        c = t.cell(26, 5)                       # pyte Char: c.data, c.fg, c.bg, c.bold
        t.cursor()                              # (column, row)
        t.resize(40, 10)                        # the window changes size (SIGWINCH)
        t.signal(signal.SIGTERM)
        status = t.wait_exit()                  # exit status, or -signal number
        t.stty() == t.initial_stty              # the terminal modes, as `stty -g`
        t.output                                # every byte the program wrote

Columns and rows count from 1, as the programs count them. Colours are pyte's
names: black, red, green, brown, blue, magenta, cyan, white (bright ones are
the same name with bold set), "default" where nothing was set.

The screen keeps xterm's alternate screen (private modes 47, 1047, 1049): a
program that drew on it would leave the screen as it was before it started.
`preamble` bytes are shown on the screen before the program starts, as a shell
would have left it. `reported` (columns, rows) is the size the pseudo-terminal
tells the program when it differs from the screen's, e.g. (0, 0) as a serial
line that knows no size. `speed` (baud) is the line speed the pseudo-terminal
reports, set with stty before the program starts. `bce=False` makes the
screen erase in its own default colours, as GNU screen and tmux do, instead of
the colours in force (xterm's background colour erase). The terminal answers
cursor position requests as it reads them, as a terminal does; `answers=False`
makes one that never answers, `answer_delay` (seconds) one whose answers come
that long after it read the request (a slow link); `answers_due()` says how
many are still on their way.
"""

import copy
import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

import pyte

KEYS = {
    "Enter": b"\r", "Esc": b"\x1b", "Backspace": b"\x7f", "Tab": b"\t",
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "Home": b"\x1b[H", "End": b"\x1b[F", "Insert": b"\x1b[2~", "Delete": b"\x1b[3~",
    "PageUp": b"\x1b[5~", "PageDown": b"\x1b[6~",
    "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F4": b"\x1bOS",
    "F5": b"\x1b[15~", "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~",
    "F9": b"\x1b[20~", "F10": b"\x1b[21~", "F11": b"\x1b[23~", "F12": b"\x1b[24~",
    "Ctrl+C": b"\x03",
}

_ALTERNATE_MODES = (47, 1047, 1049)


class _Screen(pyte.Screen):
    """A pyte screen that also has xterm's alternate screen."""

    def __init__(self, columns, lines, bce=True):
        super().__init__(columns, lines)
        self._normal_buffer = None
        self.bce = bce
        self.answers = []  # what the terminal sends back (position reports)

    def write_process_input(self, data):
        self.answers.append(data)

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(m in _ALTERNATE_MODES for m in modes):
            if self._normal_buffer is None:
                if 1049 in modes:
                    self.save_cursor()
                self._normal_buffer = copy.deepcopy(self.buffer)
                self.erase_in_display(2)
            modes = [m for m in modes if m not in _ALTERNATE_MODES]
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private") and any(m in _ALTERNATE_MODES for m in modes):
            if self._normal_buffer is not None:
                self.buffer.clear()
                self.buffer.update(self._normal_buffer)
                self._normal_buffer = None
                self.dirty.update(range(self.lines))
                if 1049 in modes:
                    self.restore_cursor()
            modes = [m for m in modes if m not in _ALTERNATE_MODES]
        super().reset_mode(*modes, **kwargs)

    def _erasing(self, erase, *args, **kwargs):
        """Pyte erases in the current colours, as a terminal with bce does;
        one without it (GNU screen, tmux) leaves its own default colours."""
        if self.bce:
            return erase(*args, **kwargs)
        attrs = self.cursor.attrs
        self.cursor.attrs = self.default_char
        try:
            return erase(*args, **kwargs)
        finally:
            self.cursor.attrs = attrs

    def erase_in_display(self, how=0, private=False):
        self._erasing(self._erase_in_display, how, private)

    def erase_in_line(self, how=0, private=False):
        self._erasing(super().erase_in_line, how, private)

    def erase_characters(self, count=None):
        self._erasing(super().erase_characters, count)

    def _erase_in_display(self, how=0, private=False):
        # Pyte's rows are sparse, and its erase repaints only the cells that
        # were ever written; a terminal paints every erased cell, so a
        # background set before the erase shows in the cells never written
        # after it.
        rows = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(
            how, range(self.lines))
        for y in rows:
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = self.cursor.attrs
        super().erase_in_display(how, private)

    @property
    def on_alternate(self):
        return self._normal_buffer is not None

    def scroll_up(self, count=1, *args, **kwargs):
        """CSI n S: the rows within the margins move up n, blank rows come in
        at the bottom; the cursor stays (xterm's SU, which pyte lacks)."""
        self._scroll(count, self.index, lambda top, bottom: bottom)

    def scroll_down(self, count=1, *args, **kwargs):
        """CSI n T: the rows within the margins move down n (xterm's SD)."""
        self._scroll(count, self.reverse_index, lambda top, bottom: top)

    def _scroll(self, count, step, edge):
        x, y = self.cursor.x, self.cursor.y
        self.cursor.y = edge(*(self.margins or pyte.screens.Margins(0, self.lines - 1)))
        for _ in range(count or 1):
            step()
        self.cursor.x, self.cursor.y = x, y


class _ByteStream(pyte.ByteStream):
    """Pyte's byte stream that also takes xterm's scroll up and down."""

    csi = dict(pyte.ByteStream.csi, S="scroll_up", T="scroll_down")
    events = pyte.ByteStream.events | {"scroll_up", "scroll_down"}


def _set_size(fd, cols, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class PtyTerminal:
    """A program running in a pseudo-terminal, with its screen in pyte."""

    def __init__(self, argv, cols=80, rows=25, term="xterm-256color", lang="C.UTF-8",
                 env=None, preamble=b"", reported=None, speed=None, bce=True, answers=True,
                 answer_delay=0.0):
        self.master, self.slave = os.openpty()
        _set_size(self.slave, *(reported or (cols, rows)))
        if speed:
            subprocess.run(["stty", str(speed)], stdin=self.slave, check=True)
        self.initial_stty = self.stty()
        self.screen = _Screen(cols, rows, bce)
        self.stream = _ByteStream(self.screen)
        # Like a terminal set to the locale's character set; without UTF-8
        # the line-drawing charset (ESC ( 0) applies.
        self.stream.use_utf8 = lang.upper().replace("-", "").endswith("UTF8")
        self.output = bytearray()
        self.answers = answers
        self.answer_delay = answer_delay
        self._delayed = []  # (when, bytes) of answers on their way
        self.answered = 0  # bytes of the terminal's answers written to the program
        if preamble:
            self.stream.feed(preamble)
        environment = {k: v for k, v in os.environ.items()
                       if not k.startswith("LC_") and k not in ("LANG", "LINES", "COLUMNS")}
        environment.update(TERM=term, LANG=lang, LC_ALL=lang)
        environment.update(env or {})
        self.pid = os.fork()
        if self.pid == 0:  # the child: the pty becomes its controlling terminal
            try:
                os.close(self.master)
                # Python ignores these two; a program started from a shell
                # (or by subprocess) finds them at their defaults.
                signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
                os.login_tty(self.slave)
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        self.status = None

    # Output --------------------------------------------------------------

    def pump(self, seconds=0.0):
        """Reads what the program writes for the given time (at least once)."""
        end = time.monotonic() + seconds
        while True:
            self._deliver()
            left = max(0.0, end - time.monotonic())
            if self._delayed:
                left = min(left, max(0.0, self._delayed[0][0] - time.monotonic()))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                data = os.read(self.master, 65536)
                self.output += data
                self.stream.feed(data)
                self._answer()
            elif time.monotonic() >= end:
                return

    def _answer(self):
        """A terminal answers a cursor position request (DSR 6n) as soon as
        it has shown what came before it."""
        if self.screen.answers and self.answers:
            data = "".join(self.screen.answers).encode()
            if self.answer_delay:
                self._delayed.append((time.monotonic() + self.answer_delay, data))
            else:
                os.write(self.master, data)
                self.answered += len(data)
        self.screen.answers.clear()

    def _deliver(self):
        while self._delayed and self._delayed[0][0] <= time.monotonic():
            data = self._delayed.pop(0)[1]
            os.write(self.master, data)
            self.answered += len(data)

    def answers_due(self):
        """Answers read from the program and not yet sent back."""
        return len(self._delayed)

    def wait_for(self, predicate, timeout=5.0, what="the condition"):
        """Reads output until predicate(self) holds; fails with the screen."""
        end = time.monotonic() + timeout
        while not predicate(self):
            if time.monotonic() > end:
                raise AssertionError(f"timed out waiting for {what}; screen:\n{self.dump()}")
            self.pump(0.02)

    def wait_for_text(self, text, timeout=5.0):
        self.wait_for(lambda t: any(text in line for line in t.screen.display), timeout,
                      repr(text))

    # Input ---------------------------------------------------------------

    def send(self, keys, pause=0.05):
        """Types keys (str as UTF-8, or bytes), then reads output for pause s."""
        os.write(self.master, keys.encode() if isinstance(keys, str) else keys)
        self.pump(pause)

    def key(self, name, pause=0.05):
        self.send(KEYS[name], pause)

    def resize(self, cols, rows):
        """The window changes size: the kernel sends SIGWINCH to the program."""
        self.screen.resize(rows, cols)
        _set_size(self.master, cols, rows)

    def signal(self, signo):
        os.kill(self.pid, signo)

    # Screen --------------------------------------------------------------

    def cell(self, x, y):
        return self.screen.buffer[y - 1][x - 1]

    def text(self, x, y, length):
        return "".join(self.cell(x + i, y).data for i in range(length))

    def row(self, y):
        return self.screen.display[y - 1].rstrip()

    def cursor(self):
        return (self.screen.cursor.x + 1, self.screen.cursor.y + 1)

    def dump(self):
        return "\n".join(f"{y + 1:2}|{line}" for y, line in enumerate(self.screen.display))

    # The process ---------------------------------------------------------

    def stty(self):
        """The terminal's modes as `stty -g` prints them."""
        return subprocess.run(["stty", "-g"], stdin=self.slave, capture_output=True,
                              check=True, text=True).stdout.strip()

    def cpu_seconds(self):
        """User plus system time the program has used so far."""
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def poll_exit(self):
        """The exit status (or -signal number) once the program ended, else None."""
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def wait_exit(self, timeout=5.0):
        """Waits for the program to end, reading its last output; its status."""
        end = time.monotonic() + timeout
        while self.poll_exit() is None:
            if time.monotonic() > end:
                raise AssertionError(f"the program did not end; screen:\n{self.dump()}")
            self.pump(0.02)
        self.pump(0.05)
        return self.status

    def close(self):
        if self.poll_exit() is None:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
            self.status = -9
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
