"""End-to-end runs of the built aiocheck-sim (and aiocheck, refused its
ports): exit statuses, the report, the JSON read back, the SVG parsed, and
the port log of a whole check.

Usage: aiocheck_runs.py AIOCHECK_SIM AIOCHECK FAKE_IOPERM [unittest arguments]
(AIOCHECK and FAKE_IOPERM may be "-" where the real-port program is not built.)
"""

import json
import os
import pty
import resource
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ElementTree

if __name__ == "__main__":
    SIM, REAL, FAKE_IOPERM, FAKE_PASSWD = (sys.argv.pop(1) for _ in range(4))
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
EXAMPLE = os.path.join(TOP, "aiocheck", "examples", "default-bench.toml")
EPERM = 1


# On a host so busy that no block of conversions ran undisturbed, a run does
# not judge the conversion time and its verdict says so last among what it
# did not cover. These tests are not about the host: that note is dropped
# before a verdict is compared.
BUSY_HOST = "check 6 not judged (the host never let a block run undisturbed)"


def verdict(output):
    """The verdict that ends a run's text report (str or bytes), its wrapped
    lines joined, without the busy host's note."""
    if isinstance(output, bytes):
        output = output.decode()
    lines = output.splitlines()
    start = max(i for i, line in enumerate(lines) if line.startswith("verdict: "))
    text = " ".join(line.strip() for line in lines[start:])
    return text.replace("; not complete: " + BUSY_HOST, "").replace("; " + BUSY_HOST, "")


def run(program, *args, env=None):
    return subprocess.run([program, *args], capture_output=True, text=True, timeout=30,
                          stdin=subprocess.DEVNULL, env=env)


def read_or_end(fd):
    """A chunk from a terminal's master end; b"" once the other end is closed."""
    try:
        return os.read(fd, 4096)
    except OSError:
        return b""


def report_rows(report):
    """The report's check rows by number, each with its wrapped evidence joined."""
    rows = {}
    number = None
    for line in report.splitlines()[1:-1]:
        if line.startswith(" ") and number is not None:
            rows[number] += " " + line.strip()
        else:
            number = line.split()[0]
            rows[number] = line
    return rows


def instructions(log_lines):
    """The memory instructions in the port log: the bits clocked in on rising
    SK while CS is high, after the start bit, decoded when CS falls."""
    found, last, bits, started = [], 0x80, [], False
    for line in log_lines:
        _, direction, port, value = line.split()
        value = int(value, 16)
        if direction != "out" or int(port, 16) != 0x203 or not value & 0x80:
            continue
        cs, sk = value & 1, value & 2
        if cs and last & 1 and sk and not last & 2:
            if started:
                bits.append((last >> 2) & 1)
            else:
                started = bool(last & 4)
        if last & 1 and not cs:
            if started:
                found.append(bits[:2])
            started, bits = False, []
        last = value
    return found


