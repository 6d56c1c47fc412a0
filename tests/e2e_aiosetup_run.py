"""aiosetup-sim end to end in an 80 x 25 pseudo-terminal: the address change
a technician makes, read back from the screen with its colours, and the
screen the program leaves behind.

Usage: e2e_aiosetup_run.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import os
import shutil
import sys
import tempfile
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)

LIGHT_GREY, LIGHT_GREEN, WHITE, BLACK = 7, 10, 15, 0
LABELS = ["200H", "208H", "210H", "218H", "220H", "228H", "230H", "238H", "300H", "308H",
          "310H", "320H", "330H", "340H", "350H", "360H"]


def map_row(key, state):
    """A row of the address map as the scan writes it."""
    text = f"{key:3d}  {LABELS[key]}"
    return text + ("  ** VALID **    VX0001" if state == "valid" else "  not active")


class AiosetupRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)

    def start(self, bench=None, preamble=b""):
        env = {}
        if bench is not None:
            env["VELTRIX_SIM_BENCH"] = os.path.join(self.dir, "bench.toml")
            with open(env["VELTRIX_SIM_BENCH"], "w") as f:
                f.write(bench)
        t = e2e.start(AIOSETUP, env=env, preamble=preamble)
        self.addCleanup(t.close)
        t.wait_for(lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4), timeout=5,
                   what="the old-key prompt")
        e2e.settle(t)
        return t

    def assert_span(self, t, x, y, text, fg, bg=BLACK):
        self.assertEqual(e2e.span(t, x, y, len(text)), (text, (fg, bg)), f"at {x},{y}")

    def assert_map(self, t, valid_key):
        for key in range(16):
            state = "valid" if key == valid_key else "not active"
            with self.subTest(key=key):
                self.assert_span(t, 1, key + 5, map_row(key, state),
                                 LIGHT_GREEN if state == "valid" else LIGHT_GREY)

    def test_address_change(self):
        """The card at 0x200 moved to 0x330 (keys 0 and 12): the map before
        and after, the prompts, the address list, the message, the cursor
        on row 24, and the screen standing after the end."""
        t = self.start(preamble=b"shell$ aiosetup-sim\r\n")
        self.assert_span(t, 4, 1, "(C) VELTRIX  V2.01  15.11.1995", LIGHT_GREEN)
        self.assert_span(t, 4, 2, "SETUP VELTRIX -  chip ZORNAC", LIGHT_GREY)
        self.assert_span(t, 46, 2, "SET OLD CARD ADRESS  : ", WHITE)
        self.assert_span(t, 2, 4, "KEY -- ADRESS MAP ---  --- S/N --- ", LIGHT_GREY)
        self.assert_span(t, 46, 4, "KEY (0..15), 16 exit : ", WHITE)
        self.assert_map(t, valid_key=0)

        t.send("0\r")
        t.wait_for(lambda t: t.row(20).endswith("360H   15"), what="the address list")
        e2e.settle(t)
        self.assert_span(t, 69, 2, "200H", WHITE)
        self.assert_span(t, 46, 3, "SET NEW CARD ADRESS  : ", WHITE)
        for n in range(16):
            self.assert_span(t, 46, n + 5, f"{LABELS[n]}   {n}", WHITE)
        self.assertEqual(t.cursor(), (70, 4))

        t.send("12")
        self.assert_span(t, 70, 4, "12", WHITE)  # the echo
        t.send("\r")
        self.assertEqual(t.wait_exit(timeout=5), 0)
        self.assert_span(t, 2, 21, "ADDRESS SET O.K. on 330H", LIGHT_GREEN)
        self.assert_span(t, 69, 3, "330H", WHITE)
        self.assert_map(t, valid_key=12)
        self.assertEqual([t.row(y)[39:] for y in range(5, 21)], [""] * 16,
                         "the address list is cleared")
        self.assertEqual(t.cursor(), (1, 24))
        # The last screen stays: not cleared, not on the alternate screen, the
        # shell's line above it overwritten, the terminal as it was.
        self.assertFalse(t.screen.on_alternate)
        self.assertNotIn("shell$", t.dump())
        self.assertEqual(t.stty(), t.initial_stty)
        self.assertTrue(e2e.cursor_visible(t))
        self.assertEqual(t.screen.cursor.attrs.fg, "default", "the colours are reset")

    def test_every_bell_in_a_serial_beeps(self):
        """A serial of six bytes 7 is six beeps on the terminal, however the
        scan's frames fall: each byte 7 written is one."""
        t = self.start(bench='[[card]]\neeprom = "card.bin"\naddress = 0x200\n'
                             'serial = "\\u0007\\u0007\\u0007\\u0007\\u0007\\u0007"\n')
        self.assertEqual(t.output.count(b"\x07"), 6)
        t.send("16\r")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(t.output.count(b"\x07"), 6)

    def test_exit_key_clears_the_screen(self):
        for prompt, keys in [("old key", "16\r"), ("new key", "0\r16\r")]:
            with self.subTest(prompt):
                t = self.start()
                t.send(keys)
                self.assertEqual(t.wait_exit(), 0)
                self.assertEqual([t.row(y) for y in range(1, t.screen.lines + 1)],
                                 [""] * t.screen.lines)
                self.assertEqual(t.stty(), t.initial_stty)


if __name__ == "__main__":
    unittest.main()
