"""aiotest-sim end to end in an 80 x 25 pseudo-terminal: the measuring items
driven as a technician drives them, the screen read back with its colours.

Usage: e2e_aiotest_items.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)

VOLTS_PER_CODE = 0.00122
LIGHT_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_MAGENTA, WHITE = 7, 9, 10, 13, 15
BLACK, BLUE = 0, 1


def code_volts(code, bipolar):
    """The input voltage that the simulated card converts to code."""
    return code * 5 / 4096 - (2.5 if bipolar else 0)


def shown_volts(code, bipolar):
    return ((code - 2048) if bipolar else code) * VOLTS_PER_CODE


def bench_text(address, codes, bipolar=False, cycle_ns=1000):
    inputs = ", ".join(repr(code_volts(c, bipolar)) for c in codes)
    return (f"[bus]\ncycle_ns = {cycle_ns}\n\n[[card]]\naddress = {address:#x}\n"
            f"range = \"{'bipolar' if bipolar else 'unipolar'}\"\ninputs = [{inputs}]\n"
            "dac_to_input = 0\n")


class AiotestItems(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)

    def start(self, bench=None, **env):
        if bench is not None:
            path = os.path.join(self.dir, "bench.toml")
            with open(path, "w") as f:
                f.write(bench)
            env["VELTRIX_SIM_BENCH"] = path
        t = e2e.start(AIOTEST, env=env)
        self.addCleanup(t.close)
        t.wait_for_text("Adresa karty 0..7")
        return t

    def to_menu(self, t, address_key, polarity):
        t.send(address_key + polarity)
        t.wait_for_text("Vyber funkci")
        e2e.settle(t)

    def assert_span(self, t, x, y, text, fg, bg=BLACK):
        self.assertEqual(e2e.span(t, x, y, len(text)), (text, (fg, bg)), f"at {x},{y}")

    def assert_menu_waits(self, t):
        """The menu drawn in full, its prompt waiting at column 26."""
        self.assert_span(t, 10, 5, "Vyber funkci:", LIGHT_GREY)
        self.assert_span(t, 24, 5, " : ", WHITE, BLUE)
        for digit, x, y, text in [(0, 32, 5, "Konec testu"), (1, 12, 6, "Test zvoleneho kanalu"),
                                  (4, 12, 9, "Test I/O linek"), (6, 12, 11, "D/A data")]:
            self.assert_span(t, x, y, str(digit), WHITE, BLUE)
            self.assert_span(t, x + 2, y, text, WHITE)
        self.assertEqual(t.cursor(), (26, 5))

    def test_channel_item(self):
        """The typical run: card at 0x230 ("3"), bipolar; channel 5 shown as
        code and volts in its colours; channel 1 after it; the last
        display stopped with "0" and the entry 0 end the program."""
        codes = [0, 100, 2048, 4095, 2867] + [1000] * 11
        t = self.start(bench_text(0x230, codes, bipolar=True))
        self.to_menu(t, "3", "b")
        self.assert_span(t, 39, 3, "Polarita : ", LIGHT_GREY)
        self.assert_span(t, 50, 3, "Bipolarni", LIGHT_GREEN)
        self.assert_span(t, 50, 5, "Adresa karty: ", LIGHT_GREEN)
        self.assert_span(t, 64, 5, "230H", WHITE)
        self.assert_menu_waits(t)

        t.send("1")
        t.wait_for_text("Zadej cislo kanalu")
        e2e.settle(t)
        self.assert_span(t, 14, 12, "Zadej cislo kanalu 1..16 (0 - konec testu)", LIGHT_GREY)
        self.assert_span(t, 56, 12, " : ", WHITE, BLUE)
        self.assertEqual(t.cursor(), (58, 12))
        t.send("5")
        self.assert_span(t, 58, 12, "5", WHITE, BLUE)  # the echo

        cases = [  # entry, channel, row 14 from column 25
            ("5", 5, "N = 2867   Napeti =   0.999 V"),
            ("1", 1, "N =    0   Napeti =  -2.499 V"),
            ("3", 3, "N = 2048   Napeti =   0.000 V"),
            ("4", 4, "N = 4095   Napeti =   2.497 V"),
        ]
        for entry, channel, line in cases:
            with self.subTest(entry=entry):
                if entry != "5":
                    t.send(entry)
                t.send("\r")
                t.wait_for(lambda t: t.text(25, 14, len(line)) == line, what=line)
                self.assert_span(t, 10, 14, f"Kanal:{channel:3d}", LIGHT_GREY)
                self.assert_span(t, 25, 14, line, LIGHT_GREY)
                self.assert_span(t, 50, 8, "Ukonceni -> cokoli", LIGHT_GREEN)
                self.assertEqual(t.row(12)[55:], "", "the entry field is cleared")
                t.send("0" if entry == "4" else "x")  # any key stops it
                t.wait_for(lambda t: t.cursor() == (58, 12), what="the channel prompt again")
                e2e.settle(t)
                self.assertEqual(t.row(8)[49:], "", "the stop hint is cleared")
                self.assert_span(t, 25, 14, line, LIGHT_GREY)  # the last display stays
                self.assert_span(t, 56, 12, " : ", WHITE, BLUE)
        t.send("0\r")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual([t.row(y) for y in range(1, t.screen.lines + 1)], [""] * t.screen.lines,
                         "cleared at the end")

    def test_all_channels_item(self):
        """Sixteen cells of 19 characters in four rows, each in light grey;
        the stop key clears the grid and is no menu choice."""
        codes = [0, 1, 409, 1000, 1638, 2047, 2048, 2049, 2457, 3000, 3276, 3500, 3686, 4000,
                 4094, 4095]
        t = self.start(bench_text(0x300, codes))
        self.to_menu(t, "4", "u")
        t.send("2")
        t.wait_for(lambda t: t.text(61, 16, 7) == "Kan. 16", what="the grid")
        t.pump(0.1)
        for channel, code in enumerate(codes, 1):
            x, y = 20 * ((channel - 1) % 4) + 1, 13 + (channel - 1) // 4
            with self.subTest(channel=channel):
                self.assert_span(t, x, y, f"Kan. {channel:2d} Zm. {shown_volts(code, False):6.3f}V",
                                 LIGHT_GREY)
        self.assertEqual(t.text(61, 16, 19), "Kan. 16 Zm.  4.996V")
        self.assert_span(t, 50, 8, "Ukonceni -> cokoli", LIGHT_GREEN)
        t.send("3")  # stops the item; the menu does not take it as item 3
        t.wait_for(lambda t: t.row(13) == "", what="the grid cleared")
        e2e.settle(t)
        self.assertEqual([t.row(y) for y in range(13, 17)], [""] * 4)
        self.assertEqual(t.row(8)[49:], "")
        self.assert_menu_waits(t)
        t.send("0")
        self.assertEqual(t.wait_exit(), 0)

    def test_conversion_time_then_io_lines(self):
        """Item 3 shows the time of one conversion (39 bus cycles of 1 us)
        in magenta with the micro sign; "4" typed during its window waits in
        the queue and starts item 4, whose row 18 counts in light blue with
        the looped-back byte; the last line shown is the last written."""
        log = os.path.join(self.dir, "ports.log")
        t = self.start(VELTRIX_SIM_PORTLOG=log)
        self.to_menu(t, "0", "u")
        t.send("3")
        t.wait_for_text("Merim dobu prevodu..")
        self.assert_span(t, 50, 8, "Merim dobu prevodu..", LIGHT_GREEN)
        t.send("4")  # typed while the window runs
        t.wait_for(lambda t: "sec" in t.row(22), timeout=3, what="the conversion time")
        text, pair = e2e.span(t, 10, 22, 33)
        self.assertEqual(pair, (LIGHT_MAGENTA, BLACK))
        m = re.fullmatch(r"Doba jednoho prevodu je: ([ \d]{4})\u00b5sec", text)
        self.assertIsNotNone(m, text)
        self.assertTrue(39 <= int(m.group(1)) < 100, f"{m.group(1)} us for 39 accesses of 1 us")
        self.assertIn("\u00b5".encode(), t.output, "the micro sign as U+00B5")

        row18 = re.compile(r"Testovani HW Output/Input linek ([ \d]{3}) / ([ \d]{3})   ")
        t.wait_for(lambda t: row18.fullmatch(t.text(10, 18, 44)), what="item 4 running")
        self.assert_span(t, 50, 7, "Zapis + cteni I/O..", LIGHT_GREEN)
        # Over item 3's longer hint, whose last two dots stay.
        self.assert_span(t, 50, 8, "Ukonceni -> cokoli..", LIGHT_GREEN)
        self.assertEqual(t.text(10, 22, 25), "Doba jednoho prevodu je: ", "row 22 stays")
        seen = set()
        for _ in range(5):
            t.pump(0.05)
            count, read_back = row18.fullmatch(t.text(10, 18, 44)).groups()
            self.assertEqual(count, read_back, "the outputs looped back to the inputs")
            seen.add(count)
        self.assertGreater(len(seen), 1, "the count runs")
        self.assert_span(t, 10, 18, t.text(10, 18, 44), LIGHT_BLUE)
        t.send("x")  # stops item 4; not a menu choice
        t.wait_for(lambda t: t.row(7)[49:] == "", what="item 4 stopped")
        e2e.settle(t)
        self.assertEqual(t.row(8)[49:], "")
        self.assert_menu_waits(t)
        last_shown = int(row18.fullmatch(t.text(10, 18, 44)).group(1))
        self.assert_span(t, 10, 18, t.text(10, 18, 44), LIGHT_BLUE)  # the last line stays
        t.send("0")
        self.assertEqual(t.wait_exit(), 0)
        writes = [a for a in e2e.read_port_log(log) if a.startswith("out 0x200 ")]
        self.assertEqual(int(writes[-1].split()[2], 16), last_shown,
                         "the last count written is the one left on the screen")


    def test_prompts_and_the_menu_sleep_while_no_key_comes(self):
        """Waiting for a key, the program sleeps in the kernel until one
        comes: it does not wake by itself (its context switches stand
        still), at the address prompt, the menu and the channel prompt."""
        t = self.start()

        def switches():
            with open(f"/proc/{t.pid}/status") as f:
                fields = dict(line.split(":", 1) for line in f)
            return int(fields["voluntary_ctxt_switches"]) + int(
                fields["nonvoluntary_ctxt_switches"])

        for where, keys, ready in [
                ("address prompt", b"", lambda t: t.cursor() == (71, 5)),
                ("menu", b"0u", lambda t: t.cursor() == (26, 5)),
                ("channel prompt", b"1", lambda t: "Kanal" in t.dump() or t.cursor() != (26, 5))]:
            with self.subTest(where):
                t.send(keys)
                e2e.until(t, ready, what=where)
                e2e.settle(t, quiet=0.1)
                before = switches()
                t.pump(0.5)
                # Before, the menu woke about 100 times a second.
                self.assertLessEqual(switches() - before, 3)


if __name__ == "__main__":
    unittest.main()
