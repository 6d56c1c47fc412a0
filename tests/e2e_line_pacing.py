"""aiotest-sim on a pseudo-terminal at its default speed, whose far end may be
slower than anything the line reports: after each frame the program asks the
terminal where its cursor is and sends the next frame only once the answer
comes, serving keys meanwhile; a terminal that never answers is asked once
(and again after Ctrl+L) and gets at most one frame a second.

Usage: e2e_line_pacing.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import os
import sys
import time
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)

REQUEST = b"\x1b[6n"
# Every reading changes all the time, so every frame of item 2 is new.
LIVING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "benches",
                      "living-inputs.toml")


class LinePacing(unittest.TestCase):
    def test_the_next_frame_waits_for_the_answer(self):
        """The terminal answers by hand: while it does not, item 2 sends
        nothing more, its stop key is still read; the answer brings the
        menu."""
        t = e2e.start(AIOTEST, answers=False)
        self.addCleanup(t.close)

        def answer(t):
            t.wait_for(lambda t: t.output.endswith(REQUEST), what="a request")
            t.screen.answers.clear()
            data = b"\x1b[5;26R"
            t.answered += len(data)
            os.write(t.master, data)

        answer(t)  # the probe before the first frame
        t.wait_for(lambda t: t.cursor() == (71, 5), what="the address prompt")
        t.send("0u", pause=0)
        answer(t)
        t.wait_for(lambda t: "Vyber funkci" in t.row(5), what="the menu")
        t.send("2", pause=0)
        answer(t)
        answer(t)  # item 2 sweeps on: a frame a request
        t.pump(0.3)
        self.assertTrue(t.output.endswith(REQUEST), "nothing sent while no answer came")
        t.send("x", pause=0)
        e2e.until(t, lambda t: t.keys_unread() == 0, what="the stop key read")
        t.pump(0.2)
        self.assertTrue(t.output.endswith(REQUEST), "the menu waits for the answer too")
        answer(t)
        t.wait_for(lambda t: t.row(16) == "" and t.cursor() == (26, 5), what="the menu again")

    def test_a_terminal_that_never_answers_is_asked_once_and_after_ctrl_l(self):
        t = e2e.start(AIOTEST, answers=False)
        self.addCleanup(t.close)
        started = time.monotonic()
        t.wait_for(lambda t: t.cursor() == (71, 5), what="the address prompt")
        self.assertLess(time.monotonic() - started, 3.0)
        t.send("0u2", pause=0)
        t.pump(0.5)
        t.send("x", pause=0)
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        self.assertEqual(t.output.count(REQUEST), 1, "asked once, before the first frame")
        t.send(b"\x0c", pause=0)  # Ctrl+L asks once more, after the redrawn frame
        t.wait_for(lambda t: t.output.count(REQUEST) == 2, what="the second request")
        e2e.settle(t, quiet=0.1)
        self.assertEqual(t.output.count(REQUEST), 2)
        t.send(b"\x03", pause=0)
        t.wait_exit()

    def test_a_silent_terminal_gets_at_most_one_frame_a_second(self):
        """Item 2's readings change all the time; on a terminal that never
        answers the screen changes at most once a second (over 3 s at most
        4 times, whatever the reads' timing), and a key's answer, the menu,
        still comes."""
        t = e2e.start(AIOTEST, answers=False, env={"VELTRIX_SIM_BENCH": LIVING})
        self.addCleanup(t.close)
        t.wait_for(lambda t: t.cursor() == (71, 5), what="the address prompt")
        t.send("0u", pause=0)
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        t.send("2", pause=0)
        t.wait_for(lambda t: "Kan. 16" in t.row(16), what="item 2's readings")
        shown, changes = list(t.screen.display), 0
        end = time.monotonic() + 3.0
        while time.monotonic() < end:
            t.pump(0.005)
            if t.screen.display != shown:
                shown, changes = list(t.screen.display), changes + 1
        self.assertGreaterEqual(changes, 1, "the readings are drawn")
        self.assertLessEqual(changes, 4, "at most one frame a second")
        t.send("x", pause=0)
        t.wait_for(lambda t: t.row(16) == "" and t.cursor() == (26, 5), what="the menu again")

    def test_an_answering_terminal_is_asked_after_each_frame(self):
        """The terminal answers as it reads: frames flow, each followed by
        its request, and the program ends as usual."""
        t = e2e.start(AIOTEST)
        self.addCleanup(t.close)
        t.wait_for(lambda t: t.cursor() == (71, 5), what="the address prompt")
        t.send("0u2", pause=0)
        t.pump(0.3)
        t.send("0", pause=0)
        self.assertEqual(t.wait_exit(), 0)
        self.assertGreater(t.output.count(REQUEST), 2)


if __name__ == "__main__":
    unittest.main()
