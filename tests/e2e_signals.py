"""Signals, a lost terminal and a window resize in every loop of aiotest-sim
and aiosetup-sim, in an 80 x 25 pseudo-terminal: the terminal is left as it
was found (modes as `stty -g` shows them, cursor shown, colours and key modes
reset, the normal screen), and a resize loses nothing.

Usage: e2e_signals.py AIOTEST_SIM AIOSETUP_SIM [unittest arguments]

A termination signal ends a program at its next key poll, key wait, pause
or port access, but in aiosetup an EEPROM write or erase in progress always
runs to its end first.
"""

import fcntl
import os
import resource
import shutil
import signal
import sys
import tempfile
import threading
import time
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    AIOTEST, AIOSETUP = sys.argv.pop(1), sys.argv.pop(1)
BENCHES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sim", "benches")

# The memory's write-disable instruction: the last thing an EEPROM write sends.
EWDS = ["out 0x203 0x%02x" % b for b in [0x81, 0x85, 0x87, 0x85, 0x81] + [0x83, 0x81] * 8 + [0x80]]


CRASHES = (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT)


def ended_by(signo):
    """The exit status a signal gives: the signal itself for a crash, and
    128 + its number for every other signal that ends a process, which the
    program answers."""
    if signo in CRASHES:
        return -signo
    return 128 + signo


def signal_name(signo):
    """SIGTERM for a named signal, SIGRTMIN+3 for a real-time one (which has
    no member of its own in signal.Signals)."""
    if signo >= signal.SIGRTMIN:
        return f"SIGRTMIN+{signo - signal.SIGRTMIN}"
    return signal.Signals(signo).name


# How to reach each loop of aiotest: the keys, then what shows it runs.
AIOTEST_LOOPS = {
    "address prompt": ("", lambda t: t.cursor() == (71, 5)),
    "polarity prompt": ("0", lambda t: t.cursor() == (69, 3)),
    "menu": ("0u", lambda t: t.cursor() == (26, 5)),
    "channel prompt": ("0u1", lambda t: t.cursor() == (58, 12)),
    "item 1": ("0u15\r", lambda t: "N =" in t.row(14)),
    "item 2": ("0u2", lambda t: "Kan. 16" in t.row(16)),
    "item 4": ("0u4", lambda t: "Testovani HW" in t.row(18)),
    # The ramps draw nothing: the menu's prompt is wiped as they start.
    "item 7": ("0u7", lambda t: t.text(24, 5, 3) == "   " and "D/A data" in t.row(11)),
    "item 8": ("0u8", lambda t: t.text(24, 5, 3) == "   " and "D/A data" in t.row(11)),
}


