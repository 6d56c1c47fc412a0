"""The reports a store keeps, end to end: the report of every shipped
bench, recorded by aiocheck-sim into an SQLite file and imported into the
suite's PostgreSQL server, comes back from each store byte for byte as
aiocheck wrote it, in a row a fraction of its size; so does an exported
report imported again.

Usage: stored_report_runs.py AIOCHECK_SIM AIORECORDS STORED_REPORT PG_DIR [unittest arguments]
"""
import contextlib
import glob
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

if __name__ == "__main__":
    SIM, RECORDS, STORED, PG_DIR = (sys.argv.pop(1) for _ in range(4))
PSQL = "/usr/lib/postgresql/15/bin/psql"
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
# The noisy converter's bench converts 64 times a code (ten seconds a run):
# its report is among check_report/testdata's, packed by the unit tests.
SLOW_BENCHES = {"living-inputs.toml"}
BENCHES = sorted(path for path in glob.glob(os.path.join(TOP, "sim", "benches", "*.toml"))
                 if os.path.basename(path) not in SLOW_BENCHES)


def environment():
    env = {k: v for k, v in os.environ.items() if k not in ("VELTRIX_RECORDS", "PGPASSFILE")}
    env["TZ"] = "UTC"
    env["XDG_STATE_HOME"] = tempfile.gettempdir()
    return env


def run(program, *args):
    return subprocess.run([program, *args], capture_output=True, timeout=60,
                          stdin=subprocess.DEVNULL, env=environment())


def psql(database, command):
    return subprocess.run([PSQL, "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", PG_DIR,
                           "-U", "veltrix_test", "-d", database, "-c", command],
                          capture_output=True, text=True, check=True).stdout


class StoredReports(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="stored-report-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def postgresql(self):
        if not os.path.exists(os.path.join(PG_DIR, ".s.PGSQL.5432")):
            self.skipTest("no PostgreSQL test server")
        name = f"stored_report_{os.getpid()}"
        psql("postgres", f"CREATE DATABASE {name}")
        self.addCleanup(psql, "postgres", f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
        return name, f"postgresql://veltrix_test@/{name}?host={PG_DIR}"

    def stored(self, target, number):
        result = run(STORED, target, str(number))
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_every_benchs_report_comes_back_byte_for_byte_from_both_engines(self):
        store = self.path("s.sqlite")
        database, postgres = self.postgresql()
        written = []
        for number, bench in enumerate(BENCHES, start=1):
            report = self.path(os.path.basename(bench) + ".json")
            result = run(SIM, "--bench", bench, "--json", report, "--records", store)
            self.assertIn(result.returncode, (0, 1), result.stderr)
            imported = run(RECORDS, "--records", postgres, "import", report)
            self.assertEqual(imported.returncode, 0, imported.stderr)
            with open(report, "rb") as file:
                text = file.read()
            # The file names the check it was recorded as; the store keeps
            # the report it was given, without that line.
            record_line = b'\n  "record_id": %d,\n' % number
            self.assertIn(record_line, text)
            written.append((bench, number, text.replace(record_line, b"\n", 1)))
        with contextlib.closing(sqlite3.connect(store)) as db:
            sqlite_rows = dict(db.execute(
                "SELECT id, length(CAST(report_json AS BLOB)) FROM checks").fetchall())
        postgres_rows = dict(
            tuple(int(v) for v in line.split("|"))
            for line in psql(database, "SELECT id, octet_length(report_json)"
                                       " FROM checks").split())
        for bench, number, text in written:
            with self.subTest(bench=os.path.basename(bench)):
                self.assertEqual(self.stored(store, number), text)
                self.assertEqual(self.stored(postgres, number), text)
                has_sweep = b'"sweep": [' in text
                for rows in (sqlite_rows, postgres_rows):
                    # Kept in a quarter of the report's bytes where it has a
                    # sweep; a report without one is kept as it is.
                    limit = len(text) // 4 if has_sweep else len(text)
                    self.assertLessEqual(rows[number], limit)
        # An export's reports imported again are the reports aiocheck
        # wrote, in as few bytes.
        exported = self.path("export.json")
        with open(exported, "wb") as file:
            result = subprocess.run([RECORDS, "--records", store, "export", "--json"],
                                    stdout=file, stderr=subprocess.PIPE, env=environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        again = self.path("again.sqlite")
        result = run(RECORDS, "--records", again, "import", exported)
        self.assertEqual(result.returncode, 0, result.stderr)
        with contextlib.closing(sqlite3.connect(again)) as db:
            again_rows = dict(db.execute(
                "SELECT id, length(CAST(report_json AS BLOB)) FROM checks").fetchall())
        for bench, number, text in written:
            with self.subTest(bench=os.path.basename(bench), imported_from="export"):
                self.assertEqual(self.stored(again, number), text)
                self.assertEqual(again_rows[number], sqlite_rows[number])


if __name__ == "__main__":
    unittest.main()
