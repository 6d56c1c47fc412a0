"""End-to-end tests of the terminal console with the console demo program.

Usage: console_demo_test.py PROGRAM [unittest arguments, e.g. a test name]
"""

import os
import re
import resource
import signal
import subprocess
import sys
import time
import unittest

from pty_terminal import PtyTerminal

PROGRAM = sys.argv.pop(1) if __name__ == "__main__" else os.environ.get("CONSOLE_DEMO", "")

# Pyte's names of the PC colours 0..7 (bright 8..15 are the same with bold).
PC_COLOURS = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]


class ConsoleDemoTest(unittest.TestCase):
    def start(self, **options):
        t = PtyTerminal([PROGRAM], **options)
        self.addCleanup(t.close)
        t.wait_for_text("console demo")
        # A frame can come in several reads: the demo's static screen is
        # whole once its last row, the glyphs, ends in "| |".
        t.wait_for(lambda t: t.row(7).endswith("| |"), what="the glyph row")
        return t

    def wait_keys(self, t, ending, timeout=2.0):
        t.wait_for(lambda t: t.row(9).endswith(ending), timeout, f"keys ending {ending!r}")

    def assert_restored(self, t):
        self.assertEqual(t.stty(), t.initial_stty, "terminal modes after the end")
        self.assertFalse(t.screen.on_alternate)

    # Colours and glyphs --------------------------------------------------

    def check_palette(self, t, native_bright):
        for c in range(16):
            cell = t.cell(1 + 3 * c, 3)
            self.assertEqual((cell.data, cell.fg), ("X", PC_COLOURS[c & 7]), f"colour {c}")
            if c >= 8:
                self.assertTrue(cell.bold, f"colour {c} is bright")
            elif not native_bright:
                self.assertFalse(cell.bold, f"colour {c} is not bright")
        for b in range(8):
            cell = t.cell(1 + 3 * b, 5)
            self.assertEqual((cell.fg, cell.bg), ("white", PC_COLOURS[b]), f"background {b}")

    def test_colours_native_bright(self):
        t = self.start(term="xterm-256color")
        self.check_palette(t, native_bright=True)
        self.assertIn(b"\x1b[94m", t.output, "light blue as the terminal's bright blue")
        self.assertNotIn(b"\x1b[1m", t.output, "no bold where 16 colours exist")

    def test_colours_bold_bright(self):
        t = self.start(term="xterm")  # 8 colours
        self.check_palette(t, native_bright=False)
        self.assertNotRegex(bytes(t.output), rb"\x1b\[9[0-7]m", "no bright colours on 8")

    def test_monochrome(self):
        t = self.start(term="vt100")  # no colours: bright is bold, a background is reverse
        self.assertEqual([t.cell(1 + 3 * c, 3).bold for c in range(16)], [False] * 8 + [True] * 8)
        self.assertEqual([t.cell(1 + 3 * b, 5).reverse for b in range(8)], [False] + [True] * 7)
        params = [p for sgr in re.findall(rb"\x1b\[([0-9;]*)m", bytes(t.output))
                  for p in sgr.split(b";") if p]
        self.assertEqual([p for p in params if 30 <= int(p) <= 49 or 90 <= int(p) <= 107], [],
                         "no colour is set")

    def test_glyphs_unicode(self):
        t = self.start()
        self.assertEqual(t.text(1, 7, 23), "41µsec ╔═╗─│ ☺♥⌂░█ \u00a0| |")

    def test_glyphs_without_unicode(self):
        t = self.start(lang="C", term="xterm")
        # Line drawing through the terminal's alternate character set (pyte
        # shows it as single lines), the rest as nearest ASCII.
        self.assertEqual(t.text(1, 7, 23), "41usec ┌─┐─│ o*?##  | |")
        self.assertTrue(all(b < 0x80 for b in t.output), "only ASCII is sent")

    # Keys ----------------------------------------------------------------

    def test_keys(self):
        t = self.start()
        cases = [
            ("F1 (SS3)", b"\x1bOP", " 0 59"),
            ("F5", b"\x1b[15~", " 0 63"),
            ("F12", b"\x1b[24~", " 0 134"),
            ("Up", b"\x1b[A", " 0 72"),
            ("Ctrl+Up", b"\x1b[1;5A", " 0 72"),
            ("PgDn", b"\x1b[6~", " 0 81"),
            ("linux F1", b"\x1b[[A", " 0 59"),
            ("unknown sequence, then m", b"\x1b[99~m", " 59 109"),
            ("UTF-8 e acute", "é".encode(), " 130"),
            ("Backspace", b"\x7f", " 8"),
            ("Enter", b"\r", " 13"),
            # No shell can resume a job in this pseudo-terminal's session:
            # Ctrl+Z suspends nothing and is no key either.
            ("Ctrl+Z where no shell could resume the job", b"\x1az", " 13 122"),
            ("Ctrl+S is a key, not flow control", b"\x13", " 19"),
            ("after Ctrl+S output flows", b"z", " 19 122"),
        ]
        for name, data, ending in cases:
            with self.subTest(name):
                t.send(data, pause=0)
                self.wait_keys(t, ending)
        self.assertIsNone(t.poll_exit())

    def test_ctrl_backslash_ends_like_the_other_signals(self):
        t = self.start()
        t.send(b"\x1c", pause=0)
        self.assertEqual(t.wait_exit(), 128 + signal.SIGQUIT)
        self.assertEqual(t.stty(), t.initial_stty)

    def test_esc_alone_is_fast(self):
        t = self.start()
        sent = time.monotonic()
        t.send(b"\x1b", pause=0)
        self.wait_keys(t, " 27")
        self.assertLess(time.monotonic() - sent, 0.25, "Esc shown within a quarter second")
        t.send(b"\x1b[B", pause=0)  # one read: a cursor key, no Esc
        self.wait_keys(t, " 27 0 80")
        t.send(b"\x1b", pause=0.15)  # Esc, then much later "[B" typed
        t.send(b"[B", pause=0)
        self.wait_keys(t, " 27 0 80 27 91 66")

    def test_number_entry(self):
        t = self.start()
        t.send("n")
        t.wait_for_text("Number:")
        t.send("12x")
        t.wait_for(lambda t: t.row(11) == "Number: 12x", what="the echo")
        t.key("Backspace")
        t.send("3\r")
        t.wait_for_text("Got 123")
        self.assertEqual(t.row(11), "Number: 123")

    # Size, signals, the way out ------------------------------------------

    def test_resize_shows_notice_and_redraws(self):
        """Narrower than 80 or shorter than 24: the notice names the fix and
        keys typed meanwhile are dropped, a key without a character code
        whole; back at 80 x 25 the screen as it was, larger at the top left."""
        t = self.start()
        t.send("e")
        self.wait_keys(t, " 101")
        for cols, rows in [(40, 10), (79, 25), (80, 23)]:
            with self.subTest(f"{cols} x {rows}"):
                t.resize(cols, rows)
                t.wait_for_text(f"Terminal too small: {cols} x {rows}")
                for line in ("Needs at least 80 x 24.", "Keys typed now are dropped.",
                             "On a serial line: stty rows 25 cols 80"):
                    t.wait_for_text(line)
                t.send(b"k\x1b[A", pause=0.1)
        t.resize(80, 25)
        t.wait_for(lambda t: t.row(1) == " console demo", what="the screen again")
        self.check_palette(t, native_bright=True)
        t.send("j")
        self.wait_keys(t, " 101 106")
        t.resize(100, 30)  # larger: the screen stays at the top left
        t.pump(0.2)
        self.assertEqual(t.row(1), " console demo")
        self.assertEqual(t.row(26), "")

    def test_termination_signals_restore_modes(self):
        for name, end, status in [
            ("Ctrl+C", lambda t: t.send(b"\x03", pause=0), 130),
            ("SIGTERM", lambda t: t.signal(signal.SIGTERM), 143),
            ("SIGHUP", lambda t: t.signal(signal.SIGHUP), 129),
        ]:
            with self.subTest(name):
                t = self.start()
                t.send("e")
                self.wait_keys(t, " 101")
                end(t)
                self.assertEqual(t.wait_exit(), status)
                self.assert_restored(t)
                # The cursor goes below the screen, which moves up one row.
                self.assertTrue(t.row(8).endswith(" 101"), "the last screen stays")
                self.assertEqual(t.cursor(), (1, 25), "on the last row")

    def test_ctrl_c_when_stuck_outside_console(self):
        t = self.start()
        t.send("l")  # 3 s without a console call
        t.send(b"\x03", pause=0.3)
        self.assertIsNone(t.poll_exit(), "the first Ctrl+C waits for the next console call")
        t.send(b"\x03", pause=0)
        self.assertEqual(t.wait_exit(timeout=1.5), 130, "the second one ends it at once")
        self.assert_restored(t)

    def test_crash_restores_modes(self):
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core file from the test
        for name, crash, signo in [
            ("abort", lambda t: t.send("a", pause=0), signal.SIGABRT),
            ("SIGSEGV", lambda t: t.signal(signal.SIGSEGV), signal.SIGSEGV),
            ("stack overflow", lambda t: t.send("o", pause=0), signal.SIGSEGV),
        ]:
            with self.subTest(name):
                t = self.start()
                crash(t)
                self.assertEqual(t.wait_exit(), -signo, "the crash is not hidden")
                self.assert_restored(t)

    def test_normal_exit_keeps_screen_and_cursor(self):
        t = self.start(preamble=b"shell$ old text\r\n")
        t.send("q")
        self.assertEqual(t.wait_exit(), 0)
        self.assert_restored(t)
        self.assertEqual(t.row(1), " console demo")
        self.assertEqual(t.row(20), "bye")
        self.assertEqual(t.row(25), "bottom row")
        self.assertNotIn("shell$", t.dump())
        self.assertEqual(t.cursor(), (7, 18))

    def test_clear_before_exit(self):
        t = self.start()
        t.send("c")
        self.assertEqual(t.wait_exit(), 0)
        self.assert_restored(t)
        self.assertEqual([t.row(y) for y in range(1, 26)], [""] * 25)
        self.assertEqual(t.cursor(), (1, 1))

    def test_not_a_terminal(self):
        expected = b"console_demo: needs a terminal on standard input and output\n"
        no_tty = subprocess.run([PROGRAM], stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual((no_tty.returncode, no_tty.stdout, no_tty.stderr), (1, b"", expected))
        # A terminal on standard input only: refused without touching it.
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        modes = subprocess.run(["stty", "-g"], stdin=slave, capture_output=True).stdout
        half = subprocess.run([PROGRAM], stdin=slave, capture_output=True)
        self.assertEqual((half.returncode, half.stdout, half.stderr), (1, b"", expected))
        self.assertEqual(subprocess.run(["stty", "-g"], stdin=slave, capture_output=True).stdout,
                         modes)

    # Drawing and waiting -------------------------------------------------

    def test_hot_loop_neither_floods_nor_slows(self):
        t = self.start()
        t.send("h")
        t.wait_for(lambda t: t.row(13).strip().isdigit(), what="the counter")
        before, first = len(t.output), t.row(13)
        t.pump(1.0)
        sent = len(t.output) - before
        self.assertNotEqual(t.row(13), first, "the counter is shown as it runs")
        t.send("x")
        t.wait_for_text("Milliseconds")
        loops = int(t.row(14).split()[1])
        ms = int(t.row(15).split()[1])
        self.assertGreater(loops * 1000 / ms, 100_000, "loops per second")
        self.assertLess(sent, 64 * 1024, "bytes sent to the terminal in a second")

    def test_key_poll_wait_sleeps(self):
        t = self.start()
        t.send("p", pause=0.1)
        cpu = t.cpu_seconds()
        t.pump(1.0)
        self.assertLess(t.cpu_seconds() - cpu, 0.3, "CPU seconds in one second of key polling")
        sent = time.monotonic()
        t.send("x", pause=0)
        t.wait_for_text("Polled 120")
        self.assertLess(time.monotonic() - sent, 0.25)

    def test_sleep_keeps_keys(self):
        t = self.start()
        t.send("s", pause=0)
        t.send("xy", pause=0)
        t.wait_for_text("Slept 300")
        self.wait_keys(t, "Keys: 115 120 121")

    def test_beep(self):
        t = self.start()
        before = len(t.output)
        t.send("b")
        t.wait_for(lambda t: b"\x07" in t.output[before:], what="the bell")


if __name__ == "__main__":
    unittest.main()