class Signals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # no core files from the crashes

    def start(self, program, bench=None, log=None):
        env = {}
        if bench:
            env["VELTRIX_SIM_BENCH"] = os.path.join(self.dir, os.path.basename(bench))
            if bench != env["VELTRIX_SIM_BENCH"]:  # its memory image goes beside it
                shutil.copy(bench, env["VELTRIX_SIM_BENCH"])
        if log:
            env["VELTRIX_SIM_PORTLOG"] = os.path.join(self.dir, log)
        t = e2e.start(program, env=env)
        self.addCleanup(t.close)
        return t

    def start_aiosetup(self, bench=None, log=None):
        t = self.start(AIOSETUP, bench, log)
        e2e.until(t, lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4),
                  what="the old-key prompt")
        return t

    def assert_terminal_restored(self, t):
        self.assertEqual(t.stty(), t.initial_stty, "the terminal's modes")
        self.assertFalse(t.screen.on_alternate, "on the normal screen")
        self.assertTrue(e2e.cursor_visible(t), "the cursor is shown")
        attrs = t.screen.cursor.attrs
        self.assertEqual((attrs.fg, attrs.bg, attrs.bold, attrs.reverse),
                         ("default", "default", False, False), "the colours are reset")
        out = bytes(t.output)
        for name, on, off in [("application cursor keys", b"\x1b[?1h", b"\x1b[?1l"),
                              ("application keypad", b"\x1b=", b"\x1b>")]:
            self.assertLessEqual(out.rfind(on), out.rfind(off), f"{name} switched off")
        self.assertIn(7 << 5, t.screen.mode, "lines wrap at the right margin again")

    def assert_below_the_screen(self, t, rows=25):
        """A signal's end leaves the cursor at column 1 of the terminal's
        last row and a line feed after it, so the shell writes below the
        last screen."""
        self.assertEqual(t.cursor(), (1, rows), "the cursor on the last row")
        self.assertEqual(t.row(rows), "", "a new line below the screen")
        self.assertTrue(bytes(t.output).endswith(b"\r\n"), "a line feed last")

    @staticmethod
    def end(t, signo, how="signal"):
        """Ends the program by signo, sent or (how="Ctrl+C") typed. From then
        on the terminal keeps its position answers back: an end by a signal
        does not wait for those still on their way, so one would reach the
        line after the end, where the line discipline echoes it below the
        last screen as it would reach a shell; these tests look at what the
        program wrote."""
        t.answers = False
        if how == "Ctrl+C":
            t.send(b"\x03", pause=0)
        else:
            t.signal(signo)

    def test_below_the_screen_on_every_size(self):
        """Terminals of 24 and of 30 rows: Ctrl+C and a crash leave the
        cursor on the terminal's own last row, not on the screen's 25th."""
        for rows, how in [(24, "Ctrl+C"), (30, "Ctrl+C"), (30, "SIGSEGV")]:
            with self.subTest(rows=rows, how=how):
                t = e2e.start(AIOTEST, rows=rows)
                self.addCleanup(t.close)
                e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
                t.send("0u2", pause=0)
                e2e.until(t, AIOTEST_LOOPS["item 2"][1], what="item 2")
                self.end(t, signal.SIGINT if how == "Ctrl+C" else signal.SIGSEGV, how)
                t.wait_exit()
                self.assert_terminal_restored(t)
                self.assert_below_the_screen(t, rows)

    def end_and_check(self, t, signo, how="signal", timeout=3.0):
        """Ends the program by signo; it must end within `timeout` with the
        terminal as it was, the cursor below the screen, and (but for a
        crash) the last screen standing, moved up by the shell's new line."""
        banner = t.row(2)
        sent = time.monotonic()
        self.end(t, signo, how)
        status = t.wait_exit(timeout=timeout)
        self.assertEqual(status, ended_by(signo), f"ended {time.monotonic() - sent:.2f} s later")
        self.assert_terminal_restored(t)
        self.assert_below_the_screen(t)
        if ended_by(signo) > 0:
            # What was drawn stays (a step that runs to its end may add to it).
            self.assertTrue(t.row(1).startswith(banner), "the last screen stays, one row up")

    def check_aiotest_loops(self, table):
        for loop, signo, how in table:
            with self.subTest(loop=loop, signal=signal_name(signo), how=how):
                keys, running = AIOTEST_LOOPS[loop]
                t = self.start(AIOTEST)
                e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
                t.send(keys, pause=0)
                e2e.until(t, running, what=loop)
                t.pump(0.05)
                self.end_and_check(t, signo, how)

    def test_aiotest_termination(self):
        """Each loop meets one termination signal; each signal meets a wait
        for a key, a loop that polls and a loop that pauses."""
        self.check_aiotest_loops([
            ("address prompt", signal.SIGINT, "signal"),
            ("item 1", signal.SIGINT, "signal"),
            ("item 7", signal.SIGINT, "signal"),
            ("item 4", signal.SIGINT, "Ctrl+C"),
            ("polarity prompt", signal.SIGTERM, "signal"),
            ("item 2", signal.SIGTERM, "signal"),
            ("item 8", signal.SIGTERM, "signal"),
            ("menu", signal.SIGHUP, "signal"),
            ("channel prompt", signal.SIGHUP, "signal"),
        ])

    def test_every_terminating_signal(self):
        """Every other signal whose default ends a process is answered like
        SIGTERM, in loops that poll, pause and wait for a key; SIGPIPE and
        SIGXFSZ are ignored and the run goes on."""
        self.check_aiotest_loops([
            ("item 2", signal.SIGQUIT, "signal"),
            ("menu", signal.SIGALRM, "signal"),
            ("item 4", signal.SIGUSR1, "signal"),
            ("channel prompt", signal.SIGUSR2, "signal"),
            ("item 7", signal.SIGTRAP, "signal"),
            ("item 1", signal.SIGXCPU, "signal"),
            ("address prompt", signal.SIGVTALRM, "signal"),
            ("polarity prompt", signal.SIGPROF, "signal"),
            ("item 8", signal.SIGSYS, "signal"),
            ("menu", signal.SIGRTMIN + 3, "signal"),
        ])
        for signo in (signal.SIGPIPE, signal.SIGXFSZ):
            with self.subTest(signal=signo.name):
                t = self.start(AIOTEST)
                e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
                t.send("0u2", pause=0)
                e2e.until(t, AIOTEST_LOOPS["item 2"][1], what="item 2")
                t.signal(signo)
                t.pump(0.2)
                self.assertIsNone(t.poll_exit(), "the run goes on")
                t.send("0", pause=0)
                self.assertEqual(t.wait_exit(), 0)

    def test_every_signal_whose_default_ends_a_process(self):
        """Signals 1 to 31 and SIGRTMIN to SIGRTMAX but those whose default
        does not end a process, each sent to a run of its own at the address
        prompt: it ends with 128 + n (a crash signal with the signal itself,
        raised again so that a core dump shows it), the terminal restored and
        the cursor below the screen. The table is this test's own, so a
        signal dropped from the program's list fails it. Eight runs at a
        time: each waits at its prompt, so they do not slow each other."""
        not_ending = {
            signal.SIGKILL: "cannot be caught",
            signal.SIGPIPE: "ignored by the program", signal.SIGXFSZ: "ignored by the program",
            signal.SIGSTOP: "stops", signal.SIGTSTP: "stops", signal.SIGTTIN: "stops",
            signal.SIGTTOU: "stops", signal.SIGCONT: "continues",
            signal.SIGCHLD: "ignored by default", signal.SIGURG: "ignored by default",
            signal.SIGWINCH: "ignored by default",
        }
        table = [n for n in list(range(1, 32)) + list(range(signal.SIGRTMIN, signal.SIGRTMAX + 1))
                 if n not in not_ending]
        self.assertIn(signal.SIGPWR, table)
        for batch in range(0, len(table), 8):
            runs = [(signo, self.start(AIOTEST)) for signo in table[batch:batch + 8]]
            for signo, t in runs:
                e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
            for signo, t in runs:
                self.end(t, signo)
            end = time.monotonic() + 5.0
            while any(t.poll_exit() is None for _, t in runs) and time.monotonic() < end:
                for _, t in runs:
                    t.pump(0.001)
            for signo, t in runs:
                with self.subTest(signal=signal_name(signo)):
                    t.pump(0.02)  # the last output the kernel still holds
                    self.assertEqual(t.poll_exit(), ended_by(signo))
                    self.assert_terminal_restored(t)
                    self.assert_below_the_screen(t)

    def test_log_past_the_file_size_limit(self):
        """A port log that reaches the process's file-size limit: the write
        fails (no SIGXFSZ ends the run), the run goes on to its normal end,
        and the failure is reported after the terminal is restored."""
        log = os.path.join(self.dir, "ports.log")
        soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 * 1024, hard))  # inherited
        try:
            t = e2e.start(AIOTEST, env={"VELTRIX_SIM_PORTLOG": log})
        finally:
            resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
        self.addCleanup(t.close)
        e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
        t.send("0u2", pause=0)
        e2e.until(t, AIOTEST_LOOPS["item 2"][1], what="item 2")
        # Item 2 logs about a megabyte a second: the limit is passed well
        # before this.
        t.pump(1.0)
        self.assertIsNone(t.poll_exit(), "the run goes on")
        t.send("0", pause=0)
        self.assertEqual(t.wait_exit(), 1, "a log that could not be written")
        self.assert_terminal_restored(t)
        out = bytes(t.output)
        message = f"VELTRIX_SIM_PORTLOG: {log} cannot be written: File too large".encode()
        self.assertIn(message, out)
        self.assertLess(out.rfind(b"\x1b"), out.find(message), "after the terminal's restore")
        self.assertLessEqual(os.path.getsize(log), 256 * 1024)

    def test_slowest_bus(self):
        """A second per bus cycle, the slowest a bench allows: SIGTERM in
        loops that touch only the ports for minutes (a scan, a conversion,
        the conversion-time window) ends the program within a cycle and
        100 ms, plus room for a loaded host."""
        bench = os.path.join(self.dir, "slow.toml")
        with open(bench, "w") as f:
            f.write("[bus]\ncycle_ns = 1000000000\n\n[[card]]\naddress = 0x200\n")
        at_menu = ("0u", lambda t: t.cursor() == (26, 5), "the menu")
        for name, program, steps in [
            ("scan", AIOSETUP, []),
            ("item 1", AIOTEST, [at_menu, ("1", lambda t: t.cursor() == (58, 12),
                                           "the channel prompt"), ("5\r", None, None)]),
            ("item 3", AIOTEST, [at_menu, ("3", None, None)]),
        ]:
            with self.subTest(loop=name):
                t = self.start(program, bench)
                t.wait_for(lambda t: t.row(1) != "" or t.output, what="the terminal taken")
                for keys, shown, what in steps:
                    t.send(keys, pause=0)
                    if shown:
                        e2e.until(t, shown, timeout=10, what=what)
                t.pump(1.2)  # well inside the loop's port accesses
                self.assertIsNone(t.poll_exit(), "still running")
                sent = time.monotonic()
                self.end(t, signal.SIGTERM)
                status = t.wait_exit(timeout=30)
                took = time.monotonic() - sent
                self.assertEqual(status, 128 + signal.SIGTERM)
                self.assertLess(took, 1.0 + 0.1 + 0.5, "ended within a bus cycle and 100 ms")
                self.assert_terminal_restored(t)
                self.assert_below_the_screen(t)

    def test_second_signal_keeps_the_logs(self):
        """Two signals in the write cycle of an address change, where the
        first waits for the write: the second ends the program at once, and
        the port log and the trace are written out up to that moment (the
        run's whole log is less than one buffer, so nothing would be in the
        files otherwise)."""
        bench = os.path.join(self.dir, "card.toml")
        with open(bench, "w") as f:
            f.write('[[card]]\neeprom = "card.bin"\naddress = 0x200\nserial = "VX0001"\n')
        log, vcd = os.path.join(self.dir, "ports.log"), os.path.join(self.dir, "trace.vcd")
        t = e2e.start(AIOSETUP, env={"VELTRIX_SIM_BENCH": bench, "VELTRIX_SIM_PORTLOG": log,
                                     "VELTRIX_SIM_VCD": vcd})
        self.addCleanup(t.close)
        e2e.until(t, lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4),
                  what="the old-key prompt")
        t.send("0\r", pause=0)
        e2e.until(t, lambda t: t.row(20).endswith("360H   15"), what="the address list")
        t.send("12\r", pause=0)
        e2e.until(t, lambda t: t.text(69, 3, 4) == "330H", what="the write")
        t.signal(signal.SIGTERM)
        t.pump(0.005)  # delivered before the next, which would merge with it
        self.assertIsNone(t.poll_exit(), "the first signal waits for the write")
        t.signal(signal.SIGTERM)
        self.assertEqual(t.wait_exit(timeout=0.5), 128 + signal.SIGTERM)
        self.assert_terminal_restored(t)
        self.assert_below_the_screen(t)
        accesses = e2e.read_port_log(log)
        self.assertTrue(accesses, "the port log written out")
        # The first scan's first read selects the memory at 0x200; the last
        # access is the chip select held through the write cycle.
        self.assertEqual(accesses[0], "out 0x203 0x81", "the log from its start")
        self.assertEqual(accesses[-1], "out 0x203 0x81", "up to the write cycle")
        self.assertIn("out 0x363 0x80", accesses, "the scan up to its last address")
        with open(vcd) as f:
            trace = f.read()
        self.assertIn("$enddefinitions $end", trace)
        self.assertTrue(trace.endswith("\n"), "whole lines")
        self.assertRegex(trace, r"\n#[1-9][0-9]*\n", "the scan's changes after the header")

    def test_second_signal_ends_a_stalled_write(self):
        """The program waits in a write that nobody takes (its port log is a
        FIFO whose reader stopped reading, or the terminal is not read while
        a run of resizes makes it redraw) and cannot answer a signal; a
        second one still ends it at once, instead of waiting on the reader
        too. The terminal's modes are restored either way."""
        fifo = os.path.join(self.dir, "ports.fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)  # never read
        self.addCleanup(os.close, reader)

        def fill_the_log(t):  # item 4 fills the pipe's 64 KiB within ms
            t.pump(0.5)

        def fill_the_terminal(t):  # each size change redraws the screen
            for i in range(80):
                t.resize(81 if i % 2 == 0 else 80, 25)
                time.sleep(0.01)
            time.sleep(0.3)

        # A terminal that answers position requests is never sent more than a
        # frame ahead of what it shows, and one that never answers gets a frame
        # a second: neither stalls a write. A fast serial line (921600 baud) is
        # paced by its speed alone, so redraws fill it while nobody reads.
        for name, env, keys, stall, line in [
            ("log", {"VELTRIX_SIM_PORTLOG": fifo}, "0u4", fill_the_log, {"answers": False}),
            ("terminal", {}, "0u2", fill_the_terminal, {"speed": 921600}),
        ]:
            with self.subTest(stalled=name):
                t = e2e.start(AIOTEST, env=env, **line)
                self.addCleanup(t.close)
                e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
                t.send(keys, pause=0)
                t.pump(0.2)
                stall(t)
                used = t.cpu_seconds()
                time.sleep(0.3)
                self.assertLess(t.cpu_seconds() - used, 0.1, "the program waits in its write")
                t.signal(signal.SIGTERM)
                time.sleep(0.1)
                self.assertIsNone(t.poll_exit(), "the first signal waits for the write")
                t.signal(signal.SIGTERM)
                # Waits without reading the terminal, which would free the write.
                end = time.monotonic() + 1
                while t.poll_exit() is None and time.monotonic() < end:
                    time.sleep(0.01)
                self.assertEqual(t.poll_exit(), 128 + signal.SIGTERM, "ended by the second")
                self.assertEqual(t.stty(), t.initial_stty, "the terminal's modes")
                # The program's terminal is the harness's open file, as a
                # shell's would be: left blocking.
                self.assertFalse(fcntl.fcntl(t.slave, fcntl.F_GETFL) & os.O_NONBLOCK,
                                 "the terminal left blocking")

    def test_signal_while_the_logs_go_out(self):
        """After the terminal is restored the program still writes out its
        logs: here the port log of aiosetup's first scan (some 30 KB, all
        still in its buffer) to a reader that takes 25 KB a second through a
        4 KiB pipe, then the trace. A second signal meanwhile (SIGTERM again,
        or Ctrl+\\ once the quit key works again) is noted, not acted on by
        its default: the program ends with the first signal's status once
        both logs are out, whole to their ends."""
        for name, first, second, status in [
            ("SIGTERM twice", signal.SIGTERM, signal.SIGTERM, 128 + signal.SIGTERM),
            ("Ctrl+C, then Ctrl+\\", b"\x03", b"\x1c", 128 + signal.SIGINT),
        ]:
            with self.subTest(name):
                fifo = os.path.join(self.dir, name[:4] + ".fifo")
                vcd = os.path.join(self.dir, name[:4] + ".vcd")
                os.mkfifo(fifo)
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                self.addCleanup(os.close, reader)
                fcntl.fcntl(reader, 1031, 4096)  # F_SETPIPE_SZ: the smallest pipe
                t = e2e.start(AIOSETUP, env={"VELTRIX_SIM_PORTLOG": fifo,
                                             "VELTRIX_SIM_VCD": vcd})
                self.addCleanup(t.close)
                e2e.until(t, lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4),
                          what="the old-key prompt")
                got = bytearray()

                def read_slowly():  # from when the program has the FIFO open
                    while True:
                        try:
                            data = os.read(reader, 512)
                        except BlockingIOError:
                            data = None
                        if data == b"":
                            return
                        got.extend(data or b"")
                        time.sleep(0.02)

                thread = threading.Thread(target=read_slowly, daemon=True)
                thread.start()
                (t.signal if isinstance(first, int) else t.send)(first)
                e2e.until(t, lambda t: t.stty() == t.initial_stty, what="the terminal restored")
                self.assertIsNone(t.poll_exit(), "the port log still going out")
                (t.signal if isinstance(second, int) else t.send)(second)
                self.assertEqual(t.wait_exit(timeout=10), status)
                thread.join(timeout=10)
                self.assertFalse(thread.is_alive(), "the port log ended")
                text = got.decode()
                self.assertGreater(len(text), 20000, "the scan's accesses")
                self.assertTrue(text.endswith("\n"), "whole lines to the end")
                for line in text.splitlines():
                    self.assertRegex(line, e2e.LOG_LINE)
                self.assertEqual(text.splitlines()[-1].split()[1:], ["out", "0x363", "0x80"],
                                 "the scan's last access")
                with open(vcd) as f:
                    trace = f.read()
                self.assertIn("$enddefinitions $end", trace)
                self.assertRegex(trace, r"\n#[1-9][0-9]*\n$", "the trace closed at its end")
                self.assert_terminal_restored(t)

    def test_aiotest_crash(self):
        """A crash signal from outside, in loops that draw all the time and
        at a prompt: the terminal is restored and the crash not hidden."""
        self.check_aiotest_loops([
            ("item 4", signal.SIGSEGV, "signal"),
            ("item 2", signal.SIGABRT, "signal"),
            ("item 8", signal.SIGSEGV, "signal"),
            ("channel prompt", signal.SIGABRT, "signal"),
        ])

    def test_aiosetup_prompts_and_scan(self):
        """The old-key and new-key prompts, the repeat question, and the
        scan, which a signal cuts short."""
        cases = [
            ("old-key prompt", signal.SIGINT, "signal"),
            ("new-key prompt", signal.SIGTERM, "signal"),
            ("new-key prompt", signal.SIGSEGV, "signal"),
            ("repeat question", signal.SIGHUP, "signal"),
            ("scan", signal.SIGINT, "Ctrl+C"),
            ("scan", signal.SIGABRT, "signal"),
        ]
        for loop, signo, how in cases:
            with self.subTest(loop=loop, signal=signal_name(signo), how=how):
                if loop == "scan":
                    t = self.start(AIOSETUP)
                    e2e.until(t, lambda t: "200H" in t.row(5), what="the scan")
                    self.end_and_check(t, signo, how)
                    continue
                if loop == "repeat question":
                    t = self.start_aiosetup(os.path.join(BENCHES, "faulty-eeprom.toml"))
                    t.send("0\r12\r", pause=0)
                    e2e.until(t, lambda t: t.text(46, 6, 12) == "repeat, Y/N ",
                              what="the repeat question")
                else:
                    t = self.start_aiosetup()
                    if loop == "new-key prompt":
                        t.send("0\r", pause=0)
                        e2e.until(t, lambda t: t.row(20).endswith("360H   15"),
                                  what="the address list")
                t.pump(0.05)
                self.end_and_check(t, signo, how)

    def test_aiosetup_write_finishes(self):
        """Ctrl+C in the 100 ms cycle of a memory write (a new address) and
        of the erase: the operation and the memory's write-disable still run,
        then the program ends with the signal's status before its next port
        access; the card's memory holds what the operation wrote."""
        erase_key = os.environ.get("VELTRIX_ERASE_KEY", "173")
        for name, entry, started, image in [
            # The new label is drawn as the write's cycle wait begins.
            ("write", "12", lambda t: t.text(69, 3, 4) == "330H", b"\x66VX0001"),
            # The erase draws nothing before its wait: the first frame after
            # the Enter, the cursor on the next row's column 1, comes as the
            # wait begins (the erase's 72 writes take microseconds). Bytes
            # read are not yet keys taken: a program that has read the Enter
            # may still be echoing the digits before it.
            ("erase", erase_key, lambda t: t.cursor() == (1, 5), b"\xff" * 64),
        ]:
            with self.subTest(operation=name):
                bench = os.path.join(self.dir, "card.toml")
                with open(bench, "w") as f:
                    f.write('[[card]]\neeprom = "card.bin"\naddress = 0x200\nserial = "VX0001"\n')
                t = self.start_aiosetup(bench, log="ports.log")
                t.send("0\r", pause=0)
                e2e.until(t, lambda t: t.row(20).endswith("360H   15"), what="the address list")
                # The entry shown and the terminal's answers taken in first,
                # so that after the Enter the program owes no frame and the
                # one that starts the wait goes out at once.
                t.send(entry, pause=0)
                e2e.until(t, lambda t: t.text(70, 4, len(entry)) == entry and t.keys_unread() == 0,
                          what="the entry")
                t.send("\r", pause=0)
                e2e.until(t, started, what=f"the {name}")
                self.end(t, signal.SIGINT, "Ctrl+C")
                status = t.wait_exit(timeout=3)
                self.assertEqual(status, 130, f"ended by the signal once the {name} is done")
                self.assert_terminal_restored(t)
                self.assert_below_the_screen(t)
                with open(os.path.join(self.dir, "card.bin"), "rb") as f:
                    self.assertEqual(f.read(len(image)), image)
                accesses = e2e.read_port_log(os.path.join(self.dir, "ports.log"))
                self.assertEqual(accesses[-len(EWDS):], EWDS,
                                 "the memory write-disabled again, and nothing after it")
                os.remove(os.path.join(self.dir, "card.bin"))

    def test_lost_terminal(self):
        """The terminal goes away (an SSH link drops) in a loop that draws
        all the time and at a prompt: the program ends as by SIGHUP."""
        for program, keys, running in [
            (AIOTEST, "0u4", lambda t: "Testovani HW" in t.row(18)),
            (AIOSETUP, "", lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4)),
        ]:
            with self.subTest(program=os.path.basename(program)):
                t = self.start(program)
                t.wait_for(lambda t: t.row(1) != "", what="the first screen")
                t.send(keys, pause=0)
                e2e.until(t, running, what="the loop")
                os.close(t.master)
                t.master = -1  # closed once: the number may be another file's soon
                end = time.monotonic() + 3
                while t.poll_exit() is None and time.monotonic() < end:
                    time.sleep(0.01)
                self.assertEqual(t.poll_exit(), 128 + signal.SIGHUP)

    def test_resize_loses_nothing(self):
        """40 x 10 and back while item 2 runs: the size notice, then the
        same screen cell by cell; at a number prompt the entry typed before
        the small size stays, a digit typed during it is dropped, and one
        typed after it joins the entry."""
        t = self.start(AIOTEST)
        e2e.until(t, lambda t: t.cursor() == (71, 5), what="the address prompt")
        t.send("0u2", pause=0)
        e2e.until(t, lambda t: "Kan. 16" in t.row(16), what="item 2")
        t.pump(0.05)
        before = e2e.snapshot(t)
        t.resize(40, 10)
        t.wait_for_text("Terminal too small: 40 x 10")
        t.wait_for_text("Needs at least 80 x 24.")
        t.resize(80, 25)
        e2e.until(t, lambda t: "Kan. 16" in t.row(16), what="the full screen again")
        t.pump(0.05)
        self.assertEqual(e2e.changed_cells(before, e2e.snapshot(t))[:5], [])
        t.send("x", pause=0)  # item 2 still takes its stop key
        e2e.until(t, lambda t: t.row(16) == "" and t.cursor() == (26, 5), what="the menu")
        t.send("0", pause=0)
        self.assertEqual(t.wait_exit(), 0)

        t = self.start_aiosetup()
        t.send("1", pause=0)
        e2e.until(t, lambda t: t.text(70, 4, 1) == "1", what="the echo")
        t.resize(40, 10)
        t.wait_for_text("Terminal too small: 40 x 10")
        t.send("5", pause=0)
        e2e.until(t, lambda t: t.keys_unread() == 0, what="the program to read the key")
        t.resize(80, 25)
        e2e.until(t, lambda t: t.text(70, 4, 1) == "1", what="the entry back in its field")
        t.send("2", pause=0)
        e2e.until(t, lambda t: t.text(70, 4, 3) == "12 ", what="the next digit's echo")
        t.send("\r", pause=0)
        e2e.until(t, lambda t: t.text(69, 2, 4) == "330H", what="key 12 taken")
        t.send("16\r", pause=0)
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
