"""Whatever a technician's fingers find, or a slow line splits, at every
prompt of aiotest-sim and aiosetup-sim, in an 80 x 25 pseudo-terminal: the
program keeps running, a refused entry is asked for again with the screen
outside the entry field unchanged, cell by cell, and the port log shows no
card access that the prompt's rules do not ask for.

Usage: e2e_hostile_input.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]
The environment variable VELTRIX_ERASE_KEY names the build's erase entry.
"""

import contextlib
import os
import shutil
import sys
import tempfile
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)
ERASE_KEY = os.environ.get("VELTRIX_ERASE_KEY", "173")
BENCHES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "benches")

# Keys that no key prompt of either program offers; each prompt adds the
# characters it does not take, and a paste of them.
NOT_KEYS = [e2e.FUNCTION_KEYS, e2e.ODD_SEQUENCES, e2e.ALT_KEYS, e2e.MOUSE_AND_PASTE,
            e2e.CONTROL_KEYS + b"\r\n\x7f\x08", e2e.FOREIGN]

# Entries that every number prompt refuses; each prompt adds the numbers
# outside its range. Typed one after the other, each with its Enter.
NOT_NUMBERS = [b"abc", b"12x", b"0x10", b"5.0", b"+-3", b"-", b"4294967297", b"2147483648",
               b"1234567890123456789012345678901234567890", b"abc 999999 -x"]
# Entries whose echo tells what the field took: keys without text are
# dropped, Backspace takes back, the field holds what fits of 40 digits or
# a pasted 10 KB line, and the part that did not fit is not read.
ECHOED = [
    ("keys without text around a word",
     e2e.FUNCTION_KEYS + b"x" + e2e.ODD_SEQUENCES + e2e.CONTROL_KEYS + e2e.FOREIGN, "x"),
    ("Alt keys, mouse reports and paste markers around a word",
     e2e.ALT_KEYS + b"z" + e2e.MOUSE_AND_PASTE, "z"),
    ("taken back", b"12345\x7f\x7f\x7f\x7f\x7fz", "z"),
    ("40 digits with leading zeros", b"0" * 39 + b"5", None),
    ("a pasted 10 KB line", b"9" * 10240, None),
]


