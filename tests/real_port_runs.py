"""The real-port programs as built, started through their launchers as users
start them (the tracer follows the launcher's exec into the program), their
own in and out instructions carried out on the simulated bench by
tests/tools/port_tracer.cc: each typical run
shows the same screens, leaves the same port log and ends with the same
status as the -sim program's, and the privilege drop is in place while it
runs (as root: the user nobody, no capabilities, no new privileges).

Usage: real_port_runs.py PORT_TRACER AIOTEST AIOSETUP AIOTEST_SIM AIOSETUP_SIM
       [unittest arguments]
"""

import grp
import os
import shutil
import sys
import tempfile
import unittest

import e2e_support as e2e

if __name__ == "__main__":
    TRACER, AIOTEST, AIOSETUP, AIOTEST_SIM, AIOSETUP_SIM = (sys.argv.pop(1) for _ in range(5))
NOBODY = 65534

AT_MENU = lambda t: t.cursor() == (26, 5)
MEASURING = lambda t: t.text(25, 14, 3) == "N =" and "Ukonceni -> cokoli" in t.row(8)
AT_CHANNEL_PROMPT = lambda t: t.cursor() == (58, 12) and t.row(8)[49:] == ""
AT_OLD_KEY = lambda t: t.cursor() == (70, 4) and "16 exit" in t.row(4)
AT_NEW_KEY = lambda t: t.row(20).endswith("360H   15")
ENDED = None  # the last step: the program ends by itself

# Each typical run as steps: the keys, then what shows they were taken; the
# screen is compared after every step. A run whose loop converts until a
# key comes (item 1) logs as many conversions as fit in the time it ran, so
# its two logs are compared up to the shorter one's length.
RUNS = {
    "aiotest": ([
        ("0u", AT_MENU),
        ("1", AT_CHANNEL_PROMPT),
        ("5\r", MEASURING),
        ("x", AT_CHANNEL_PROMPT),
        ("0\r", AT_MENU),
        ("0", ENDED),
    ], False),
    "aiosetup": ([
        ("", AT_OLD_KEY),
        ("0\r", AT_NEW_KEY),
        ("12\r", ENDED),
    ], True),
}


def proc_status(pid):
    """The fields of /proc/<pid>/status."""
    with open(f"/proc/{pid}/status") as f:
        return dict(line.rstrip("\n").split(":\t", 1) for line in f if ":\t" in line)


def traced_child(tracer_pid):
    """The process id of the tracer's program once it has started, or None."""
    with open(f"/proc/{tracer_pid}/task/{tracer_pid}/children") as f:
        children = f.read().split()
    return int(children[0]) if children else None


class RealPortRuns(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="veltrix-real-port-")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_steps(self, argv, log, steps):
        """Runs argv through steps; returns the screens after each step, the
        exit status and the port log's accesses."""
        t = e2e.Terminal(argv, term=e2e.TERM, env={"VELTRIX_SIM_PORTLOG": log})
        self.addCleanup(t.close)
        traced = argv[0] == TRACER
        if traced:
            # The keys are read by the traced program, not by the tracer.
            e2e.until(t, lambda t: traced_child(t.pid), what="the traced program")
            child = traced_child(t.pid)
            t._bytes_read = lambda: e2e.bytes_read(child)
        screens = []
        for keys, shown in steps:
            if keys:
                t.send(keys, pause=0)
            if shown is ENDED:
                status = t.wait_exit(timeout=10)
            else:
                e2e.until(t, shown, timeout=10, what=f"the screen after {keys!r}")
                e2e.settle(t)
                if traced and not screens:
                    self.check_privileges_dropped(child)
            screens.append(e2e.snapshot(t))
        return screens, status, e2e.read_port_log(log)

    def check_privileges_dropped(self, child):
        status = proc_status(child)
        user = NOBODY if os.geteuid() == 0 else os.getuid()
        self.assertEqual(status["Uid"].split(), [str(user)] * 4, "every user id dropped")
        if os.geteuid() == 0:
            self.assertEqual(status["Gid"].split(), [str(NOBODY)] * 4, "every group id dropped")
            # nobody keeps the port group alone, where the system has it.
            try:
                port_group = [str(grp.getgrnam("veltrix").gr_gid)]
            except KeyError:
                port_group = []
            self.assertEqual(status["Groups"].split(), port_group, "no other supplementary group")
        for capabilities in ("CapEff", "CapPrm", "CapInh", "CapAmb"):
            self.assertEqual(int(status[capabilities], 16), 0, capabilities)
        self.assertEqual(status["NoNewPrivs"], "1")

    def test_typical_runs_match_the_sim_programs(self):
        programs = {"aiotest": (AIOTEST, AIOTEST_SIM), "aiosetup": (AIOSETUP, AIOSETUP_SIM)}
        for name, (steps, whole_log) in RUNS.items():
            with self.subTest(program=name):
                real, sim_program = programs[name]
                sim_screens, sim_status, sim_log = self.run_steps(
                    [sim_program], os.path.join(self.dir, f"{name}-sim.log"), steps)
                screens, status, log = self.run_steps(
                    [TRACER, real], os.path.join(self.dir, f"{name}.log"), steps)
                self.assertEqual(status, sim_status, "the same exit status")
                self.assertEqual(status, 0)
                for i, (keys, _) in enumerate(steps):
                    self.assertEqual(screens[i], sim_screens[i], f"the screen after {keys!r}")
                self.assertTrue(log, "the card was reached through the tracer")
                if whole_log:
                    self.assertEqual(log, sim_log, "the same port accesses")
                else:
                    n = min(len(log), len(sim_log))
                    self.assertEqual(log[:n], sim_log[:n], "the same port accesses")


if __name__ == "__main__":
    unittest.main()
