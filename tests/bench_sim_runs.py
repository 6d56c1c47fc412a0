"""End-to-end tests of the simulated bench as a tool, through the built -sim
programs: bench files and their errors, a card memory that lasts from one run
to the next, the port log and the trace of the memory lines.

Usage: bench_sim_runs.py AIOTEST_SIM AIOSETUP_SIM IMAGE_WRITER [unittest arguments]
Runs under Debian's /usr/bin/python3 with python3-pyte (tests/pty_terminal.py).
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from pty_terminal import PtyTerminal

if __name__ == "__main__":
    AIOTEST, AIOSETUP, WRITER = (sys.argv.pop(1) for _ in range(3))
BENCHES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "benches")

# The conversion of channel 6 (multiplexer channel 5) at 0x300 of an input
# that reads 0x9A5: the three multiplexer writes, then per step the trial's
# high and low parts and the comparator read (bit 0; bit 1 is the memory's
# idle data line, high).
COMPARATOR = [0, 1, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0]
TRIAL_LOW = [0x00, 0x00, 0x00, 0x00, 0x80, 0xC0, 0xA0, 0xB0, 0xA8, 0xA4, 0xA6, 0xA5]
TRIAL_HIGH = [0x58, 0x5C, 0x5A, 0x59] + [0x59] * 8
CONVERSION = ["out 0x302 0x50"] * 3 + [
    line
    for high, low, bit in zip(TRIAL_HIGH, TRIAL_LOW, COMPARATOR)
    for line in (f"out 0x302 0x{high:02x}", f"out 0x301 0x{low:02x}", f"in 0x301 0x{2 | bit:02x}")
]
LOG_LINE = re.compile(r"^(\d+)\.(\d{3}) (out|in) (0x[0-9a-f]{3,4}) (0x[0-9a-f]{2})$")


def read_log(path):
    """The port log's lines without their times; asserts every line's form
    and that the times never go back."""
    with open(path) as f:
        text = f.read()
    assert text.endswith("\n"), "the log ends in a torn line"
    accesses, last = [], -1
    for line in text.splitlines():
        m = LOG_LINE.match(line)
        assert m, f"not a log line: {line!r}"
        ns = int(m.group(1)) * 1000 + int(m.group(2))
        assert ns >= last, f"time goes back at {line!r}"
        last = ns
        accesses.append(line.split(" ", 1)[1])
    return accesses


def decode_trace(path, card):
    """The memory instructions sigrok-cli finds on one card's lines: tuples
    such as ("READ", 0, 0x40), ("WRITE", 0, 0x60), ("EWEN",), ("EWDS",)."""
    channels = f"cs={card}_cs:sk={card}_sk:si={card}_di:so={card}_do"
    out = subprocess.run(
        ["sigrok-cli", "-I", "vcd", "-i", path, "-P",
         f"microwire:{channels},eeprom93xx:addresssize=6:wordsize=8", "-A", "eeprom93xx"],
        capture_output=True, text=True, check=True, timeout=60).stdout
    names = {"Read word": "READ", "Write word": "WRITE", "Write enable": "EWEN",
             "Write disable": "EWDS", "Erase all memory": "ERAL"}
    instructions = []
    for line in out.splitlines():
        text = line.split(": ", 1)[1]
        if text in names:
            instructions.append([names[text]])
        elif text.startswith(("Address: ", "Data: ")):
            instructions[-1].append(int(text.split(": ")[1], 16))
    return [tuple(i) for i in instructions]


def scan_reads(serial_code, serial):
    """One card's part of an address map scan: location 0, then the serial."""
    return [("READ", 0, serial_code)] + [("READ", i + 1, ord(c)) for i, c in enumerate(serial)]


