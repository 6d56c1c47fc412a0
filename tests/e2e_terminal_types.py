"""aiosetup-sim and aiotest-sim under the terminal types a technician meets:
GNU screen and tmux (whose erases leave their own default colours), the
Linux console (whose erases paint the colours in force) and a vt220 (no
colours). The screen emulator erases the way each type says it does, so a
cell that the program erased instead of drawing shows in the wrong colours.
Every cell is checked against the same keys on TERM=xterm after each step.

Usage: e2e_terminal_types.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import re
import subprocess
import sys
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)

CTRL_L = b"\x0c"
COLOUR_TYPES = ["screen", "tmux-256color", "linux"]


def has_bce(term):
    description = subprocess.run(["infocmp", "-1", term], capture_output=True, text=True,
                                 check=True).stdout
    return "\tbce," in description


def pc_colour(name, bold):
    """A pyte colour name as a PC colour: bright names (aixterm) and bold
    both mean 8..15."""
    if name == "default":
        return None
    if name.startswith("bright"):
        return e2e.PC_COLOURS.index(name[len("bright"):]) + 8
    return e2e.PC_COLOURS.index(name) + (8 if bold else 0)


def cells(t):
    """Each cell's character and PC colours; a blank shows only its
    background."""
    shown = []
    for y in range(1, 26):
        for x in range(1, 81):
            c = t.cell(x, y)
            fg = None if c.data == " " else pc_colour(c.fg, c.bold)
            shown.append((x, y, c.data, fg, pc_colour(c.bg, False)))
    return shown


# Runs: the program, how it shows it is ready, the keys of each step, and
# whether the characters stay the same between two runs (item 2's readings
# may move).
RUNS = {
    "aiosetup's address change": (
        "aiosetup",
        lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4),
        [b"0\r", CTRL_L, b"12\r"], True),
    "aiotest's menu, item 2, its stop key, item 4": (
        "aiotest",
        lambda t: t.cursor() == (71, 5),
        [b"0u", b"2", b"x", CTRL_L, b"4", b"x"], False),
}


class TerminalTypes(unittest.TestCase):
    def walk(self, program, ready, steps, term, bce, keep=False):
        t = e2e.Terminal([program], term=term, bce=bce, rows=25)
        self.addCleanup(t.close)
        e2e.until(t, ready, what="the program ready")
        e2e.settle(t)
        seen = [cells(t)]
        for keys in steps:
            t.send(keys, pause=0)
            e2e.until(t, lambda t: t.keys_unread() == 0, what="the keys read")
            t.pump(0.2)  # item 2 never rests: its readings go on
            seen.append(cells(t))
        return bytes(t.output) if keep else seen

    def check(self, run, terms, same_colours):
        name, ready, steps, stable = RUNS[run]
        program = AIOSETUP if name == "aiosetup" else AIOTEST
        reference = self.walk(program, ready, steps, "xterm", True)
        for term in terms:
            with self.subTest(run=run, term=term):
                seen = self.walk(program, ready, steps, term, has_bce(term))
                for step, (want, got) in enumerate(zip(reference, seen)):
                    if same_colours:
                        wrong = [g for w, g in zip(want, got) if w[3:] != g[3:] and
                                 (stable or w[2] == g[2])]
                        self.assertEqual(wrong[:5], [], f"step {step}: {len(wrong)} cells in "
                                         "the wrong colours")
                    if stable:
                        text = [g for w, g in zip(want, got) if w[2] != g[2]]
                        self.assertEqual(text[:5], [], f"step {step}: {len(text)} cells differ")

    def test_colour_terminals_show_every_cell_in_its_colours(self):
        for run in RUNS:
            self.check(run, COLOUR_TYPES, True)

    def test_a_colour_change_goes_as_one_sequence_of_what_changes(self):
        """Where the terminal's colour strings are SGR sequences, a change
        of foreground and background goes as one (ESC [ 97 ; 44 m), never
        as the two strings one after the other, and bold with its colours
        likewise on a terminal of eight colours (the Linux console)."""
        two = re.compile(rb"\x1b\[[39][0-7]m\x1b\[4[0-7]m|\x1b\[1m\x1b\[[34][0-7]m")
        for term, joined in [("xterm-256color", rb"\x1b\[9[0-7];4[0-7]m"),
                             ("linux", rb"\x1b\[1;(3[0-7];)?4[0-7]m")]:
            with self.subTest(term=term):
                seen = self.walk(AIOTEST, RUNS["aiotest's menu, item 2, its stop key, item 4"][1],
                                 [b"0u", b"2", b"x", CTRL_L, b"4", b"x"], term, has_bce(term),
                                 keep=True)
                self.assertIsNotNone(re.search(joined, seen), "no change in one sequence")
                both = two.search(seen)
                self.assertIsNone(both, f"two sequences where one does: {both and both.group()}")

    def test_a_terminal_without_colours_shows_every_character(self):
        self.check("aiosetup's address change", ["vt220"], False)


if __name__ == "__main__":
    unittest.main()
