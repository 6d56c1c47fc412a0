"""The command line of the four built programs, taken before anything else:
--help and --version end with 0 before any port, privilege or terminal is
touched, anything else is refused with the usage and 2, and the -sim
programs' bench options win over their variables.

The real-port programs run as a user without privileges (nobody, when the
test runs as root) with ioperm preloaded to refuse, so that any request for
the ports ends the run with the refusal line and 1; standard input is not a
terminal, so any terminal start ends it with 1 too.

Usage: command_line_runs.py PACKAGE_VERSION AIOTEST AIOSETUP AIOTEST_SIM AIOSETUP_SIM FAKE_IOPERM
       [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest

if __name__ == "__main__":
    VERSION, AIOTEST, AIOSETUP, AIOTEST_SIM, AIOSETUP_SIM, FAKE_IOPERM = (
        sys.argv.pop(1) for _ in range(6)
    )
NOBODY = 65534
TEST_SUMMARY = "Test a VELTRIX ISA measurement card"
SETUP_SUMMARY = "Find VELTRIX cards and change a card's I/O address"
SIM = ", on a simulated bench"
BANNER = {"aiotest": "V6.00  5.1.1995", "aiosetup": "V2.01  15.11.1995"}
PORT_REFUSAL = "no access to I/O ports 0x200-0x3FF"
NO_TERMINAL = "needs a terminal on standard input and output"


def run(program, args, env=None):
    """Runs a program with no terminal; returns status, stdout, stderr."""
    path = {"aiotest": AIOTEST, "aiosetup": AIOSETUP,
            "aiotest-sim": AIOTEST_SIM, "aiosetup-sim": AIOSETUP_SIM}[program]
    full_env = {k: v for k, v in os.environ.items() if not k.startswith("VELTRIX_SIM_")}
    full_env.update(env or {})
    command = [path] + args
    if not program.endswith("-sim"):
        full_env.update(LD_PRELOAD=FAKE_IOPERM, FAKE_IOPERM_ERRNO="1")
        if os.geteuid() == 0:
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                       "--clear-groups"] + command
    done = subprocess.run(command, env=full_env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=10)
    return done.returncode, done.stdout, done.stderr


class CommandLine(unittest.TestCase):
    def test_table(self):
        tmp = tempfile.mkdtemp()
        bad_bench = os.path.join(tmp, "bad.toml")
        with open(bad_bench, "w") as f:
            f.write("not a bench\n")
        unwritable = os.path.join(tmp, "missing", "x.log")
        writable = os.path.join(tmp, "ok.log")

        def usage(name, summary):
            return f"Usage: {name} [OPTION]{'...' if name.endswith('-sim') else ''}\n{summary}.\n"

        def version(name):
            base = name.removesuffix("-sim")
            return f"{name} (VELTRIX service software) {VERSION}\n{name} {BANNER[base]}\n"

        cases = []  # (program, args, env, status, stdout start, stderr first line start)
        for name, summary in (("aiotest", TEST_SUMMARY), ("aiosetup", SETUP_SUMMARY),
                              ("aiotest-sim", TEST_SUMMARY + SIM),
                              ("aiosetup-sim", SETUP_SUMMARY + SIM)):
            cases += [
                (name, ["--help"], {}, 0, usage(name, summary), None),
                (name, ["-h", "--bogus"], {}, 0, usage(name, summary), None),
                (name, ["--version"], {}, 0, version(name), None),
                (name, ["-V"], {}, 0, version(name), None),
                (name, ["--bogus"], {}, 2, "", f"{name}: invalid option '--bogus'"),
                (name, ["-x"], {}, 2, "", f"{name}: invalid option '-x'"),
                (name, ["extra"], {}, 2, "", f"{name}: unexpected argument 'extra'"),
            ]
        cases += [
            # Without options the real-port programs ask for the ports: the
            # stand-in refuses, which shows the runs above never asked.
            ("aiotest", [], {}, 1, "", f"aiotest: {PORT_REFUSAL}"),
            ("aiosetup", [], {}, 1, "", f"aiosetup: {PORT_REFUSAL}"),
            # The bench options are the -sim programs' own.
            ("aiotest", ["--bench", bad_bench], {}, 2, "", "aiotest: invalid option '--bench'"),
            ("aiotest-sim", ["--vcd"], {}, 2, "", "aiotest-sim: option '--vcd' needs a value"),
            # An option wins over its variable, either way round.
            ("aiotest-sim", ["--bench", bad_bench], {}, 1, "",
             f"aiotest-sim: {bad_bench}:1: not TOML"),
            ("aiotest-sim", [f"--bench={bad_bench}"], {}, 1, "",
             f"aiotest-sim: {bad_bench}:1: not TOML"),
            ("aiosetup-sim", ["--bench", ""], {"VELTRIX_SIM_BENCH": bad_bench}, 1, "",
             f"aiosetup-sim: {NO_TERMINAL}"),
            ("aiosetup-sim", [], {"VELTRIX_SIM_BENCH": bad_bench}, 1, "",
             f"aiosetup-sim: {bad_bench}:1: not TOML"),
            ("aiotest-sim", ["--port-log", unwritable], {"VELTRIX_SIM_PORTLOG": writable}, 1, "",
             f"aiotest-sim: --port-log: {unwritable} cannot be written"),
            ("aiotest-sim", ["--port-log", writable], {"VELTRIX_SIM_PORTLOG": unwritable}, 1, "",
             f"aiotest-sim: {NO_TERMINAL}"),
            ("aiotest-sim", [], {"VELTRIX_SIM_PORTLOG": unwritable}, 1, "",
             f"aiotest-sim: VELTRIX_SIM_PORTLOG: {unwritable} cannot be written"),
            ("aiosetup-sim", ["--vcd", unwritable], {"VELTRIX_SIM_VCD": writable}, 1, "",
             f"aiosetup-sim: --vcd: {unwritable} cannot be written"),
            ("aiosetup-sim", ["--vcd", writable], {"VELTRIX_SIM_VCD": unwritable}, 1, "",
             f"aiosetup-sim: {NO_TERMINAL}"),
            # Names from outside are shown escaped: a control byte in an
            # option, a file name or a variable reaches no terminal.
            ("aiotest", ["--\x1b]2;t\x07"], {}, 2, "", "aiotest: invalid option '--\\x1B]2;t\\x07'"),
            ("aiosetup-sim", ["a\nb"], {}, 2, "", "aiosetup-sim: unexpected argument 'a\\x0Ab'"),
            ("aiotest-sim", ["--bench", "\x1b]2;t\x07.toml"], {}, 1, "",
             "aiotest-sim: \\x1B]2;t\\x07.toml: cannot be read: No such file or directory\n"),
            ("aiosetup-sim", [], {"VELTRIX_SIM_PORTLOG": "/nonexistent/\x1b[2J.log"}, 1, "",
             "aiosetup-sim: VELTRIX_SIM_PORTLOG: /nonexistent/\\x1B[2J.log cannot be written"),
            # Standard output is the screen: no log goes there.
            ("aiotest-sim", ["--port-log", "-"], {}, 1, "", "aiotest-sim: --port-log: - is no file"),
            ("aiosetup-sim", [], {"VELTRIX_SIM_VCD": "-"}, 1, "",
             "aiosetup-sim: VELTRIX_SIM_VCD: - is no file"),
        ]
        for program, args, env, status, out, err in cases:
            with self.subTest(program=program, args=args, env=env):
                got_status, got_out, got_err = run(program, args, env)
                self.assertEqual(got_status, status, got_err)
                self.assertTrue(got_out.startswith(out), got_out)
                if not out:
                    self.assertEqual(got_out, "")
                if err is None:
                    self.assertEqual(got_err, "")
                else:
                    self.assertTrue(got_err.startswith(err), got_err)
                    if status == 2:
                        self.assertIn(f"\nUsage: {program} [OPTION]", got_err)


if __name__ == "__main__":
    unittest.main()
