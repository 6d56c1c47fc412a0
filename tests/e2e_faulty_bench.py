"""aiotest-sim end to end on a bench file with a faulty card and a living
input, in a pseudo-terminal: a held D/A bit seen through item 6 and item 1,
and a sine input that moves on the wall clock's bus.

Usage: e2e_faulty_bench.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import os
import re
import shutil
import sys
import tempfile
import time
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)

BENCH = """[[card]]
address = 0x200
inputs = [{ sine = { volts = 1.0, offset = 2.5, hz = 0.5 } }, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0]

[card.faults]
dac_bit_stuck = [[5, 0]]
"""

ROW14 = re.compile(r"Kanal:([ \d]{3})      N =([ \d]{5})   Napeti =([ \d.-]{8}) V")


class FaultyBench(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)
        path = os.path.join(self.dir, "bench.toml")
        with open(path, "w") as f:
            f.write(BENCH)
        self.t = e2e.start(AIOTEST, env={"VELTRIX_SIM_BENCH": path})
        self.addCleanup(self.t.close)
        self.t.wait_for_text("Adresa karty 0..7")
        self.t.send("0u")
        self.t.wait_for_text("Vyber funkci")
        e2e.settle(self.t)

    def shown(self, channel):
        m = ROW14.fullmatch(self.t.text(10, 14, 44))
        if not m or int(m.group(1)) != channel:
            return None
        return int(m.group(2))

    def measure(self, channel):
        t = self.t
        t.send("1")
        t.wait_for_text("Zadej cislo kanalu")
        e2e.settle(t)
        t.send(f"{channel}\r")
        t.wait_for(lambda t: self.shown(channel) is not None, what=f"channel {channel} shown")

    def test_held_dac_bit_skips_codes_on_the_wired_input(self):
        """D/A bit 5 held low: 100 (64 + 32 + 4) set by item 6 reads 68 on
        input 16; 31 has no bit 5 and reads 31."""
        t = self.t
        for dac, read in [(100, 68), (31, 31)]:
            with self.subTest(dac=dac):
                t.send("6")
                t.wait_for(lambda t: t.text(24, 11, 5) == " N = ", what="the D/A prompt")
                e2e.settle(t)
                t.send(f"{dac}\r")
                t.wait_for_text("Vyber funkci")
                e2e.settle(t)
                self.measure(16)
                t.wait_for(lambda t: self.shown(16) == read, what=f"N = {read}")
                t.send("x")
                t.wait_for(lambda t: t.cursor() == (58, 12), what="the channel prompt again")
                t.send("0\r")
                t.wait_for_text("Vyber funkci")
                e2e.settle(t)
        t.send("0")
        self.assertEqual(t.wait_exit(), 0)

    def test_sine_input_moves_within_its_peaks(self):
        """Input 1 carries 2.5 V + 1 V x sin(pi t): over 1.2 s item 1 shows
        codes between 1.5 V and 3.5 V that cover well over a volt."""
        t = self.t
        self.measure(1)
        codes = []
        end = time.monotonic() + 1.2
        while time.monotonic() < end:
            t.pump(0.05)
            code = self.shown(1)
            if code is not None:
                codes.append(code)
        low, high = 1.5 * 4096 / 5, 3.5 * 4096 / 5
        self.assertTrue(all(low - 2 <= c <= high + 2 for c in codes), codes)
        self.assertGreater(max(codes) - min(codes), 0.8 * 4096 / 5, codes)
        t.send("0")
        t.wait_for(lambda t: t.cursor() == (58, 12), what="the channel prompt again")
        t.send("0\r")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
