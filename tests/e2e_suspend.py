"""Ctrl+Z under a shell with job control (bash in a pseudo-terminal): the
program gives the terminal back with the cursor below its screen and stops;
fg brings its modes back and the whole screen, and the item goes on where it
was (the conversion-time item starts its window again, so the time it shows
is no window spent stopped). Without a shell to resume it the key is dropped
(the other end-to-end tests run the programs so). Answers to position
requests still on their way when the shell gets the terminal back are read
by the program first, so the shell never sees them as typed text.

Usage: e2e_suspend.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

import e2e_support as e2e
from pty_terminal import PtyTerminal

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)


class Suspend(unittest.TestCase):
    def shell(self, **options):
        t = PtyTerminal(["/bin/bash", "--norc", "--noprofile", "-i"], term=e2e.TERM,
                        env={"PS1": "$ ", "HISTFILE": "/dev/null"}, **options)
        self.addCleanup(t.close)
        t.wait_for_text("$")
        return t

    def test_ctrl_z_and_fg_in_the_conversion_time_item(self):
        t = self.shell()
        t.send(f"{AIOTEST}\r")
        t.wait_for(lambda t: t.cursor() == (71, 5), what="the address prompt")
        t.send("0u")
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        t.send("3", pause=0)
        t.wait_for_text("Merim dobu prevodu..")
        menu = [t.row(y) for y in range(1, 8)]
        t.send(b"\x1a", pause=0)
        t.wait_for_text("Stopped")
        # The terminal as the shell had it: colours reset, the cursor shown
        # and below the program's screen, whose rows stay readable above.
        self.assertTrue(e2e.cursor_visible(t))
        self.assertEqual(t.screen.cursor.attrs.bg, "default")
        rows = [t.row(y) for y in range(1, 26)]
        stopped_at = next(y for y, row in enumerate(rows, 1) if "Stopped" in row)
        self.assertGreaterEqual(stopped_at, 24)
        self.assertIn("Vyber funkci", "".join(rows[:6]))
        time.sleep(1.5)  # more than the whole measuring window, stopped
        t.send("fg\r", pause=0)
        t.wait_for(lambda t: [t.row(y) for y in range(1, 8)] == menu, what="the screen again")
        t.wait_for_text("Doba jednoho prevodu je:")
        shown = re.search(r"je:\s*(\d+)", t.row(22))
        self.assertIsNotNone(shown, t.row(22))
        # On the default bench a conversion takes about 40 us; a window
        # that had counted on while stopped would show milliseconds.
        self.assertLess(int(shown.group(1)), 1000, t.row(22))
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu again")
        t.send("0", pause=0)
        t.wait_for_text("$")
        t.send("exit\r", pause=0)
        self.assertEqual(t.wait_exit(), 0)

    def test_ctrl_z_in_a_memory_write(self):
        """Ctrl+Z in the 100 ms cycle of the address change's memory write:
        the job stops with the new address in the card's memory, and fg goes
        on to the check and the new map. (That the stop waits for the end of
        the write-disable, as a signal does, is not visible from here: the
        port log is written out only at the end.)"""
        directory = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, directory)
        bench = os.path.join(directory, "card.toml")
        with open(bench, "w") as f:
            f.write('[[card]]\neeprom = "card.bin"\naddress = 0x200\nserial = "VX0001"\n')
        t = self.shell()
        t.send(f"VELTRIX_SIM_BENCH={bench} {AIOSETUP}\r")
        t.wait_for(lambda t: "16 exit" in t.row(4), what="the old-key prompt")
        t.send("0\r", pause=0)
        t.wait_for(lambda t: t.row(20).endswith("360H   15"), what="the address list")
        t.send("12\r", pause=0)
        t.wait_for(lambda t: t.text(69, 3, 4) == "330H", timeout=5, what="the write")
        t.send(b"\x1a", pause=0)
        t.wait_for_text("Stopped")
        with open(os.path.join(directory, "card.bin"), "rb") as f:
            self.assertEqual(f.read(1), b"\x66", "the new address written")
        t.send("fg\r", pause=0)
        t.wait_for_text("ADDRESS SET O.K. on 330H")
        t.wait_for_text("$")
        t.send("exit\r", pause=0)
        self.assertEqual(t.wait_exit(), 0)

    def assert_shell_reads_only_what_is_typed(self, t, n):
        """Once every late answer has come, a command typed at the prompt
        runs as typed: no answer's bytes are left in the shell's input."""
        t.wait_for(lambda t: t.answers_due() == 0, what="the late answers sent")
        t.send(f"echo typed$((6*{n}))\r", pause=0)
        t.wait_for(lambda t: any(f"typed{6 * n}" in row or "not found" in row
                                 for row in t.screen.display), what="the command's output")
        self.assertIn(f"$ echo typed$((6*{n}))", [t.row(y) for y in range(1, 26)], t.dump())

    def test_late_answers_never_reach_the_shell(self):
        """A terminal whose answers come late (a slow SSH link), within the
        second the program's first request waits for one: the program reads
        every answer still due before the shell gets the terminal, at Ctrl+Z
        and at the end."""
        for delay in (0.2, 0.6, 0.9):
            with self.subTest(delay=delay):
                t = self.shell(answer_delay=delay)
                t.send(f"{AIOTEST}\r", pause=0)
                t.wait_for(lambda t: t.cursor() == (71, 5), timeout=10, what="the address prompt")
                t.send("0u", pause=0)
                menu = lambda t: t.cursor() == (26, 5) and "Vyber funkci" in t.row(5)  # noqa: E731
                t.wait_for(menu, timeout=10, what="the menu")
                t.wait_for(lambda t: t.answers_due() > 0, what="an answer on its way")
                t.send(b"\x1a", pause=0)
                t.wait_for_text("Stopped")
                self.assert_shell_reads_only_what_is_typed(t, 7)
                t.send("fg; echo status=$?\r", pause=0)
                t.wait_for(lambda t: menu(t) and "status" not in t.row(25), timeout=10,
                           what="the menu again")
                t.wait_for(lambda t: t.answers_due() > 0, what="an answer on its way")
                t.send("0", pause=0)
                t.wait_for_text("status=0", timeout=10)
                self.assert_shell_reads_only_what_is_typed(t, 8)
                t.close()

    def test_a_signal_while_stopped_and_continued_still_ends_the_program(self):
        """SIGTERM to the stopped job, then fg: it ends with 128 + 15."""
        t = self.shell()
        t.send(f"{AIOSETUP}\r")
        t.wait_for(lambda t: "16 exit" in t.row(4), what="the old-key prompt")
        t.send(b"\x1a", pause=0)
        t.wait_for_text("Stopped")
        t.send("kill -TERM %1; fg; echo status=$?\r", pause=0)
        t.wait_for_text(f"status={128 + signal.SIGTERM}")


if __name__ == "__main__":
    unittest.main()