class BenchSimRuns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-bench-")
        self.addCleanup(shutil.rmtree, self.dir)

    def bench(self, name, text=None):
        """A bench file in the test's directory: a shipped one, or text."""
        path = os.path.join(self.dir, name)
        if text is None:
            shutil.copy(os.path.join(BENCHES, name), path)
        else:
            with open(path, "w") as f:
                f.write(text)
        return path

    def start(self, program, **env):
        t = PtyTerminal([program], env=env)
        self.addCleanup(t.close)
        return t

    def image(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    # A bench that cannot be used ------------------------------------------

    def test_bad_bench_is_reported_before_the_terminal(self):
        """One line naming file, line and key, status 1, and the terminal is
        not even looked at (standard input and output are no terminal here)."""
        bad = self.bench("bench.toml", '[[card]]\naddress = 0x300\n\n[[card]]\n'
                                       'serial = "VX0002"\naddress = 0x3f9\n')
        good = self.bench("default.toml")
        lonely = os.path.join(self.dir, "lonely.fifo")  # a log nobody reads: not waited on
        os.mkfifo(lonely)
        victim = os.path.join(self.dir, "victim")  # what planted links at the logs name
        with open(victim, "w") as f:
            f.write("kept")
        planted = os.path.join(self.dir, "planted.log")
        os.symlink(victim, planted)
        cases = [
            ({"VELTRIX_SIM_BENCH": bad},
             f"{bad}:6: card[2].address: 0x3f9 is not a multiple of 8\n"),
            ({"VELTRIX_SIM_BENCH": os.path.join(self.dir, "none.toml")},
             f"{self.dir}/none.toml: cannot be read: No such file or directory\n"),
            ({"VELTRIX_SIM_PORTLOG": os.path.join(self.dir, "none", "ports.log")},
             f"VELTRIX_SIM_PORTLOG: {self.dir}/none/ports.log cannot be written: "
             "No such file or directory\n"),
            ({"VELTRIX_SIM_BENCH": good, "VELTRIX_SIM_VCD": self.dir},
             f"VELTRIX_SIM_VCD: {self.dir} cannot be written: Is a directory\n"),
            ({"VELTRIX_SIM_PORTLOG": lonely},
             f"VELTRIX_SIM_PORTLOG: {lonely} cannot be written: a FIFO without a reader\n"),
            ({"VELTRIX_SIM_PORTLOG": planted},
             f"VELTRIX_SIM_PORTLOG: {planted} cannot be written: a symbolic link\n"),
            ({"VELTRIX_SIM_BENCH": good, "VELTRIX_SIM_VCD": planted},
             f"VELTRIX_SIM_VCD: {planted} cannot be written: a symbolic link\n"),
        ]
        for program in (AIOTEST, AIOSETUP):
            for env, message in cases:
                with self.subTest(program=os.path.basename(program), env=env):
                    run = subprocess.run([program], env={**os.environ, **env},
                                         stdin=subprocess.DEVNULL, capture_output=True,
                                         text=True, timeout=10)
                    name = os.path.basename(program)
                    self.assertEqual((run.returncode, run.stderr), (1, f"{name}: {message}"))
                    self.assertEqual(run.stdout, "")
        with open(victim) as f:
            self.assertEqual(f.read(), "kept")
        # A good bench gets as far as the terminal check.
        run = subprocess.run([AIOSETUP], env={**os.environ, "VELTRIX_SIM_BENCH": good},
                             stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("terminal", run.stderr)

    # Runs sharing a bench ---------------------------------------------------

    def refused_run(self, program, bench):
        """A run that must not get its image: its status and standard error
        (its standard input is no terminal, so a run that got it would end at
        the terminal check instead)."""
        run = subprocess.run([program], env={**os.environ, "VELTRIX_SIM_BENCH": bench},
                             stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
        return run.returncode, run.stderr

    def test_one_image_is_held_by_one_writer_or_by_readers(self):
        """While aiosetup-sim has the image, no other run gets it; aiotest-sim
        runs share it with each other but not with aiosetup-sim. The refusal
        names the image and the process that has it."""
        bench = self.bench("bench.toml", '[[card]]\neeprom = "card.bin"\naddress = 0x200\n'
                                         'serial = "VX0001"\n')
        setup = self.start(AIOSETUP, VELTRIX_SIM_BENCH=bench)
        setup.wait_for(lambda t: "KEY (0..15), 16 exit" in t.row(4), timeout=10, what="the map")
        for program in (AIOSETUP, AIOTEST):
            with self.subTest(second=os.path.basename(program)):
                self.assertEqual(self.refused_run(program, bench),
                                 (1, f"{os.path.basename(program)}: {bench}:2: card[1].eeprom: "
                                     f"card.bin is in use by process {setup.pid} (aiosetup-sim)\n"))
        setup.send("16\r")
        self.assertEqual(setup.wait_exit(timeout=10), 0)

        readers = [self.start(AIOTEST, VELTRIX_SIM_BENCH=bench) for _ in range(2)]
        for reader in readers:
            reader.wait_for_text("Adresa karty 0..7")
        status, message = self.refused_run(AIOSETUP, bench)
        self.assertEqual(status, 1)
        self.assertRegex(message, rf"^aiosetup-sim: {re.escape(bench)}:2: card\[1\]\.eeprom: "
                                  rf"card\.bin is in use "
                                  rf"by process ({readers[0].pid}|{readers[1].pid}) \(aiotest-sim\)\n$")

    # Bounded logs -------------------------------------------------------------

    def test_log_cut_at_its_limit_is_reported_after_the_terminal(self):
        """Item 1 logs tens of kB a second; a log limited to 4096 bytes ends
        with a line saying it was cut, and the program says so once the
        terminal is restored, with status 1."""
        bench = self.bench("bench.toml", "[[card]]\naddress = 0x300\n\n[logs]\nlimit_bytes = 4096\n")
        log = os.path.join(self.dir, "ports.log")
        t = self.start(AIOTEST, VELTRIX_SIM_BENCH=bench, VELTRIX_SIM_PORTLOG=log)
        t.wait_for_text("Adresa karty 0..7")
        t.send("4u")
        t.wait_for_text("Vyber funkci")
        t.send("1")
        t.wait_for_text("Zadej cislo kanalu")
        t.send("6\r")
        t.wait_for(lambda t: "N = " in t.row(14), what="the measurement")
        t.pump(0.3)
        t.send("x")
        t.send("0\r")
        t.send("0")
        self.assertEqual(t.wait_exit(timeout=10), 1)
        out = bytes(t.output)
        message = (f"VELTRIX_SIM_PORTLOG: {log} was cut at its limit of 4096 bytes "
                   "([logs] limit_bytes)").encode()
        self.assertIn(message, out)
        self.assertLess(out.rfind(b"\x1b"), out.find(message), "written after the terminal's restore")
        with open(log) as f:
            text = f.read()
        self.assertLessEqual(len(text), 4096)
        lines = text.splitlines()
        self.assertEqual(lines[-1], "cut: the log reached its limit of 4096 bytes")
        self.assertTrue(text.endswith("\n"))
        self.assertGreater(len(lines), 100)
        for line in lines[:-1]:
            self.assertRegex(line, LOG_LINE)

    def test_fifo_log_whose_reader_quits_fails_after_the_terminal(self):
        """A FIFO is a log with a live reader; when the reader goes away the
        run goes on, and the failed log is reported once the terminal is
        restored, with status 1."""
        fifo = os.path.join(self.dir, "live.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        t = self.start(AIOTEST, VELTRIX_SIM_PORTLOG=fifo)
        t.wait_for_text("Adresa karty 0..7")
        t.send("1u")
        t.wait_for_text("Vyber funkci")
        t.send("1")
        t.wait_for_text("Zadej cislo kanalu")
        t.send("6\r")
        t.wait_for(lambda t: "N = " in t.row(14), what="the measurement")
        received = b""
        end = time.monotonic() + 5
        while len(received) < 65536 and time.monotonic() < end:
            try:
                received += os.read(reader, 65536)
            except BlockingIOError:
                t.pump(0.02)
        first = received.split(b"\n", 1)[0].decode()
        self.assertRegex(first, LOG_LINE)
        self.assertTrue(first.endswith(" out 0x210 0x00"), "the start-up's WriteDigital(0)")
        os.close(reader)
        t.pump(1.5)  # item 1 fills the next buffer, whose write now fails
        self.assertIsNone(t.poll_exit(), "the run goes on")
        t.send("x")
        t.send("0\r")
        t.send("0")
        self.assertEqual(t.wait_exit(timeout=10), 1)
        out = bytes(t.output)
        message = f"VELTRIX_SIM_PORTLOG: {fifo} cannot be written: Broken pipe".encode()
        self.assertIn(message, out)
        self.assertLess(out.rfind(b"\x1b"), out.find(message), "written after the terminal's restore")

    # A memory that lasts ---------------------------------------------------

    def test_moved_card_is_found_at_its_new_address(self):
        """aiosetup-sim moves the first of two cards from 0x200 to 0x300
        (tracing the lines and logging the ports); aiotest-sim then measures
        it there. The trace decodes to the scan, the write and its check; the
        port log after the normal end holds every access up to the last."""
        bench = self.bench("two-cards.toml")
        trace = os.path.join(self.dir, "move.vcd")
        setup_log = os.path.join(self.dir, "setup.log")
        t = self.start(AIOSETUP, VELTRIX_SIM_BENCH=bench, VELTRIX_SIM_VCD=trace,
                       VELTRIX_SIM_PORTLOG=setup_log)
        t.wait_for(lambda t: "KEY (0..15), 16 exit" in t.row(4), timeout=10, what="the map")
        self.assertEqual(t.row(5), "  0  200H  ** VALID **    VX0001")
        self.assertEqual(t.row(15), " 10  310H  ** VALID **    VX0002")
        t.send("0\r")
        t.send("8\r")
        t.wait_for_text("ADDRESS SET O.K. on 300H", timeout=10)
        self.assertEqual(t.wait_exit(timeout=10), 0)
        self.assertEqual(t.row(13), "  8  300H  ** VALID **    VX0001")
        self.assertEqual(self.image("two-cards-1.bin")[:7], b"\x60VX0001")
        self.assertEqual(self.image("two-cards-2.bin")[:7], b"\x62VX0002")
        self.assertEqual(read_log(setup_log)[-1], "out 0x363 0x80",
                         "the last access: the end of the final scan's read at 0x360")

        t = self.start(AIOTEST, VELTRIX_SIM_BENCH=bench)
        t.wait_for_text("Adresa karty 0..7")
        t.send("4")
        t.send("u")
        t.wait_for_text("Vyber funkci")
        t.send("1")
        t.wait_for_text("Zadej cislo kanalu")
        t.send("6\r")
        t.wait_for(lambda t: "N = 2469" in t.row(14), what="channel 6 measured at 0x300")

        if not shutil.which("sigrok-cli"):
            self.skipTest("no sigrok-cli to decode the trace")
        card1 = decode_trace(trace, "card1")
        moved = [("EWEN",), ("WRITE", 0, 0x60), ("EWDS",), ("READ", 0, 0x60)]
        self.assertEqual(card1, scan_reads(0x40, "VX0001") + moved + scan_reads(0x60, "VX0001"))
        self.assertEqual(decode_trace(trace, "card2"), scan_reads(0x62, "VX0002") * 2)

    def test_register_trace_follows_a_typed_dac_code(self):
        """The shipped register-trace bench puts the card's registers in the
        trace beside the memory wires: a D/A code typed in item 6 is the
        trace's last D/A code, with its volts."""
        bench = self.bench("register-trace.toml")
        trace = os.path.join(self.dir, "registers.vcd")
        t = self.start(AIOTEST, VELTRIX_SIM_BENCH=bench, VELTRIX_SIM_VCD=trace)
        t.wait_for_text("Adresa karty 0..7")
        t.send("0")
        t.send("u")
        t.wait_for_text("Vyber funkci")
        t.send("6")
        t.wait_for_text(" N = ")
        t.send("1234\r")
        t.wait_for(lambda t: t.cursor() == (26, 5), what="the menu")
        t.send("0")
        self.assertEqual(t.wait_exit(timeout=10), 0)
        ids, last = {}, {}
        with open(trace) as f:
            for line in f:
                words = line.split()
                if words[:1] == ["$var"]:
                    ids[words[3]] = words[4]
                elif line.startswith("r"):
                    last[ids[words[1]]] = float(words[0][1:])
        self.assertIn("card1_cs", ids.values())
        self.assertEqual(last["card1_dac_code"], 1234)
        self.assertAlmostEqual(last["card1_dac_volts"], 1234 * 5 / 4096)

    def test_register_trace_save_file_opens_on_a_whole_ramp(self):
        """Keys 0, u and 7 typed at the start, as the recipe beside the
        bench types them: the 20 ms the GTKWave save file opens on (from its
        timestart) hold a whole pass of the D/A ramp, from one restart at
        code 0 to the next, through all 4096 codes."""
        bench = self.bench("register-trace.toml")
        trace = os.path.join(self.dir, "ramp.vcd")
        with open(os.path.join(BENCHES, "register-trace.gtkw")) as f:
            start = int(re.search(r"^\[timestart\] (\d+)$", f.read(), re.M).group(1))
        end = start + 20_000  # us, the width the save file's zoom shows

        def past_the_view():
            """Whether the trace's last time stamp on disk lies past the view
            (the trace goes out a buffer at a time)."""
            try:
                with open(trace, "rb") as f:
                    f.seek(max(0, os.path.getsize(trace) - 65536))
                    stamps = re.findall(rb"\n#(\d+)\n", f.read())
            except OSError:
                return False
            return bool(stamps) and int(stamps[-1]) > end

        def ramp_in_view():
            """The codes written in the view, where the ramp restarts in
            them, and whether the host held the ramp up."""
            if os.path.exists(trace):
                os.remove(trace)  # the run before's would seem past the view at once
            t = self.start(AIOTEST, VELTRIX_SIM_BENCH=bench, VELTRIX_SIM_VCD=trace)
            t.send("0u7", pause=0)
            # The ramp runs until the trace holds the whole view, however long
            # a loaded host takes to get there; the next key stops it after
            # its pass.
            deadline = time.monotonic() + 20
            while not past_the_view():
                self.assertLess(time.monotonic(), deadline, "the ramp past the view in the trace")
                t.pump(0.01)
            t.send("0")
            self.assertEqual(t.wait_exit(timeout=10), 0)
            codes, restarts, now, dac, last, stamp, pause = [], [], 0, None, None, None, 0
            first_write = None
            with open(trace) as f:
                for line in f:
                    if line.startswith("$var") and line.split()[4] == "card1_dac_code":
                        dac = line.split()[3]
                    elif line.startswith("#"):
                        now = int(line[1:])
                        # Time the host took from the view: the gaps longer than a
                        # few bus cycles (an access takes a microsecond).
                        if stamp is not None and now >= start and stamp <= end and now - stamp > 20:
                            pause += now - stamp
                        stamp = now
                    elif line.startswith("r") and line.split()[1] == dac and now > 0:
                        first_write = now if first_write is None else first_write
                    if line.startswith("r") and line.split()[1] == dac and start <= now <= end:
                        code = int(float(line.split()[0][1:]))
                        if last == 4095 and code != 4095:  # the low half of code 0 written
                            restarts.append(len(codes))
                        codes.append(code)
                        last = code
            held_up = first_write is None or first_write > start or pause >= 1000
            return codes, restarts, held_up

        # The bus keeps pace with the wall clock: a host that held the
        # program up before the view (its first D/A write after the view
        # opens) or inside it (a millisecond in all, in gaps where an access
        # takes a microsecond) moved or stretched the ramp, and the run says
        # nothing of the save file. Such a run is made again.
        for _ in range(5):
            codes, restarts, held_up = ramp_in_view()
            if not held_up:
                break
        self.assertFalse(held_up, "a run whose ramp the host did not hold up")
        self.assertGreaterEqual(len(restarts), 2, "two restarts of the ramp in the view")
        self.assertEqual(set(codes[restarts[0]:restarts[1]]), set(range(4096)))

    def test_port_log_is_complete_after_a_signal(self):
        """Item 1 on channel 6 of a card at 0x300 whose input reads 0x9A5;
        the log, flushed as the program ends on the signal, holds the
        conversion access for access."""
        bench = self.bench("bench.toml", "[[card]]\naddress = 0x300\ninputs = [0, 0, 0, 0, 0, "
                                         f"{0x9A5 * 5 / 4096!r}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n")
        for signo in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signo.name):
                log = os.path.join(self.dir, f"{signo.name}.log")
                t = self.start(AIOTEST, VELTRIX_SIM_BENCH=bench, VELTRIX_SIM_PORTLOG=log)
                t.wait_for_text("Adresa karty 0..7")
                t.send("4u")
                t.wait_for_text("Vyber funkci")
                t.send("1")
                t.wait_for_text("Zadej cislo kanalu")
                t.send("6\r")
                t.wait_for(lambda t: "N = 2469" in t.row(14), what="the measurement")
                t.signal(signo)
                self.assertEqual(t.wait_exit(), 128 + signo)
                accesses = read_log(log)
                self.assertEqual(accesses[0], "out 0x300 0x00", "the start-up's WriteDigital(0)")
                first = accesses.index(CONVERSION[0])
                self.assertEqual(accesses[first:first + 39], CONVERSION)
                # Conversions, nothing else, up to the end: the log is whole.
                rest = accesses[first:]
                self.assertGreater(len(rest), 39)
                self.assertEqual(rest, (CONVERSION * (len(rest) // 39 + 1))[:len(rest)])

    def test_signal_during_a_write_lets_the_write_finish(self):
        """SIGTERM in the write cycle of an address change: the write runs
        to its end (the memory write-disabled again), so the card is never
        left half-written; the program then ends by the signal."""
        bench = self.bench("bench.toml", '[[card]]\neeprom = "card.bin"\naddress = 0x200\n'
                                         'serial = "VX0001"\n')
        log = os.path.join(self.dir, "ports.log")
        t = self.start(AIOSETUP, VELTRIX_SIM_BENCH=bench, VELTRIX_SIM_PORTLOG=log)
        t.wait_for(lambda t: "KEY (0..15), 16 exit" in t.row(4), timeout=10, what="the map")
        t.send("0\r")
        t.wait_for_text("SET NEW CARD ADRESS", timeout=10)
        t.send("12\r")
        time.sleep(0.03)  # inside the 100 ms write-cycle wait
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(timeout=10), 128 + signal.SIGTERM)
        self.assertEqual(self.image("card.bin")[:7], b"\x66VX0001")
        self.assertEqual(read_log(log)[-1], "out 0x203 0x80", "the write-disable came last")


    def test_killed_writes_leave_the_old_or_the_new_image(self):
        """A writer that saves the image after each of many writes is killed
        at random moments; every time the image is whole, old or new."""
        bench = self.bench("bench.toml", '[[card]]\neeprom = "card.bin"\naddress = 0x200\n'
                                         'serial = "VX0001"\n')
        old = bytes([0x40]) + b"VX0001" + b"\xff" * 57
        new = bytes([0x60]) + old[1:]
        seen = {old: 0, new: 0}
        torn_saves = 0  # kills that caught a save in progress
        rng = random.Random(1995)
        for _ in range(40):
            with subprocess.Popen([WRITER, bench, "0x40", "0x60"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE) as writer:
                if writer.stdout.readline() != b"writing\n":
                    writer.kill()
                    self.fail(f"the writer did not start: {writer.communicate()[1]!r}")
                time.sleep(rng.uniform(0, 0.01))
                writer.kill()
            image = self.image("card.bin")
            self.assertIn(image, seen, f"a torn image: {image!r}")
            seen[image] += 1
            torn_saves += any(n.startswith("card.bin.tmp-") for n in os.listdir(self.dir))
        self.assertTrue(all(seen.values()), f"both images should occur: {seen}")
        self.assertGreater(torn_saves, 0, "no kill caught a save: the test proves nothing")


if __name__ == "__main__":
    unittest.main()
