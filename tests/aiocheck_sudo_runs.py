"""The real-port aiocheck as sudo starts it: run by root with SUDO_UID and
SUDO_GID set, traced by tests/tools/port_tracer.cc so that it never holds a
grant. Every file the operator names is read only after the grant and the
privilege drop, with the rights of the user who ran sudo: a file only root
may read is refused as it is for that user, and a hostile file is refused
by the dropped process before the parser sees it. Root only; skipped
otherwise.

Usage: aiocheck_sudo_runs.py PORT_TRACER AIOCHECK AIOCHECK_SIM [unittest arguments]
"""

import os
import subprocess
import sys
import tempfile
import unittest

if __name__ == "__main__":
    TRACER, AIOCHECK, AIOCHECK_SIM = (sys.argv.pop(1) for _ in range(3))

# The user who ran sudo: one the user database need not know.
USER = 4242


@unittest.skipUnless(os.geteuid() == 0, "needs root, as sudo runs the program")
class SudoRuns(unittest.TestCase):
    def setUp(self):
        top = tempfile.TemporaryDirectory(prefix="veltrix-sudo-")
        self.addCleanup(top.cleanup)
        self.open_dir = os.path.join(top.name, "open")
        self.root_dir = os.path.join(top.name, "root-only")
        os.mkdir(self.open_dir)
        os.mkdir(self.root_dir)
        os.chmod(top.name, 0o755)
        os.chmod(self.open_dir, 0o777)
        os.chmod(self.root_dir, 0o700)
        self.port_log = os.path.join(self.open_dir, "ports.log")

    def file(self, folder, name, text, mode):
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def sudo_aiocheck(self, *args):
        """aiocheck as `sudo aiocheck ARGS` runs it, traced."""
        env = dict(os.environ, SUDO_UID=str(USER), SUDO_GID=str(USER),
                   VELTRIX_SIM_PORTLOG=self.port_log)
        return subprocess.run([TRACER, AIOCHECK, *args], capture_output=True, text=True,
                              timeout=30, stdin=subprocess.DEVNULL, env=env)

    def as_the_user(self, *args):
        """aiocheck-sim run by the user who ran sudo."""
        env = {"PATH": "/usr/bin:/bin"}
        return subprocess.run([AIOCHECK_SIM, "--no-record", *args], capture_output=True,
                              text=True, timeout=30, stdin=subprocess.DEVNULL, env=env,
                              user=USER, group=USER, extra_groups=[])

    def assert_no_port_touched(self):
        with open(self.port_log) as log:
            self.assertEqual(log.read(), "", "the card was reached")

    def test_a_file_only_root_may_read_is_refused_as_for_the_user(self):
        secret = self.file(self.root_dir, "config.toml",
                           'api_token = "s3cret"\ntolerance = 4711\n', 0o600)
        sudo = self.sudo_aiocheck("--expect", secret)
        user = self.as_the_user("--expect", secret)
        self.assertEqual((sudo.returncode, sudo.stdout), (2, ""), sudo.stderr)
        self.assertEqual(sudo.stderr, f"aiocheck: {secret}: cannot be read: Permission denied\n")
        self.assertEqual(user.returncode, 2, user.stderr)
        self.assertEqual(sudo.stderr.split(": ", 1)[1], user.stderr.split(": ", 1)[1],
                         "refused as the user is refused")
        self.assert_no_port_touched()

    def test_hostile_files_are_refused_before_parsing(self):
        deep = self.file(self.open_dir, "deep.toml", "[a" + ".a" * 50000 + "]\n", 0o644)
        fifo = os.path.join(self.open_dir, "fifo.toml")
        os.mkfifo(fifo, 0o666)
        cases = [
            (deep, f"aiocheck: {deep}:1: nests more than 32 levels deep (table header, dotted "
                   "key, arrays and inline tables)\n"),
            (fifo, f"aiocheck: {fifo}: is a FIFO, not an expectations file\n"),
            ("/dev/zero", "aiocheck: /dev/zero: is a character device, not an expectations "
                          "file\n"),
        ]
        for path, message in cases:
            with self.subTest(path=os.path.basename(path)):
                result = self.sudo_aiocheck("--expect", path)
                self.assertEqual((result.returncode, result.stderr), (2, message))
                self.assert_no_port_touched()


if __name__ == "__main__":
    unittest.main()