class HostileInput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)

    def start(self, program, bench=None):
        log = os.path.join(self.dir, f"ports{len(os.listdir(self.dir))}.log")
        env = {"VELTRIX_SIM_PORTLOG": log}
        if bench:
            env["VELTRIX_SIM_BENCH"] = os.path.join(self.dir, bench)
            shutil.copy(os.path.join(BENCHES, bench), env["VELTRIX_SIM_BENCH"])
        t = e2e.start(program, env=env)
        self.addCleanup(t.close)
        return t, log

    @contextlib.contextmanager
    def case(self, name, where):
        """Names the case in a failure and stops there: the cases after it
        would only time out on a program in another state."""
        try:
            yield
        except AssertionError as failure:
            raise AssertionError(f"{name}, at {where}: {failure}") from None

    def assert_running(self, t):
        self.assertIsNone(t.poll_exit(), f"the program ended; screen:\n{t.dump()}")

    def assert_unchanged(self, t, before, field=None):
        changes = e2e.changed_cells(before, e2e.snapshot(t), field)
        self.assertEqual(changes[:5], [], f"{len(changes)} cells changed; screen:\n{t.dump()}")

    def check_key_prompt(self, t, cursor, not_offered):
        """Keys the prompt does not take change nothing and leave it waiting."""
        e2e.settle(t)
        before = e2e.snapshot(t)
        self.assertEqual(t.cursor(), cursor)
        e2e.type_entries(t, NOT_KEYS + [not_offered])
        e2e.type_split(t)
        e2e.type_slowly(t, (not_offered * 10240)[:10240] + b"\r")  # a paste
        e2e.settle(t)
        self.assert_running(t)
        self.assert_unchanged(t, before)
        self.assertEqual(t.cursor(), cursor)

    def check_number_prompt(self, t, field, out_of_range):
        """A refused entry is echoed in its field only, and after the Enter
        the prompt asks again: the screen is as before, the cursor at the
        start of the empty field."""
        x, y, room = field
        t.wait_for(lambda t: t.cursor() == (x, y), what="the number prompt")
        e2e.settle(t)
        before = e2e.snapshot(t)

        with self.case("function keys split over a slow line", f"the number prompt at {x},{y}"):
            e2e.type_split(t)
            e2e.settle(t)
            self.assert_unchanged(t, before)
            self.assertEqual(t.cursor(), (x, y))

        def asked_again():
            e2e.until(t, lambda t: t.cursor() == (x, y) and t.text(x, y, room).strip() == "",
                      what="the prompt asking again")
            e2e.settle(t, quiet=0.01)
            self.assert_running(t)
            self.assert_unchanged(t, before)

        for name, typed, echo in ECHOED:
            with self.case(name, f"the number prompt at {x},{y}"):
                e2e.type_slowly(t, typed)
                echo = typed.decode()[:room] if echo is None else echo
                e2e.until(t, lambda t: t.text(x, y, room).rstrip() == echo, what=f"echo {echo!r}")
                e2e.settle(t, quiet=0.01)
                self.assert_unchanged(t, before, field)
                t.send(b"\r", pause=0)
                asked_again()
        with self.case("refused entries", f"the number prompt at {x},{y}"):
            e2e.type_entries(t, [n + b"\r" for n in NOT_NUMBERS + out_of_range])
            asked_again()

    def test_aiotest_prompts(self):
        """The address, polarity and menu keys, the channel entry of item 1
        and the D/A entry of item 6; all the card sees is the start-up's 0 on
        the digital outputs and the one D/A code accepted at the end."""
        t, log = self.start(AIOTEST)
        t.wait_for_text("Adresa karty 0..7")
        self.check_key_prompt(t, (71, 5), b"89abcxyzXYZ!@# ")
        t.send("0")
        t.wait_for_text("Polarita")
        self.check_key_prompt(t, (69, 3), b"0123456789acdxyzACDXYZ!@# ")
        t.send("u")
        t.wait_for_text("Vyber funkci")
        self.check_key_prompt(t, (26, 5), b"9abcxyzABCXYZ!@# -+")

        t.send("1")
        t.wait_for_text("Zadej cislo kanalu")
        self.check_number_prompt(t, (58, 12, 20), [b"17", b"-1", b"255", b"256", b"257", b"65535",
                                                   b"65537", b"2147483647"])
        t.send("0\r")  # leaves item 1 without a measurement
        t.wait_for(lambda t: t.row(12) == "" and t.cursor() == (26, 5), what="the menu")

        t.send("6")
        t.wait_for_text(" N = ")
        self.check_number_prompt(t, (29, 11, 20), [b"4096", b"-1", b"65535", b"65536", b"69631",
                                                   b"70000", b"2147483647"])
        t.send("4095\r")
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        self.assertEqual(t.text(24, 11, 9), " N = 4095")
        t.send("0")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(e2e.read_port_log(log),
                         ["out 0x200 0x00", "out 0x203 0x3f", "out 0x203 0x7f"])

    def type_cut_off(self, t, keys):
        """Alt+[ (Esc and "[", a function key's first bytes) with nothing more
        for three times the 100 ms Esc delay, then keys: the cut-off start is
        dropped, the keys count."""
        t.send(b"\x1b[", pause=0)
        e2e.settle(t)
        t.pump(0.3)
        t.send(keys, pause=0)

    def test_keys_after_a_cut_off_sequence(self):
        """At the aiotest menu and its D/A entry, and at both aiosetup
        prompts: the keys typed after a cut-off sequence are taken."""
        t, _ = self.start(AIOTEST)
        t.wait_for_text("Adresa karty 0..7")
        t.send("0")
        t.wait_for_text("Polarita")
        t.send("u")
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        self.type_cut_off(t, b"6")
        t.wait_for(lambda t: t.cursor() == (29, 11), what="the D/A entry")
        self.type_cut_off(t, b"4095\r")
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        self.assertEqual(t.text(24, 11, 9), " N = 4095")
        self.type_cut_off(t, b"0")
        self.assertEqual(t.wait_exit(), 0)

        t, _ = self.start(AIOSETUP)
        t.wait_for(lambda t: t.cursor() == (70, 4), what="the old-key prompt")
        self.type_cut_off(t, b"0\r")
        t.wait_for(lambda t: t.row(20).endswith("360H   15"), what="the address list")
        self.type_cut_off(t, b"16\r")
        self.assertEqual(t.wait_exit(), 0)

    def test_aiosetup_prompts(self):
        """The old and the new key (the erase entry refused at the old one):
        the cards see the first scan and nothing else, access for access the
        same as a run that only asks and leaves."""
        t, log = self.start(AIOSETUP)
        field = (70, 4, 11)
        self.check_number_prompt(t, field, [b"17", b"-1", b"1016", b"99999", b"2147483647", b"65536",
                                            b"65552", ERASE_KEY.encode()])
        t.send("0\r")
        t.wait_for(lambda t: t.row(20).endswith("360H   15"), what="the address list")
        self.check_number_prompt(t, field, [b"17", b"-1", b"-16", b"99999", b"2147483647", b"65552",
                                            str(65536 + int(ERASE_KEY)).encode()])
        t.send("16\r")
        self.assertEqual(t.wait_exit(), 0)

        plain, plain_log = self.start(AIOSETUP)
        plain.wait_for(lambda t: t.cursor() == (70, 4), what="the old-key prompt")
        plain.send("0\r16\r")
        self.assertEqual(plain.wait_exit(), 0)
        self.assertEqual(e2e.read_port_log(log), e2e.read_port_log(plain_log))

    def test_aiosetup_repeat_question(self):
        """A memory that takes no write: the repeat question takes Esc, or F5
        split over a slow line, as another pass (any key but "n" or "N" is:
        F5 as its 0, whose queued scan code 63 the next prompt echoes as "?",
        and no other byte of it), drops Alt+N, and "N" ends."""
        t, _ = self.start(AIOSETUP, bench="faulty-eeprom.toml")
        t.wait_for(lambda t: t.cursor() == (70, 4), what="the old-key prompt")
        for answer, ends, field in [(b"\x1b", False, ""), ([b"\x1b[15~"], False, "?"),
                                    (b"\x1bN\x1bnN", True, None)]:
            with self.subTest(answer=answer):
                t.send("0\r12\r")
                t.wait_for(lambda t: t.text(46, 6, 12) == "repeat, Y/N ", timeout=5,
                           what="the repeat question")
                self.assertEqual(t.text(46, 4, 22), "EEPROM write ERROR !!!")
                e2e.settle(t)
                if isinstance(answer, list):
                    e2e.type_split(t, answer)
                else:
                    t.send(answer, pause=0)
                if ends:
                    self.assertEqual(t.wait_exit(), 0)
                    self.assertEqual(t.cursor(), (10, 24))
                else:
                    t.wait_for(lambda t: t.text(46, 4, 23) == "KEY (0..15), 16 exit : "
                               and t.cursor() == (70 + len(field), 4), what="another pass")
                    e2e.settle(t)
                    self.assertEqual(t.text(69, 2, 4), "200H", "the old label stays")
                    self.assertEqual(t.text(70, 4, 11).strip(), field, "what the field took")
                    if field:
                        t.send(b"\x7f", pause=0)  # taken back for the next pass


if __name__ == "__main__":
    unittest.main()