class AiocheckRuns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def relaxed_example(self):
        """The shipped expectations with room for a loaded host and a logging
        bus in the conversion time, which the in-process tests judge exactly."""
        with open(EXAMPLE) as file:
            text = file.read()
        self.assertIn("conversion_time_percent = 20\n", text)
        with open(self.path("expect.toml"), "w") as file:
            file.write(text.replace("conversion_time_percent = 20\n",
                                    "conversion_time_percent = 900\n"))
        return self.path("expect.toml")

    def test_healthy_bench_with_every_output(self):
        result = run(SIM, "--expect", self.relaxed_example(), "--json", self.path("r.json"),
                     "--plot", self.path("p.svg"), "--port-log", self.path("log"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(verdict(result.stdout), "verdict: PASS")
        self.assertEqual(result.stderr, "")  # no progress bar without a terminal
        with open(self.path("r.json")) as file:
            report = json.load(file)
        self.assertEqual(report["verdict"], "PASS")
        self.assertEqual([c["status"] for c in report["checks"]], ["PASS"] * 6)
        self.assertEqual(report["memory"]["serial"], "VX0001")
        self.assertAlmostEqual(report["inputs"]["readings"][12]["volts"], 1.234, delta=0.002)
        root = ElementTree.parse(self.path("p.svg")).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertGreater(len(root.findall(".//{http://www.w3.org/2000/svg}polyline")) +
                           len(root.findall(".//{http://www.w3.org/2000/svg}path")), 0)
        with open(self.path("log")) as file:
            log = file.read().splitlines()
        # Only READ instructions (opcode 1 0) reach the memory: no write-enable.
        ops = instructions(log)
        self.assertEqual(ops, [[1, 0]] * 7)
        writes = [line.split()[2:] for line in log if " out " in line]
        dac = [value for port, value in writes if port == "0x203"]
        self.assertEqual(dac[-2:], ["0x00", "0x40"])
        self.assertEqual([value for port, value in writes if port == "0x200"][-1], "0x00")

    def test_faulty_card_fails_with_both_faults_named(self):
        with open(os.path.join(TOP, "sim", "benches", "default.toml")) as file:
            bench = file.read()
        with open(self.path("faulty.toml"), "w") as file:
            file.write(bench + "\n[card.faults]\ndac_bit_stuck = [[6, 0]]\n"
                       "digital_shorted = [[2, 5]]\n")
        result = run(SIM, "--bench", self.path("faulty.toml"), "--expect", self.relaxed_example(),
                     "--json", self.path("r.json"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        rows = report_rows(result.stdout)
        self.assertIn("FAIL  ", rows["3"])
        self.assertIn("bit 2 shorted to bit 5", rows["3"])
        self.assertIn("D/A output bit 6 stuck at 0", rows["4"])
        self.assertEqual(verdict(result.stdout), "verdict: FAIL (checks 3, 4)")
        with open(self.path("r.json")) as file:
            report = json.load(file)
        self.assertEqual(report["verdict"], "FAIL")
        self.assertEqual(report["transfer"]["stuck_bits"],
                         [{"kind": "dac_output", "bit": 6, "level": 0}])
        self.assertEqual(report["digital"]["faults"],
                         [{"bit": 2, "kind": "shorted", "partners": [5]}])

    def test_dac_gain_over_its_limit_fails_the_transfer_check(self):
        result = run(SIM, "--bench", os.path.join(TOP, "sim", "benches", "dac-gain.toml"),
                     "--expect", self.relaxed_example(), "--json", self.path("r.json"))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        rows = report_rows(result.stdout)
        self.assertIn("4 D/A transfer      FAIL  ", rows["4"])
        self.assertIn("gain +0.60 +/- ", rows["4"])
        self.assertEqual(verdict(result.stdout), "verdict: FAIL (check 4)")
        with open(self.path("r.json")) as file:
            transfer = json.load(file)["transfer"]
        self.assertAlmostEqual(transfer["gain_percent"], 0.6,
                               delta=transfer["gain_uncertainty_percent"] + 0.005)
        # The gain alone fails it: no held bit, no clipping, the rest within.
        self.assertEqual(transfer["candidates"], [])
        self.assertFalse(transfer["clipped_high"])
        self.assertLess(abs(transfer["offset_codes"]), 1)
        self.assertLess(abs(transfer["inl_codes"]), 1)

    def test_signal_leaves_the_outputs_at_zero(self):
        # Into either half of the D/A sweep (the digital walk is over by then);
        # signals a shell or a timer sends as well. The delays count from the
        # first port access in the log, so a slow start is not taken for the
        # signal's moment.
        for delay, signal_number in ((0.05, signal.SIGTERM), (0.12, signal.SIGINT),
                                     (0.05, signal.SIGUSR1), (0.12, signal.SIGALRM),
                                     (0.05, signal.SIGRTMIN + 2)):
            with self.subTest(delay=delay, signal=int(signal_number)):
                log = self.path(f"log-{int(signal_number)}")
                process = subprocess.Popen([SIM, "--port-log", log], stdin=subprocess.DEVNULL,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           text=True)
                deadline = time.monotonic() + 20
                while not os.path.exists(log) or os.path.getsize(log) == 0:
                    self.assertLess(time.monotonic(), deadline, "no port access logged")
                    time.sleep(0.002)
                time.sleep(delay)
                process.send_signal(signal_number)
                out, err = process.communicate(timeout=30)
                self.assertEqual(process.returncode, 128 + signal_number, out + err)
                self.assertNotIn("verdict", out)
                with open(log) as file:
                    writes = [line.split()[2:] for line in file if " out " in line]
                dac = [value for port, value in writes if port == "0x203"]
                self.assertEqual(dac[-2:], ["0x00", "0x40"])
                self.assertEqual([value for port, value in writes if port == "0x200"][-1], "0x00")
                # Stopped in the middle: the sweep had set a high half other than 0.
                self.assertTrue(any(int(v, 16) > 0x40 for v in dac), "no D/A code was set")

    def test_signal_on_a_slow_bus_ends_within_a_cycle(self):
        # A tenth of a second a bus cycle: the first phases (the comparator
        # probe, the memory read) alone are some minutes of port accesses.
        # The signal is looked at before each access, so the run ends after
        # the access under way and the three writes that leave the outputs
        # at 0.
        cycle = 0.1
        bench = self.path("slow.toml")
        with open(bench, "w") as file:
            file.write(f"[bus]\ncycle_ns = {int(cycle * 1e9)}\n\n[[card]]\naddress = 0x200\n")
        log = self.path("slow.log")
        process = subprocess.Popen([SIM, "--bench", bench, "--port-log", log],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(0.8)  # past the first zeroing, into the probe
            self.assertIsNone(process.poll(), "ended before the signal")
            sent = time.monotonic()
            process.send_signal(signal.SIGTERM)
            out, err = process.communicate(timeout=15)
            took = time.monotonic() - sent
        except subprocess.TimeoutExpired:
            self.fail("still running 15 s after SIGTERM")
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        self.assertEqual(process.returncode, 128 + signal.SIGTERM, out + err)
        self.assertLess(took, 4 * cycle + 0.5, "not ended within a cycle and the zeroing")
        self.assertNotIn("verdict", out)
        with open(log) as file:
            accesses = [line.split()[1:] for line in file]
        # The start's three writes, a few probe accesses, the three at the end.
        self.assertLess(len(accesses), 30, accesses)
        self.assertEqual(accesses[-3:], [["out", "0x203", "0x00"], ["out", "0x203", "0x40"],
                                         ["out", "0x200", "0x00"]])

    def test_statuses_and_their_messages(self):
        with open(self.path("bad.toml"), "w") as file:
            file.write("inputs = [1.0, 2.0]\n")
        with open(self.path("bench.toml"), "w") as file:
            file.write("[[card\n")
        cases = [
            (["--help"], 0, "Usage: ", False),
            (["--version"], 0, "aiocheck-sim ", False),
            (["--address", "0x300"], 1, "verdict: FAIL (check 1)", True),
            (["--bogus"], 2, "invalid option '--bogus'", False),
            (["--expect", self.path("bad.toml")], 2, "bad.toml:1: inputs:", False),
            (["--expect", self.path("missing.toml")], 2, "missing.toml: cannot be read", False),
            (["--bench", self.path("bench.toml")], 2, "bench.toml", False),
            (["--vcd", self.path("trace.vcd"), "--expect", self.relaxed_example()], 0,
             "verdict: PASS", True),
            # A folder cannot take the JSON: refused before the check.
            (["--json", self.dir.name], 2, "is a folder", False),
        ]
        for args, status, text, checked in cases:
            with self.subTest(args=args):
                result = run(SIM, *args)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn(text, result.stdout + result.stderr)
                self.assertEqual("verdict: " in result.stdout, checked)

    def test_output_that_cannot_be_written_is_no_verdict(self):
        # Status 1 is kept for a failed check: the help, the version or the
        # report lost on a full disk end with 2.
        cases = [
            ([], "the report cannot be written to standard output"),
            (["--help"], "aiocheck-sim: write error on standard output"),
            (["-V"], "aiocheck-sim: write error on standard output"),
        ]
        for args, message in cases:
            with self.subTest(args=args), open("/dev/full", "w") as full:
                result = subprocess.run([SIM, *args], stdout=full, stderr=subprocess.PIPE,
                                        text=True, timeout=30, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)

    def faulty_bench(self):
        with open(os.path.join(TOP, "sim", "benches", "default.toml")) as file:
            bench = file.read()
        with open(self.path("faulty.toml"), "w") as file:
            file.write(bench + "\n[card.faults]\ndigital_output_stuck = [[4, 1]]\n")
        return self.path("faulty.toml")

    def test_report_files_refused_at_the_start(self):
        os.mkfifo(self.path("fifo"))
        with open(self.path("target"), "w") as file:
            file.write("keep\n")
        os.symlink(self.path("target"), self.path("link.json"))
        # A link on the way in a folder every user can write.
        os.mkdir(self.path("open"))
        os.chmod(self.path("open"), 0o777)
        os.mkdir(self.path("real"))
        os.symlink("../real", self.path("open/link"))
        cases = [
            (["--json", self.path("open/link/r.json")],
             self.path("open/link") + " is a symbolic link another user could change"),
            (["--json", self.path("fifo")], "--json " + self.path("fifo") + ": is a FIFO"),
            (["--plot", "/dev/full"], "--plot /dev/full: is a device"),
            (["--json", self.path("link.json")], "is a symbolic link"),
            (["--json", "-", "--plot", "-"], "at most one output may be \"-\""),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = run(SIM, "--port-log", self.path("log"), *args)
                self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith("aiocheck-sim: --"), result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                # Refused before the card was touched.
                self.assertEqual(os.path.getsize(self.path("log")), 0)
        with open(self.path("target")) as file:
            self.assertEqual(file.read(), "keep\n")
        self.assertEqual(os.listdir(self.path("real")), [])

    def test_a_private_report_file_stays_private(self):
        for name in ("r.json", "p.svg"):
            with open(self.path(name), "w") as file:
                file.write("previous\n")
            os.chmod(self.path(name), 0o600)
        result = run(SIM, "--json", self.path("r.json"), "--plot", self.path("p.svg"),
                     "--expect", self.relaxed_example())
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("r.json", "p.svg"):
            with self.subTest(name=name):
                self.assertEqual(os.stat(self.path(name)).st_mode & 0o7777, 0o600)
                with open(self.path(name)) as file:
                    self.assertNotEqual(file.read(), "previous\n")

    def test_report_file_on_standard_output_holds_it_alone(self):
        for option in ("--json", "--plot"):
            with self.subTest(option=option):
                result = run(SIM, option, "-", "--expect", self.relaxed_example())
                self.assertEqual(result.returncode, 0, result.stderr)
                if option == "--json":
                    self.assertEqual(json.loads(result.stdout)["verdict"], "PASS")
                else:
                    self.assertEqual(ElementTree.fromstring(result.stdout).tag,
                                     "{http://www.w3.org/2000/svg}svg")
                # The text report goes to standard error instead.
                self.assertEqual(verdict(result.stderr), "verdict: PASS")
        # Standard output on a full device: the check stands, the file is lost.
        for bench, status in (("", 2), (self.faulty_bench(), 1)):
            with self.subTest(bench=bench), open("/dev/full", "w") as full:
                result = subprocess.run([SIM, "--bench", bench, "--json", "-"], stdout=full,
                                        stderr=subprocess.PIPE, text=True, timeout=30,
                                        stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn("aiocheck-sim: -: cannot be written: No space left on device",
                              result.stderr)

    def test_report_files_not_written_leave_the_previous_ones(self):
        # A file-size limit fails the writes part-way, as a full disk does.
        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (2048, 2048))

        json_path, plot_path = self.path("r.json"), self.path("p.svg")
        # A temporary of a run killed while it wrote (its process is gone).
        gone = subprocess.Popen(["true"])
        gone.wait()
        leftover = f"{json_path}.{gone.pid}.tmp-123"
        for path, text in ((json_path, "old json\n"), (plot_path, "old plot\n"),
                           (leftover, "half")):
            with open(path, "w") as file:
                file.write(text)
        for bench, status in (("", 2), (self.faulty_bench(), 1)):
            with self.subTest(bench=bench):
                result = subprocess.run(
                    [SIM, "--bench", bench, "--json", json_path, "--plot", plot_path],
                    capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL,
                    preexec_fn=limited)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                self.assertIn("verdict: ", result.stdout)
                self.assertIn(f"{plot_path}: cannot be written: File too large", result.stderr)
                with open(json_path) as file:
                    self.assertEqual(file.read(), "old json\n")
                with open(plot_path) as file:
                    self.assertEqual(file.read(), "old plot\n")
                self.assertEqual(sorted(n for n in os.listdir(self.dir.name) if "tmp" in n), [])
        # Without the limit both are replaced whole.
        result = run(SIM, "--json", json_path, "--plot", plot_path)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(json_path) as file:
            self.assertEqual(json.load(file)["verdict"], "PASS")
        ElementTree.parse(plot_path)

    def test_page_carries_the_plot_drawing(self):
        # The page on standard output holds the --plot drawing without its
        # XML prolog, the same bytes.
        result = subprocess.run([SIM, "--html", "-", "--plot", self.path("p.svg")],
                                capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("p.svg"), "rb") as file:
            plot = file.read()
        self.assertTrue(plot.startswith(b"<?xml"))
        self.assertTrue(result.stdout.startswith(b"<!DOCTYPE html>"))
        self.assertIn(plot[plot.index(b"<svg"):], result.stdout)
        # The prolog stays in the file: inside the page an XML declaration
        # or a DOCTYPE is no markup but stray text.
        self.assertEqual(result.stdout.count(b"<!DOCTYPE"), 1)
        self.assertNotIn(b"<?xml", result.stdout)
        # Without --expect the inputs are listed, not judged: the PASS says
        # so, and so does the page's banner.
        self.assertEqual(verdict(result.stderr),
                         "verdict: PASS; not complete: check 5 not judged against voltages"
                         " (no --expect)")
        self.assertIn(b"Every check that ran passed.", result.stdout)
        self.assertNotIn(b"Every check passed.", result.stdout)
        self.assertIn(b"Not complete: check 5 not judged against voltages (no --expect)",
                      result.stdout)

    def test_a_run_that_left_checks_out_fails_only_with_complete(self):
        for extra, status in (([], 0), (["--complete"], 1)):
            with self.subTest(extra=extra):
                result = run(SIM, "--no-digital-loopback", "--dac-input", "0",
                             "--json", self.path("r.json"), *extra)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(
                    verdict(result.stdout),
                    "verdict: PASS; not complete: check 3 not run (--no-digital-loopback);"
                    " check 4 not run (--dac-input 0); check 5 not judged against voltages"
                    " (no --expect)")
                self.assertTrue(all(len(l) <= 80 for l in lines))
                with open(self.path("r.json")) as file:
                    report = json.load(file)
                self.assertEqual(report["verdict"], "PASS")
                self.assertFalse(report["complete"])
                self.assertEqual([o["check"] for o in report["not_complete"]
                                  if o["text"] != BUSY_HOST], [3, 4, 5])

    def test_signal_while_an_output_is_blocked(self):
        # Standard output is a pipe nobody reads: the plot (far more than a
        # pipe holds) blocks, and SIGTERM ends the run with 128 + 15.
        read_end, write_end = os.pipe()
        process = subprocess.Popen([SIM, "--plot", "-"], stdin=subprocess.DEVNULL,
                                   stdout=write_end, stderr=subprocess.DEVNULL)
        os.close(write_end)
        try:
            deadline = time.monotonic() + 20
            while True:
                with open(f"/proc/{process.pid}/wchan") as file:
                    if "pipe_write" in file.read():
                        break
                self.assertLess(time.monotonic(), deadline, "the plot never blocked")
                time.sleep(0.01)
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=10), 128 + signal.SIGTERM)
        finally:
            process.kill()
            process.wait()
            os.close(read_end)

    def test_progress_bar_only_on_a_terminal(self):
        master, slave = pty.openpty()
        shown = []
        # Read as it comes, so the bar never fills the terminal's buffer.
        reader = threading.Thread(target=lambda: shown.extend(iter(
            lambda: read_or_end(master), b"")))
        reader.start()
        try:
            result = subprocess.run([SIM, "--expect", self.relaxed_example()],
                                    stdout=subprocess.PIPE, stderr=slave,
                                    stdin=subprocess.DEVNULL, text=True, timeout=30)
        finally:
            os.close(slave)
            reader.join(timeout=10)
            os.close(master)
        text = b"".join(shown).decode()
        self.assertIn("D/A sweep [", text)
        self.assertIn("] 100 %", text)
        self.assertTrue(text.endswith("\r"), repr(text[-80:]))  # the bar wiped at the end
        self.assertNotIn("D/A sweep", result.stdout)
        self.assertIn("verdict: PASS", result.stdout)

    def test_names_from_the_user_database_are_held_to_what_a_report_takes(self):
        # A login name longer than a store takes is refused before the card
        # is touched: it names the check, so it is not cut.
        log = self.path("names.log")
        env = dict(os.environ, LD_PRELOAD=FAKE_PASSWD, FAKE_PW_NAME="o" * 201)
        result = run(SIM, "--port-log", log, "--json", self.path("names.json"), env=env)
        self.assertEqual((result.returncode, result.stdout), (2, ""), result.stderr)
        self.assertEqual(result.stderr, "aiocheck-sim: the user name: 201 characters, more than"
                                        " 200 (a report takes at most 200)\n")
        self.assertFalse(os.path.exists(log) and os.path.getsize(log) > 0)
        self.assertFalse(os.path.exists(self.path("names.json")))
        # 200 characters of two bytes are taken whole; a full name of 250 is
        # cut to its first 200 characters (its part before the first comma).
        env.update(FAKE_PW_NAME="\u00e9" * 200, FAKE_PW_GECOS="\u0160" * 250 + ",room 7")
        result = run(SIM, "--json", self.path("names.json"), env=env)
        self.assertIn(result.returncode, (0, 1), result.stderr)
        with open(self.path("names.json"), encoding="utf-8") as file:
            report = json.load(file)
        self.assertEqual(report["operator"], "\u00e9" * 200)
        self.assertEqual(report["operator_full_name"], "\u0160" * 200)

    @unittest.skipIf(__name__ == "__main__" and REAL == "-", "no real-port program here")
    def test_refused_ports_give_the_reason_and_status_3(self):
        env = dict(os.environ, LD_PRELOAD=FAKE_IOPERM, FAKE_IOPERM_ERRNO=str(EPERM))
        result = run(REAL, env=env)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(result.stdout, "")
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("aiocheck: no access to I/O ports 0x200-0x3FF", result.stderr)
        # The command line comes first: help and a refused option never reach
        # the ports.
        for args, status in ((["--help"], 0), (["--range", "tripolar"], 2)):
            result = run(REAL, *args, env=env)
            self.assertEqual(result.returncode, status, result.stderr)
            self.assertIn("Usage: aiocheck", result.stdout + result.stderr)
            self.assertNotIn("no access to I/O ports", result.stderr)
        # The files the operator names are read only once the ports are
        # granted: refused ports come before an --expect file that cannot
        # be read, which is never looked at.
        result = run(REAL, "--expect", self.path("missing.toml"), env=env)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("aiocheck: no access to I/O ports", result.stderr)


if __name__ == "__main__":
    unittest.main()
