"""aiotest-sim and aiosetup-sim on terminals other than 80 x 25: a 24-row
terminal shows the 24 screen rows that hold the cursor, one that reports no
size is 80 x 24 unless LINES and COLUMNS say otherwise, a larger one shows
the screen at its top left; keys typed while the size notice stands are
dropped; Ctrl+L redraws the whole screen and is no key.

Each window is checked against the same keys typed on an 80 x 25 terminal,
cell by cell.

Usage: e2e_terminal_sizes.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)

CTRL_L = b"\x0c"

# Terminals other than 80 x 25: what, the screen's rows, options for the
# pseudo-terminal (the size it reports, the environment).
TERMINALS = [
    ("80 x 24", 24, {}),
    ("80 x 26", 26, {}),
    ("no size reported", 24, {"reported": (0, 0)}),
    ("no size reported, LINES=25 COLUMNS=80", 25,
     {"reported": (0, 0), "env": {"LINES": "25", "COLUMNS": "80"}}),
]


def aiosetup_ready(t):
    return t.cursor() == (70, 4) and "16 exit" in t.row(4)


def aiotest_ready(t):
    return t.cursor() == (71, 5)


# Runs whose cursor reaches row 25 and goes back: the program, how it shows
# it is ready, and the keys of each step.
WALKS = {
    "aiosetup's old-key entry walked down past row 25, then key 0": (
        "aiosetup", aiosetup_ready, [b"\r" * 20, b"\r", b"\r\r", b"\r" * 3, b"0\r"]),
    "aiotest's D/A entry walked down past row 25, then a code": (
        "aiotest", aiotest_ready, [b"0u", b"6", b"\r" * 13, b"\r", b"\r\r", b"100\r"]),
}


class TerminalSizes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)

    def start(self, program, ready, env=None, **options):
        path = AIOSETUP if program == "aiosetup" else AIOTEST
        t = e2e.start(path, env=env, **options)
        self.addCleanup(t.close)
        e2e.until(t, ready, what=f"{program} ready")
        e2e.settle(t)
        return t

    def walk(self, program, ready, steps, rows=25, **options):
        """The screen and the cursor after each step. Each is also what Ctrl+L
        draws from nothing: the terminal scrolled and updated in place shows
        the same cells as one drawn whole."""
        t = self.start(program, ready, rows=rows, **options)
        seen = []
        for step, keys in enumerate(steps):
            e2e.type_entries(t, [keys])
            e2e.settle(t)
            seen.append((e2e.snapshot(t), t.cursor()))
            t.send(CTRL_L, pause=0)
            e2e.settle(t)
            self.assertEqual(e2e.changed_cells(seen[-1][0], e2e.snapshot(t)), [],
                             f"step {step}: drawn in place, then whole")
        t.send(b"\x03", pause=0)
        t.wait_exit()
        return seen

    def check_walk(self, what):
        program, ready, steps = WALKS[what]
        reference = self.walk(program, ready, steps)
        for name, rows, options in TERMINALS:
            with self.subTest(what=what, terminal=name):
                seen = self.walk(program, ready, steps, rows=rows, **options)
                for step, ((screen, cursor), (full, (x, y))) in enumerate(zip(seen, reference)):
                    top = 2 if rows == 24 and y == 25 else 1
                    shown = full[top - 1:top - 1 + rows]
                    blank = [[(" ", "default", "default", False, False)] * 80] * (rows - len(shown))
                    self.assertEqual(e2e.changed_cells(shown + blank, screen), [], f"step {step}")
                    self.assertEqual(cursor, (x, y - top + 1), f"step {step}")

    def test_aiosetup_window_follows_the_cursor(self):
        self.check_walk("aiosetup's old-key entry walked down past row 25, then key 0")

    def test_aiotest_window_follows_the_cursor(self):
        self.check_walk("aiotest's D/A entry walked down past row 25, then a code")

    def image(self):
        try:
            with open(os.path.join(self.dir, "card.bin"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def test_keys_behind_the_size_notice_are_dropped(self):
        """Narrower than 80 or shorter than 24: the notice names the fix, and
        keys typed meanwhile do nothing: back at 80 x 25 the same screen cell
        by cell, the program still at the same step, the card's stored
        address unchanged. Ctrl+C still ends the program behind the notice."""
        bench = os.path.join(self.dir, "bench.toml")
        with open(bench, "w") as f:
            f.write('[[card]]\neeprom = "card.bin"\naddress = 0x200\nserial = "VX0001"\n')
        cases = [  # program, ready, entries to get there, keys typed blind, size
            ("aiosetup", aiosetup_ready, [], b"0\r8\r", (79, 25)),
            ("aiosetup", aiosetup_ready, [b"1"], b"2\r", (80, 23)),
            ("aiotest", aiotest_ready, [], b"0u", (40, 10)),
            ("aiotest", aiotest_ready, [b"0u2"], b"x", (79, 25)),
            ("aiotest", aiotest_ready, [b"0u", b"1"], b"5\r", (79, 24)),
        ]
        for program, ready, keys, blind, (cols, rows) in cases:
            with self.subTest(program=program, keys=keys, blind=blind, size=(cols, rows)):
                t = self.start(program, ready, env={"VELTRIX_SIM_BENCH": bench})
                e2e.type_entries(t, keys)
                e2e.settle(t)
                before, cursor, image = e2e.snapshot(t), t.cursor(), self.image()
                t.resize(cols, rows)
                t.wait_for_text(f"Terminal too small: {cols} x {rows}")
                t.wait_for_text("stty rows 25 cols 80")
                t.wait_for_text("Keys typed now are dropped.")
                e2e.type_entries(t, [blind])
                e2e.settle(t)
                t.resize(80, 25)
                e2e.until(t, lambda t: e2e.snapshot(t) == before, what="the same screen")
                e2e.settle(t, quiet=0.1)
                self.assertEqual(e2e.changed_cells(before, e2e.snapshot(t)), [])
                self.assertEqual(t.cursor(), cursor)
                self.assertEqual(self.image(), image, "the stored address is unchanged")
                t.resize(cols, rows)
                t.wait_for_text(f"Terminal too small: {cols} x {rows}")
                t.send(b"\x03", pause=0)
                self.assertEqual(t.wait_exit(), 128 + signal.SIGINT)

    def test_ctrl_l_redraws_the_whole_screen(self):
        """What the terminal shows is garbled behind the program's back;
        Ctrl+L brings back every cell, at prompts and in loops, and is no
        key: item 1 goes on, the entry typed before it stays."""
        cases = [  # what, program, rows, entries to get there, keys after, what they show
            ("aiotest's address prompt", "aiotest", 25, [], b"0u",
             lambda t: "Vyber funkci" in t.row(5)),
            ("aiotest's menu", "aiotest", 25, [b"0u"], b"4",
             lambda t: "Testovani HW" in t.row(18)),
            ("item 1 measuring", "aiotest", 25, [b"0u", b"1", b"5\r"], b"x",
             lambda t: t.cursor() == (58, 12)),
            ("item 2 sweeping", "aiotest", 25, [b"0u", b"2"], b"x",
             lambda t: t.row(16) == "" and t.cursor() == (26, 5)),
            ("aiosetup's entry half typed", "aiosetup", 25, [b"1"], b"2\r",
             lambda t: t.text(69, 2, 4) == "330H"),
            ("aiosetup's entry on row 25 of 80 x 24", "aiosetup", 24, [b"\r" * 21], b"0\r",
             lambda t: "SET NEW CARD ADRESS" in t.dump()),
        ]
        for what, program, rows, keys, after, shows in cases:
            with self.subTest(what):
                ready = aiosetup_ready if program == "aiosetup" else aiotest_ready
                t = self.start(program, ready, rows=rows)
                e2e.type_entries(t, keys)
                e2e.settle(t)
                before = e2e.snapshot(t)
                t.stream.feed(b"\x1b[0;1;44m\x1b[2J\x1b[3;7Hgarbled")  # the view only
                self.assertNotEqual(e2e.snapshot(t), before)
                t.send(CTRL_L, pause=0)
                e2e.until(t, lambda t: e2e.snapshot(t) == before, what="the screen redrawn")
                e2e.settle(t, quiet=0.1)
                self.assertEqual(e2e.changed_cells(before, e2e.snapshot(t)), [])
                t.send(after, pause=0)
                e2e.until(t, shows, what=f"{after!r} taken as before")


    def test_a_huge_terminal_costs_what_80_x_25_costs(self):
        """A terminal that reports 65535 x 65535, or none with LINES and
        COLUMNS at 9999: the screen draws at the top left as on 80 x 25, in
        about the same memory (before, gigabytes or "unknown terminal
        type")."""

        def peak_kb(t):
            with open(f"/proc/{t.pid}/status") as f:
                return int(next(l for l in f if l.startswith("VmHWM")).split()[1])

        normal = self.start("aiotest", aiotest_ready)
        reference = e2e.snapshot(normal)
        base = peak_kb(normal)
        cases = [("65535 x 65535", {"reported": (65535, 65535)}),
                 ("no size, LINES=9999 COLUMNS=9999",
                  {"reported": (0, 0), "env": {"LINES": "9999", "COLUMNS": "9999"}})]
        for what, options in cases:
            with self.subTest(what):
                t = self.start("aiotest", aiotest_ready, **options)
                # The emulator shows the top left 80 x 24 of that terminal.
                self.assertEqual(e2e.changed_cells(reference[:24], e2e.snapshot(t)[:24]), [])
                self.assertLess(peak_kb(t), base + 2048)
                t.send(b"0u")
                t.wait_for_text("Vyber funkci")

    def test_terminal_type_messages(self):
        """TERM unset, unknown, or hostile: one line on standard error that
        says what is wrong, the value escaped and cut, never sent raw."""
        long_type = "x" * 120000
        cases = [  # TERM (None: unset), what the message says
            (None, "TERM is not set"),
            ("", "TERM is not set"),
            ("no-such-terminal", 'unknown terminal type "no-such-terminal"'),
            ("\x1b]2;pwned\x07", 'unknown terminal type "\\x1B]2;pwned\\x07"'),
            (long_type, 'unknown terminal type "' + "x" * 48 + '..."'),
        ]
        for program in (AIOTEST, AIOSETUP):
            for term, message in cases:
                with self.subTest(program=os.path.basename(program), term=(term or "")[:20]):
                    env = {k: v for k, v in os.environ.items() if k != "TERM"}
                    if term is not None:
                        env["TERM"] = term
                    master, slave = os.openpty()
                    try:
                        run = subprocess.run([program], stdin=slave, stdout=slave,
                                             stderr=subprocess.PIPE, env=env, timeout=10)
                    finally:
                        os.close(slave)
                        os.close(master)
                    self.assertEqual(run.returncode, 1)
                    name = os.path.basename(program)
                    self.assertEqual(run.stderr.decode(), f"{name}: {message}\n")


if __name__ == "__main__":
    unittest.main()
