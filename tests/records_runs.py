"""The service records end to end: the built aiocheck-sim recording into an
SQLite file and into a database of the suite's throwaway PostgreSQL server,
and aiorecords reading them back; runs at once, runs killed while they
record, stores that cannot be used, and hostile text.

Usage: records_runs.py AIOCHECK_SIM AIORECORDS RECORD_WRITER PG_DIR [unittest arguments]
(PG_DIR: the server's socket folder; the PostgreSQL cases skip where no
server runs there.)
"""

import contextlib
import csv
import datetime
import hashlib
import io
import json
import os
import pwd
import re
import random
import resource
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zoneinfo

import sheet_reports

if __name__ == "__main__":
    SIM, RECORDS, WRITER, PG_DIR = (sys.argv.pop(1) for _ in range(4))
PG_BIN = "/usr/lib/postgresql/15/bin"
PSQL = os.path.join(PG_BIN, "psql")
PASSWORD = "station-secret"  # station_pw's, as tests/tools/pg_test_server.sh makes it
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PG_SERVER = os.path.join(TOP, "tests", "tools", "pg_test_server.sh")
SHIPPED_EXAMPLE = os.path.join(TOP, "aiocheck", "examples", "default-bench.toml")
# A card that fails check 3 (output line 3 held high).
FAILING_BENCH = os.path.join(TOP, "sim", "benches", "digital-faults.toml")


def relaxed_example():
    """The shipped expectations with room in the conversion time for a host
    loaded by the runs at once (the in-process tests judge it exactly)."""
    with open(SHIPPED_EXAMPLE) as file:
        text = file.read()
    assert "conversion_time_percent = 20\n" in text
    folder = tempfile.mkdtemp(prefix="records-e2e-expect-")
    os.chmod(folder, 0o755)  # the permission cases run as another user
    unittest.addModuleCleanup(shutil.rmtree, folder, True)
    path = os.path.join(folder, "expect.toml")
    with open(path, "w") as file:
        file.write(text.replace("conversion_time_percent = 20\n", "conversion_time_percent = 900\n"))
    return path


# The schema of a version-2 store as the programs of version 1.0.0 create it
# on SQLite: a store that old, kept as it was.
VERSION_2_SQLITE = """
CREATE TABLE store_schema (version INTEGER NOT NULL);
CREATE TABLE checks (id INTEGER PRIMARY KEY AUTOINCREMENT, started TEXT NOT NULL,
  started_us BIGINT NOT NULL, ended TEXT, station TEXT NOT NULL, operator TEXT, program TEXT,
  version TEXT, address INTEGER, range_name TEXT, serial TEXT, stored_address INTEGER,
  verdict TEXT NOT NULL, failing TEXT NOT NULL, report_json TEXT NOT NULL, report_text TEXT);
CREATE TABLE check_items (check_id BIGINT NOT NULL REFERENCES checks (id), seq INTEGER NOT NULL,
  number INTEGER NOT NULL, name TEXT, status TEXT, evidence TEXT, offset_codes REAL,
  gain_percent REAL, inl_codes REAL, dnl_codes REAL, noise_codes REAL, missing_codes BIGINT,
  non_monotonic BIGINT, conversion_us REAL, deviation_percent REAL, offset_limit REAL,
  gain_limit REAL, inl_limit REAL, dnl_limit REAL, time_limit_percent REAL, noise_limit REAL,
  PRIMARY KEY (check_id, seq));
CREATE TABLE input_readings (check_id BIGINT NOT NULL REFERENCES checks (id),
  seq INTEGER NOT NULL, input INTEGER NOT NULL, volts REAL, expected REAL, code REAL,
  PRIMARY KEY (check_id, seq));
CREATE TABLE faults (check_id BIGINT NOT NULL REFERENCES checks (id), seq INTEGER NOT NULL,
  check_number INTEGER NOT NULL, kind TEXT, bit INTEGER, line INTEGER, input INTEGER,
  other INTEGER, level INTEGER, volts REAL, candidate INTEGER, offset_codes REAL,
  PRIMARY KEY (check_id, seq));
CREATE INDEX checks_by_serial ON checks (serial, started_us);
CREATE INDEX checks_by_time ON checks (started_us);
CREATE INDEX checks_by_station ON checks (station, started_us);
INSERT INTO store_schema (version) VALUES (2);
PRAGMA journal_mode = WAL;
"""


# A station's role as the README sets it up: read, and add checks in the
# columns a program fills.
STATION_GRANTS = """
GRANT SELECT ON ALL TABLES IN SCHEMA public TO station7;
GRANT INSERT ON check_items, input_readings, faults TO station7;
GRANT INSERT (started, started_us, ended, station, operator, program, version, address,
  range_name, serial, stored_address, verdict, failing, report_json, report_text,
  check_uuid, simulated, imported_from, spooled_by, work_order, customer, note, complete,
  not_complete, marginal) ON checks TO station7;
GRANT USAGE ON SEQUENCE checks_id_seq TO station7;
"""


def have_server():
    return os.path.exists(os.path.join(PG_DIR, ".s.PGSQL.5432"))


def psql(database, command, server=None):
    return subprocess.run([PSQL, "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", server or PG_DIR,
                           "-U", "veltrix_test", "-d", database, "-c", command],
                          capture_output=True, text=True, check=True).stdout


def environment(**changes):
    env = {k: v for k, v in os.environ.items() if k not in ("VELTRIX_RECORDS", "PGPASSFILE")}
    env["TZ"] = "UTC"
    # Checks that cannot be recorded are spooled in the test's own folder.
    env["XDG_STATE_HOME"] = STATE
    env.update(changes)
    return env


def run(program, *args, env=None, timeout=60, preexec_fn=None, cwd=None):
    return subprocess.run([program, *args], capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL, env=env or environment(),
                          preexec_fn=preexec_fn, cwd=cwd)


STATE = tempfile.gettempdir()


def spooled(folder):
    return sorted(name for name in os.listdir(folder) if name.endswith(".check")) \
        if os.path.isdir(folder) else []


def spooled_report(path, change):
    """Changes the report of a spooled check's file (records/spool.cc's
    form: lines "key value", the reports as "key LENGTH" and their bytes)."""
    with open(path, "rb") as file:
        data = file.read()
    head, rest = data.split(b"\nreport_json ", 1)
    length, rest = rest.split(b"\n", 1)
    report = json.loads(rest[:int(length)])
    change(report)
    body = json.dumps(report).encode()
    with open(path, "wb") as file:
        file.write(head + b"\nreport_json " + str(len(body)).encode() + b"\n" + body
                   + rest[int(length):])


def started_and_spooler(target, server=None):
    """Each check's start, who spooled it and its id, in the store's order."""
    query = "SELECT started, spooled_by, check_uuid FROM checks ORDER BY id"
    if target.endswith(".sqlite"):
        with contextlib.closing(sqlite3.connect(f"file:{target}?mode=ro", uri=True)) as db:
            return db.execute(query).fetchall()
    database = target.split("/")[3].split("?")[0]
    rows = psql(database, query.replace("started,", "started, coalesce(spooled_by, '-'),")
                .replace(" spooled_by,", ""), server)
    return [tuple(None if v == "-" else v for v in line.split("|")) for line in rows.split()]


def same_storer(output):
    """An answer with who stored each check and when left out: the engines
    differ there by design (the system user and clock for SQLite, the
    server's session user and clock for PostgreSQL)."""
    output = re.sub(r"^stored (by|at) .*$", r"stored \1 -", output, flags=re.M)
    if not output.startswith("id,started,"):
        return output
    rows = list(csv.reader(io.StringIO(output, newline="")))
    columns = [rows[0].index("stored_by"), rows[0].index("stored_at")]
    for row in rows[1:]:
        for column in columns:
            row[column] = "-"
    written = io.StringIO(newline="")
    csv.writer(written, lineterminator="\r\n").writerows(rows)
    return written.getvalue()


class Stores:
    """Fresh stores for a test: SQLite files in a temporary folder, and
    PostgreSQL databases dropped at the end."""

    def __init__(self, test):
        self.dir = tempfile.mkdtemp(prefix="records-e2e-")
        os.chmod(self.dir, 0o777)  # the permission cases run as another user
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.test = test
        self.count = 0

    def path(self, name):
        return os.path.join(self.dir, name)

    def sqlite(self):
        self.count += 1
        return self.path(f"store{self.count}.sqlite")

    def postgresql(self, owner="veltrix_test", user="veltrix_test", password=None):
        if not have_server():
            self.test.skipTest("no PostgreSQL test server")
        self.count += 1
        name = f"records_e2e_{os.getpid()}_{self.count}"
        psql("postgres", f"CREATE DATABASE {name} OWNER {owner}")
        self.test.addCleanup(psql, "postgres", f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
        userinfo = user if password is None else f"{user}:{password}"
        return f"postgresql://{userinfo}@/{name}?host={PG_DIR}"


def check(*args, target=None, env=None, **kwargs):
    """One aiocheck-sim run, recording into target (none: no option)."""
    options = ["--expect", EXAMPLE, *args]
    if target is not None:
        options += ["--records", target]
    return run(SIM, *options, env=env, **kwargs)


def sqlite_checks(path):
    """The checks of an SQLite store, each with its count of items and
    readings, read with Python's own SQLite."""
    with contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True)) as db:
        return db.execute("SELECT c.id, (SELECT count(*) FROM check_items i WHERE i.check_id ="
                          " c.id), (SELECT count(*) FROM input_readings r WHERE r.check_id ="
                          " c.id) FROM checks c ORDER BY c.id").fetchall()


def pg_checks(uri):
    database = uri.split("/")[3].split("?")[0]
    out = psql(database, "SELECT c.id, (SELECT count(*) FROM check_items i WHERE i.check_id ="
                         " c.id), (SELECT count(*) FROM input_readings r WHERE r.check_id ="
                         " c.id) FROM checks c ORDER BY c.id")
    return [tuple(int(x) for x in line.split("|")) for line in out.split()]


_reports = []
HOSTILE_SERIAL = "'<&\\x1B\"\\xE9"


def reports():
    """Three checks of a sound card and one of a failing card, their JSON
    reports kept (not recorded), for the cases that need the same checks in
    two stores; made once a process."""
    if not _reports:
        folder = tempfile.mkdtemp(prefix="records-e2e-reports-")
        unittest.addModuleCleanup(shutil.rmtree, folder, True)
        for n, bench in enumerate(["", "", "", FAILING_BENCH]):
            path = os.path.join(folder, f"check{n}.json")
            result = check("--json", path, "--bench", bench)
            assert result.returncode == (1 if bench else 0), result.stderr
            _reports.append(path)
    return _reports


class RecordsRuns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        global EXAMPLE
        EXAMPLE = relaxed_example()

    def setUp(self):
        global STATE
        self.stores = Stores(self)
        STATE = self.stores.path("state")
        os.mkdir(STATE, 0o777)
        os.chmod(STATE, 0o777)  # the permission cases run as another user
        self.spool = os.path.join(STATE, "veltrix", "spool")

    def aiorecords(self, target, *args, env=None):
        return run(RECORDS, "--records", target, *args, env=env)

    def test_both_programs_help_fits_an_80_column_console(self):
        for program in (RECORDS, SIM):
            with self.subTest(program=os.path.basename(program)):
                result = run(program, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                wide = [line for line in result.stdout.splitlines() if len(line) > 80]
                self.assertEqual(wide, [])
                self.assertIn("--records TARGET", result.stdout)
        commands = run(RECORDS, "--help").stdout
        for command in ("list", "show", "history", "export", "report", "import"):
            self.assertIn(f"\n  {command} ", commands)
        self.assertIn("\n  migrate\n", commands)
        self.assertIn("\n  sync\n", commands)
        self.assertEqual([line for line in commands.splitlines() if line.endswith(" ")], [])
        # The options that choose real or simulated cards are in the usage of both
        # commands that take them.
        for command, following in (("list", "show"), ("history", "export")):
            lines = commands.split(f"\n  {command} ")[1].split(f"\n  {following} ")[0]
            with self.subTest(command=command):
                self.assertIn("[--simulated|--real|--all]", " ".join(lines.split()))
        self.assertIn("[:SS[.fff]]", commands)

    def test_the_postgresql_client_is_loaded_only_for_a_postgresql_store(self):
        # The dynamic loader names every library it loads (LD_DEBUG=files).
        def loaded(*args):
            result = run(RECORDS, *args, env=environment(LD_DEBUG="files"))
            names = set(re.findall(r"file=(\S+)", result.stderr))
            return result.returncode, names
        sqlite_store = self.stores.sqlite()
        self.assertEqual(check(target=sqlite_store).returncode, 0)
        status, names = loaded("--records", sqlite_store, "history", "--all", "VX0001")
        self.assertEqual(status, 0)
        self.assertTrue(any(name.startswith("libsqlite3") for name in names), names)
        self.assertFalse([name for name in names if "libpq" in name or "postgresql" in name])
        # A server that is not there: the client is loaded, the store refused.
        status, names = loaded("--records", "postgresql://nobody@/none?host=" + self.stores.dir,
                               "list")
        self.assertEqual(status, 4)
        self.assertTrue(any(name.startswith("libpq") for name in names), names)

    def test_every_command_answers_the_same_on_both_engines(self):
        targets = {"sqlite": self.stores.sqlite(), "postgresql": self.stores.postgresql()}
        hostile = self.stores.path("hostile.json")
        with open(reports()[0]) as file:
            report = json.load(file)
        del report["check_id"]  # another check, made from a copy
        # A serial is six card bytes, as aiocheck writes them: quote, less-than,
        # ampersand, an escape byte, a double quote and a byte of no UTF-8.
        report["memory"]["serial"] = HOSTILE_SERIAL
        report["station"] = "st\x07ation"
        # The newest check: an hour after the newest of the checks just made,
        # so it stays the newest whatever day the suite runs on.
        made = []
        for path in reports():
            with open(path) as file:
                made.append(datetime.datetime.fromisoformat(json.load(file)["started"][:19]))
        newest = max(made) + datetime.timedelta(hours=1)
        report["started"] = newest.strftime("%Y-%m-%dT%H:%M:%S.000Z")
        with open(hostile, "w") as file:
            json.dump(report, file)
        with open(reports()[0]) as file:
            first = json.load(file)
        day = first["started"][:10]
        commands = [
            (["import", *reports(), hostile], 0),
            (["import", reports()[0], "/dev/null", self.stores.path("missing.json")], 1),
            # Every check here is of a simulated card: out of list and
            # history unless asked for.
            (["list"], 1),
            (["list", "--real"], 1),
            (["list", "--simulated"], 0),
            (["list", "--all"], 0),
            (["list", "--all", "--serial", "VX0001", "--limit", "2"], 0),
            (["list", "--all", "--verdict", "fail"], 0),
            (["list", "--all", "--verdict", "FAIL"], 0),
            (["list", "--help"], 2),
            (["list", "--verdict", "pass", "--limit"], 2),
            (["list", "--all", "--since", day + "Z", "--until", day + "Z"], 0),
            (["list", "--all", "--station", "nowhere"], 1),
            (["list", "--since", "2026-02-30x"], 2),
            (["show", "1"], 0),
            (["show", "5"], 0),
            (["show", "99"], 1),
            (["history", "VX0001"], 1),
            (["history", "--all", "VX0001"], 0),
            (["history", "--simulated", HOSTILE_SERIAL], 0),
            (["history", "--all", "VX9999"], 1),
            (["export", "--csv"], 0),
            (["export", "--json", "--verdict", "fail"], 0),
            (["export"], 2),
        ]
        answers = {}
        for engine, target in targets.items():
            answers[engine] = []
            for args, status in commands:
                result = self.aiorecords(target, *args)
                self.assertEqual(result.returncode, status, f"{engine} {args}: {result.stderr}")
                answers[engine].append((args, same_storer(result.stdout),
                                        result.stderr.replace(target, "TARGET")))
        for sqlite_answer, postgresql_answer in zip(answers["sqlite"], answers["postgresql"]):
            self.assertEqual(sqlite_answer, postgresql_answer)
        by_command = {" ".join(args): out for args, out, _ in answers["sqlite"]}
        # What the answers hold, once (they are the same on both).
        self.assertEqual(by_command["list --simulated"], by_command["list --all"])
        listed = by_command["list --all"].splitlines()
        self.assertEqual(len(listed), 5)
        self.assertTrue(listed[0].startswith(
            newest.strftime("5  %Y-%m-%d %H:%M:%S UTC  st\\x07ation  ")), listed[0])
        self.assertIn(HOSTILE_SERIAL, listed[0])
        # No order or customer given: "-" in their columns.
        self.assertTrue(listed[1].endswith("FAIL  3  -  -  (simulated)"), listed[1])
        self.assertEqual(by_command["list --all --verdict fail"].count("\n"), 1)
        self.assertEqual(by_command["list --all --verdict FAIL"], by_command["list --all --verdict fail"])
        # Aligned columns: the address and the verdict start where they do in
        # every line, whatever the station's, operator's or serial's length.
        for column in ("  0x200  ",):
            self.assertEqual(len({line.index(column) for line in listed}), 1, listed)
        errors = {" ".join(args): err for args, _, err in answers["sqlite"]}
        self.assertEqual(errors["list --help"],
                         "aiorecords: unknown option --help for list (see aiorecords -h)\n")
        self.assertEqual(errors["list --verdict pass --limit"],
                         "aiorecords: the option --limit of list needs a value"
                         " (see aiorecords -h)\n")
        self.assertEqual(by_command["list --all --serial VX0001 --limit 2"].count("\n"), 2)
        with open(reports()[0]) as file:
            first = json.load(file)
        started = datetime.datetime.fromisoformat(first["started"][:19])
        self.assertEqual(by_command["show 1"],
                         started.strftime("check 1  %Y-%m-%d %H:%M:%S UTC  station ") +
                         f"{first['station']}  operator {first['operator']}"
                         f"  simulated card  id {first['check_id']}\n"
                         f"stored by -\nstored at -\nimported from {reports()[0]}\n" +
                         first["text_report"])
        history = by_command["history --all VX0001"].splitlines()
        plot = self.stores.path("history.svg")
        self.assertEqual(self.aiorecords(targets["sqlite"], "history", "--all", "VX0001", "--plot",
                                         plot).returncode, 0)
        svg = ElementTree.parse(plot).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        # The page of the card's history carries the same picture, without
        # the file's prolog.
        page = self.stores.path("history.html")
        self.assertEqual(self.aiorecords(targets["sqlite"], "history", "--all", "VX0001", "--html",
                                         page).returncode, 0)
        with open(plot, "rb") as file:
            drawn = file.read()
        with open(page, "rb") as file:
            html = file.read()
        self.assertTrue(drawn.startswith(b"<?xml"))
        self.assertIn(drawn[drawn.index(b"<svg"):], html)
        self.assertNotIn(b"<?xml", html)
        # The three checks, made seconds apart, are three points in each
        # panel, and each day's date (one, unless they straddle midnight)
        # stands once under each panel.
        namespace = "{http://www.w3.org/2000/svg}"
        texts = ["".join(t.itertext()) for t in svg.iter(namespace + "text")]
        self.assertIn("VELTRIX card history: VX0001", texts)
        self.assertIn("Noise (codes)", texts)
        self.assertEqual(len(svg.findall(namespace + "circle")), 3 * 6)
        for checked in {when.strftime("%Y-%m-%d") for when in made}:
            self.assertEqual(texts.count(checked), 6)
        self.assertEqual(history[0], "card VX0001: 3 checks")
        self.assertTrue(history[-1].startswith("change from the first check to the last: "))
        raw = subprocess.run([RECORDS, "--records", targets["sqlite"], "export", "--csv"],
                             capture_output=True, env=environment()).stdout
        self.assertEqual(raw.count(b"\r\n"), 6)  # RFC 4180: CRLF ends every line
        csv = by_command["export --csv"].split("\n")
        self.assertTrue(csv[0].startswith("id,started,ended,station,operator,"))
        self.assertEqual(len(csv), 7)  # header, five checks, and the end of the last line
        self.assertIn('"' + HOSTILE_SERIAL.replace('"', '""') + '"', csv[5])
        exported = json.loads(by_command["export --json --verdict fail"])
        self.assertEqual([r["record_id"] for r in exported], [4])
        imports = answers["sqlite"][1][2]
        self.assertIn("check0.json: already in the store as check 1, skipped",
                      answers["sqlite"][1][1])
        self.assertIn("/dev/null: refused: not a regular file", imports)
        self.assertIn("missing.json: refused: No such file or directory", imports)

    def test_export_and_import_move_the_records_to_another_store(self):
        station = self.stores.sqlite()
        for path in reports()[:2]:
            self.assertEqual(self.aiorecords(station, "import", path).returncode, 0)
        exported = self.stores.path("export.json")
        with open(exported, "w") as file:
            result = subprocess.run([RECORDS, "--records", station, "export", "--json"],
                                    stdout=file, stderr=subprocess.PIPE, text=True,
                                    env=environment())
        self.assertEqual(result.returncode, 0, result.stderr)
        workshop = self.stores.postgresql()
        result = self.aiorecords(workshop, "import", exported)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count("imported as check"), 2)
        again = self.aiorecords(workshop, "import", exported, *reports()[:2])
        self.assertEqual(again.stdout.count("skipped"), 4, again.stdout)
        self.assertEqual(self.aiorecords(station, "list", "--all").stdout,
                         self.aiorecords(workshop, "list", "--all").stdout)

    def test_reports_of_the_first_form_are_imported_and_given_back_as_they_were(self):
        # Reports as the program wrote them before reports named their form.
        folder = os.path.join(TOP, "check_report", "testdata")
        paths = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                       if name.startswith("format1-"))
        self.assertGreater(len(paths), 1)
        originals = []
        for path in paths:
            with open(path) as file:
                originals.append(json.load(file))
            self.assertNotIn("format", originals[-1])
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            with self.subTest(target=target.split("?")[0]):
                result = self.aiorecords(target, "import", *paths)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.count("imported as check"), len(paths))
                exported = json.loads(self.aiorecords(target, "export", "--json").stdout)
                by_start = {r["started"]: r for r in exported}
                for n, original in enumerate(originals):
                    given = dict(by_start[original["started"]])
                    self.assertIsInstance(given.pop("record_id"), int)
                    self.assertEqual(given, original, paths[n])
                    shown = self.aiorecords(target, "show", str(n + 1))
                    # After show's lines naming the check, who stored it, when and
                    # from which file, the text as it was.
                    lines = shown.stdout.split("\n", 4)
                    self.assertEqual([line.split(" ")[:2] for line in lines[1:4]],
                                     [["stored", "by"], ["stored", "at"], ["imported", "from"]])
                    self.assertEqual(lines[4], original["text_report"], shown.stderr)
                    page = self.aiorecords(target, "report", str(n + 1))
                    self.assertEqual(page.returncode, 0, page.stderr)
                    self.assertIn(">" + original["verdict"] + "<", page.stdout)
        # A report the program writes now names its form; one whose form is
        # no whole number from 1 up is refused.
        result = check("--json", "-")
        self.assertEqual(json.loads(result.stdout)["format"], 2)
        odd = self.stores.path("odd-format.json")
        with open(odd, "w") as file:
            json.dump({**originals[0], "format": "2"}, file)
        result = self.aiorecords(self.stores.sqlite(), "import", odd)
        self.assertEqual(result.returncode, 1)
        self.assertIn("format", result.stderr)

    def test_report_times_with_an_offset_are_taken_and_times_that_do_not_exist_refused(self):
        with open(reports()[0]) as file:
            report = json.load(file)
        report["station"] = "bench\u202e1-VX"  # reads "bench XV-1" where shown as it is
        del report["check_id"]  # each copy another check
        taken = [("2026-12-25T12:00:00+00:00", "2026-12-25 12:00:00 UTC"),
                 ("2026-12-25T14:30:00.250+01:00", "2026-12-25 13:30:00 UTC"),
                 ("1969-12-31T23:59:59.500Z", "1969-12-31 23:59:59 UTC")]
        refused = [("2027-02-31T10:00:00Z", "day 31: not 01 to 28 in 2027-02"),
                   ("2026-12-25T24:00:00Z", "hour 24: not 00 to 23"),
                   ("2026-12-31T23:59:60Z", "second 60: not 00 to 59")]
        files = []
        for n, (started, _) in enumerate(taken + refused):
            files.append(self.stores.path(f"time{n}.json"))
            with open(files[-1], "w") as file:
                json.dump(dict(report, started=started, ended=started), file)
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            result = self.aiorecords(target, "import", *files)
            self.assertEqual(result.returncode, 1, result.stderr)  # some refused
            self.assertEqual(result.stdout.count("imported as check"), len(taken), result.stdout)
            for path, (started, why) in zip(files[len(taken):], refused):
                self.assertIn(f"{path}: refused: not an aiocheck report (a start time (\"started\")"
                              f" that is no ISO 8601 time: {why})", result.stderr)
            listed = self.aiorecords(target, "list", "--all").stdout
            for id_, (_, shown) in enumerate(taken, 1):
                self.assertIn(f"{id_}  {shown}  ", listed)
                page = self.aiorecords(target, "report", str(id_)).stdout
                self.assertIn(f"<dt>Checked</dt><dd>{shown}</dd>", page)
                self.assertIn("<dt>Station</dt><dd>bench\\u202E1-VX</dd>", page)
            self.assertIn("  bench\\u202E1-VX  ", listed)
            self.assertNotIn("\u202e", listed)
            # The store keeps the times in UTC, whatever offset the report gave.
            exported = self.aiorecords(target, "export", "--csv").stdout.splitlines()
            self.assertEqual([line.split(",")[1:3] for line in exported[1:]],
                             [["1969-12-31T23:59:59.500Z"] * 2, ["2026-12-25T12:00:00.000Z"] * 2,
                              ["2026-12-25T13:30:00.250Z"] * 2])

    def test_hostile_imports_are_refused_one_by_one_and_break_nothing(self):
        with open(reports()[0]) as file:
            text = file.read()
        good = json.loads(text)
        del good["check_id"]  # each report made from it another check
        hour = [0]

        def report(**changes):
            """The good report at a start time of its own, changed."""
            hour[0] += 1
            return dict(good, started=f"2026-06-01T{hour[0]:02d}:00:00.000Z", **changes)

        deep_array = "[" * 100000 + "]" * 100000
        deep_object = '{"a":' * 100000 + "1" + "}" * 100000
        pieces = {
            "deep_array": (json.dumps(report())[:-1] + ', "x": ' + deep_array + "}",
                           "nested more than 64 levels deep"),
            "deep_object": (json.dumps(report())[:-1] + ', "x": ' + deep_object + "}",
                            "nested more than 64 levels deep"),
            "deep_with_id": ('{"record_id": 7, "x": ' + deep_array + "}",
                             "nested more than 64 levels deep"),
            "address": (json.dumps(report(address=2 ** 40)),
                        "address 1099511627776: not 0 to 65535"),
            "station": (json.dumps(report(station="s" * 1000000)),
                        "station: 1000000 characters, more than 200"),
            "operator": (json.dumps(report(operator="\u00e9" * 1000000)),
                         "operator: 1000000 characters, more than 200"),
            "full_name": (json.dumps(report(operator_full_name="n" * 201)),
                          "operator_full_name: 201 characters, more than 200"),
            "workshop": (json.dumps(report(workshop={"name": "w", "address": ["\u00e9" * 201],
                                                     "contact": "", "station": ""})),
                         "a workshop address line: 201 characters, more than 200"),
            "customer": (json.dumps(report(customer="\u00e9" * 201)),
                         "customer: 201 characters, more than 200"),
            "plug": (json.dumps(report(expect_file={"file": "e.toml", "sha256": "0" * 64,
                                                    "plug": "p" * 201})),
                     "expect_file plug: 201 characters, more than 200"),
            "overflow": (json.dumps(report())[:-1] + ', "x": 1e400}', "not JSON: "),
            "nan": (json.dumps(report())[:-1] + ', "x": NaN}', "not JSON: "),
            "large": (json.dumps(report(x="p" * (17 << 20))), "larger than 16 MiB"),
            "serial": (json.dumps(report(memory=dict(good["memory"], serial="VX\u202e1000"))),
                       "serial: not six bytes"),
            "bit": (json.dumps(report(digital={"faults": [{"kind": "stuck", "bit": 2 ** 33}]})),
                    "bit 8589934592: not 0 to 15"),
            "reading": (json.dumps(report(inputs={"readings": [{"input": -1}]})),
                        "input -1: not 0 to 16"),
        }
        files = {}
        for name, (body, _) in pieces.items():
            files[name] = self.stores.path(name + ".json")
            with open(files[name], "w") as file:
                file.write(body)
        # In an array each report is judged alone, by its position.
        batch = self.stores.path("batch.json")
        with open(batch, "w") as file:
            file.write("[" + ",".join([pieces["address"][0], json.dumps(report()),
                                       pieces["deep_array"][0], json.dumps(report())]) + "]")
        cut = self.stores.path("cut.json")
        with open(cut, "w") as file:
            file.write("[" + json.dumps(report()) + ", {")
        trailing = self.stores.path("trailing.json")
        with open(trailing, "w") as file:
            file.write("[" + json.dumps(report()) + "] x")
        single = self.stores.path("single.json")
        with open(single, "w") as file:
            file.write(json.dumps(report(), indent=3) + "\n")
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            result = self.aiorecords(target, "import", *files.values(), batch, cut, trailing,
                                     single)
            self.assertEqual(result.returncode, 1, result.stderr)
            for name, (_, why) in pieces.items():
                self.assertIn(f"{files[name]}: refused: not an aiocheck report ({why}",
                              result.stderr)
            self.assertIn(f"{batch} [1]: refused: not an aiocheck report (address", result.stderr)
            self.assertIn(f"{batch} [3]: refused: not an aiocheck report (nested", result.stderr)
            self.assertIn(f"{cut} [2]: refused: not an aiocheck report (the file ends inside",
                          result.stderr)
            self.assertIn(f"{trailing}: refused: text after the array of reports", result.stderr)
            self.assertEqual(result.stdout.splitlines(), [
                f"{batch} [2]: imported as check 1", f"{batch} [4]: imported as check 2",
                f"{cut} [1]: imported as check 3", f"{trailing} [1]: imported as check 4",
                f"{single}: imported as check 5"])
            # A report read from a pipe ("-"), and stored byte for byte.
            piped = json.dumps(report(), indent=1) + "\n"
            result = subprocess.run([RECORDS, "--records", target, "import", "-"], input=piped,
                                    capture_output=True, text=True, env=environment())
            self.assertEqual((result.returncode, result.stdout),
                             (0, "standard input: imported as check 6\n"), result.stderr)
            with open(single) as file:
                expected = [file.read(), piped]
            if target.startswith("postgresql"):
                stored = psql(target.split("/")[3].split("?")[0],
                              "SELECT md5(report_json) FROM checks WHERE id IN (5, 6) ORDER BY id")
                self.assertEqual(stored.split(),
                                 [hashlib.md5(t.encode()).hexdigest() for t in expected])
            else:
                with contextlib.closing(sqlite3.connect(target)) as db:
                    stored = [r for r, in db.execute(
                        "SELECT report_json FROM checks WHERE id IN (5, 6) ORDER BY id")]
                self.assertEqual(stored, expected)
            exported = self.aiorecords(target, "export", "--json")
            self.assertEqual(exported.returncode, 0, exported.stderr)
            self.assertEqual(len(json.loads(exported.stdout)), 6)

    def test_export_goes_on_past_a_stored_report_it_cannot_write(self):
        deep = '{"x": ' + "[" * 100000 + "]" * 100000 + "}"
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            result = self.aiorecords(target, "import", *reports()[:2])
            self.assertEqual(result.returncode, 0, result.stderr)
            # As an older version could store it.
            if target.startswith("postgresql"):
                psql(target.split("/")[3].split("?")[0],
                     "UPDATE checks SET report_json = '{\"x\": ' || repeat('[', 100000)"
                     " || repeat(']', 100000) || '}' WHERE id = 1")
            else:
                with contextlib.closing(sqlite3.connect(target)) as db:
                    db.execute("UPDATE checks SET report_json = ? WHERE id = 1", (deep,))
                    db.commit()
            result = self.aiorecords(target, "export", "--json")
            self.assertEqual(result.returncode, 1)
            self.assertEqual(result.stderr, "aiorecords: check 1: not exported: its stored report"
                                            " is nested more than 64 levels deep\n")
            self.assertEqual([r["record_id"] for r in json.loads(result.stdout)], [2])
            # The CSV comes from the stored columns: every check is in it.
            result = self.aiorecords(target, "export", "--csv")
            self.assertEqual((result.returncode, len(result.stdout.splitlines())), (0, 3))
            for both in (["--csv", "--json"], ["--json", "--csv"]):
                result = self.aiorecords(target, "export", *both)
                self.assertEqual((result.returncode, result.stdout), (2, ""))
                self.assertIn(f"aiorecords: {both[1]}: not with {both[0]}", result.stderr)
            for form in ("--csv", "--json"):
                result = self.aiorecords(target, "export", form, "--station", "nowhere")
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "aiorecords: no check matches\n"))

    def test_csv_export_comes_from_the_columns_and_is_safe_in_a_spreadsheet(self):
        with open(reports()[3]) as file:  # check 3 failing: line 3 held high
            failing = json.load(file)
        del failing["check_id"]  # each report made from it another check
        hostile = self.stores.path("formula.json")
        # What the check was for, not complete and with two figures marginal.
        terms = dict(order="=ORDER()", customer="ACME, \"plant\" 2", note="+1 cable\nswapped",
                     complete=False, marginal=[
                         dict(check=4, figure="noise", value=1.49, uncertainty=0.05, limit=1.5),
                         dict(check=4, figure="offset", value=3.9, uncertainty=0.2, limit=4.0)],
                     not_complete=[dict(check=3, text="check 3 not run (--no-digital-loopback)")])
        with open(hostile, "w") as file:
            json.dump(dict(failing, station="=1+1", operator="@SUM(A1)\rx", program="-2+3",
                           version="\tx", memory=dict(failing["memory"], serial="=1+1+1"),
                           started="2026-06-01T10:00:00Z", **terms), file)
        quoted = self.stores.path("quoted.json")
        with open(quoted, "w") as file:
            json.dump(dict(failing, station='say "hi", then\rgo', operator="+x",
                           program="aiocheck", simulated=False, order="\u00e9" * 200,
                           started="2026-06-01T11:00:00Z"), file)
        old_header = ("id,started,ended,station,operator,program,version,address,range,serial,"
                      "stored_address,verdict,failing,offset_codes,gain_percent,inl_codes,"
                      "dnl_codes,conversion_us")
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            result = self.aiorecords(target, "import", reports()[0], hostile, quoted)
            self.assertEqual(result.returncode, 0, result.stderr)
            raw = subprocess.run([RECORDS, "--records", target, "export", "--csv"],
                                 capture_output=True, env=environment()).stdout.decode()
            # A lone carriage return and a quote are quoted, the quote doubled.
            self.assertIn(',"say ""hi"", then\rgo",', raw)
            self.assertIn(',"\'@SUM(A1)\rx",', raw)
            rows = list(csv.reader(io.StringIO(raw, newline="")))
            header, formula, quotes, sound = rows  # oldest first
            # The columns a script already reads stay where they were.
            self.assertEqual(",".join(header[:18]), old_header)
            self.assertEqual(header[18:], ["address_hex", "faults"] +
                             [f"input_{n}_volts" for n in range(1, 17)] +
                             ["simulated", "check_uuid", "order", "customer", "note", "complete",
                              "marginal", "stored_by", "stored_at", "imported_from", "spooled_by"])
            self.assertEqual(len(sound), len(header))
            # Real or simulated as the store has it, and each check's id.
            self.assertEqual([dict(zip(header, r))["simulated"] for r in rows[1:]],
                             ["1", "0", "1"])
            query = "SELECT id, check_uuid FROM checks"
            if target.startswith("postgresql:"):
                stored = [line.split("|") for line in
                          psql(target.split("/")[3].split("?")[0], query).split()]
            else:
                with contextlib.closing(sqlite3.connect(target)) as db:
                    stored = db.execute(query).fetchall()
            ids = {int(id): uuid for id, uuid in stored}
            self.assertEqual(len(set(ids.values()) - {None, ""}), 3)
            self.assertEqual({int(r[0]): dict(zip(header, r))["check_uuid"] for r in rows[1:]},
                             ids)
            # Who stored each and when, as the store set them (UTC, as started), and
            # the file each was imported from.
            query = "SELECT id, stored_by, stored_us FROM checks"
            if target.startswith("postgresql:"):
                stored = [line.split("|") for line in
                          psql(target.split("/")[3].split("?")[0], query).split()]
            else:
                with contextlib.closing(sqlite3.connect(target)) as db:
                    stored = db.execute(query).fetchall()
            by_id = {int(id): (by, datetime.datetime.fromtimestamp(
                int(us) / 1e6, datetime.timezone.utc)) for id, by, us in stored}
            for r in rows[1:]:
                cells = dict(zip(header, r))
                by, at = by_id[int(r[0])]
                self.assertEqual(cells["stored_by"], by)
                self.assertTrue(by)
                self.assertTrue(cells["stored_at"].endswith("Z"), cells["stored_at"])
                written = datetime.datetime.fromisoformat(cells["stored_at"][:-1]).replace(
                    tzinfo=datetime.timezone.utc)
                self.assertLessEqual(abs((written - at).total_seconds()), 0.001)
                self.assertEqual(cells["spooled_by"], "")
            self.assertEqual([dict(zip(header, r))["imported_from"] for r in rows[1:]],
                             [hostile, quoted, reports()[0]])
            # show says the same of a real card's check, then who stored it,
            # when and from which file, before the text report.
            shown = self.aiorecords(target, "show", quotes[0]).stdout.split("\n")
            self.assertTrue(shown[0].endswith(f"  real card  id {ids[int(quotes[0])]}"),
                            shown[0])
            head = [line for line in shown[1:8] if line.startswith(("stored ", "imported "))]
            self.assertEqual(head[0], "stored by " + by_id[int(quotes[0])][0])
            self.assertRegex(head[1], r"^stored at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d ")
            self.assertEqual(head[2:], ["imported from " + quoted])
            # Text that a spreadsheet would take as a formula is written as text.
            column = dict(zip(header, formula))
            self.assertEqual([column[c] for c in ("station", "operator", "program", "version",
                                                  "serial")],
                             ["'=1+1", "'@SUM(A1)\rx", "'-2+3", "'\tx", "'=1+1+1"])
            self.assertEqual(dict(zip(header, quotes))["operator"], "'+x")
            # The order, customer and note as text; complete and the count of
            # marginal figures as numbers (a report that gives none: empty).
            self.assertEqual([column[c] for c in ("order", "customer", "note", "complete",
                                                  "marginal")],
                             ["'=ORDER()", 'ACME, "plant" 2', "'+1 cable\nswapped", "0", "2"])
            self.assertEqual([dict(zip(header, quotes))[c] for c in ("order", "customer",
                                                                     "complete", "marginal")],
                             ["\u00e9" * 200, "", "1", "0"])
            # list and show say the same.
            listed = self.aiorecords(target, "list", "--all").stdout.splitlines()
            self.assertRegex(listed[2], r'  =ORDER\(\)  +ACME, "plant" 2'
                                        r"  \(simulated\) \(not complete\) \(2 marginal\)$")
            # A long order is cut on its line (24 bytes: 12 characters of two).
            self.assertRegex(listed[1], "  FAIL  3  " + "\u00e9" * 12 + r"\.\.\.  -$")
            shown = self.aiorecords(target, "show", formula[0]).stdout.split("\n")
            self.assertEqual(shown[1], "order =ORDER()  customer ACME, \"plant\" 2"
                                       "  note +1 cable\\x0Aswapped")
            self.assertEqual([line.split(" ")[:2] for line in shown[2:5]],
                             [["stored", "by"], ["stored", "at"], ["imported", "from"]])
            self.assertTrue(shown[5].startswith("VELTRIX card check"), shown[5])
            # Numbers stay numbers; the address as the programs show it, the
            # faults named, each input's reading.
            self.assertEqual((column["address"], column["address_hex"]), ("512", "0x200"))
            self.assertEqual(column["failing"], "3")
            self.assertTrue(column["faults"].startswith("3 stuck line 3 at 1"), column["faults"])
            readings = {r["input"]: r["volts"] for r in failing["inputs"]["readings"]}
            for n in range(1, 17):
                self.assertAlmostEqual(float(column[f"input_{n}_volts"]), readings[n], places=8)
            float(column["offset_codes"])
            # --limit keeps the newest, printed oldest first, in both forms.
            limited = self.aiorecords(target, "export", "--csv", "--limit", "2").stdout
            self.assertEqual([r[0] for r in csv.reader(io.StringIO(limited, newline=""))][1:],
                             ["3", "1"])
            limited = json.loads(self.aiorecords(target, "export", "--json", "--limit", "2").stdout)
            self.assertEqual([r["record_id"] for r in limited], [3, 1])
        # A store older than the columns: simulated from the program's name,
        # as the store has it elsewhere, and no id (the reports are not read).
        store = self.stores.sqlite()
        with contextlib.closing(sqlite3.connect(store)) as db, db:
            db.executescript(VERSION_2_SQLITE)
        result = self.aiorecords(store, "import", reports()[0], quoted)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.reader(io.StringIO(self.aiorecords(store, "export", "--csv").stdout,
                                           newline="")))
        self.assertEqual([r[36:43] for r in rows],
                         [["simulated", "check_uuid", "order", "customer", "note", "complete",
                           "marginal"], ["0", "", "", "", "", "", ""], ["1", "", "", "", "", "", ""]])
        # Nor who stored them, when, or from where (no such columns).
        self.assertEqual([r[43:] for r in rows],
                         [["stored_by", "stored_at", "imported_from", "spooled_by"]] +
                         [[""] * 4] * 2)
        self.assertFalse(any(line.startswith(("stored ", "imported ")) for line in
                             self.aiorecords(store, "show", "1").stdout.splitlines()))

    def test_a_check_records_itself_and_names_its_record(self):
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            json_path = self.stores.path("report.json")
            result = check("--json", json_path, target=target)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.splitlines()[-1], f"recorded as check 1 in {target}")
            with open(json_path) as file:
                report = json.load(file)
            self.assertEqual(report["record_id"], 1)
            for field in ("started", "ended", "station", "operator", "version"):
                self.assertTrue(report[field], field)
            self.assertTrue(report["started"].endswith("Z"))
            shown = self.aiorecords(target, "show", "1").stdout.split("\n", 3)
            # Which check, when and where, who stored it and when; then the
            # text as aiocheck printed it.
            self.assertRegex(shown[0], r"^check 1  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC  station \S+"
                                       r"  operator \S+  simulated card  id "
                                       + report["check_id"] + "$")
            self.assertRegex(shown[1], r"^stored by \S+$")
            self.assertRegex(shown[2], r"^stored at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$")
            self.assertEqual(shown[3] + result.stdout.splitlines()[-1] + "\n", result.stdout)
        # aiocheck-sim records only where --records names a target: a
        # station's variable, which names the workshop's store, is not one.
        store = self.stores.sqlite()
        for env in (environment(), environment(VELTRIX_RECORDS="sqlite:" + store)):
            untargeted = check(env=env)
            self.assertEqual(untargeted.returncode, 0)
            self.assertNotIn("recorded", untargeted.stdout + untargeted.stderr)
        self.assertFalse(os.path.exists(store))
        skipped = check("--no-record", target=store)
        self.assertNotIn("recorded", skipped.stdout)
        self.assertFalse(os.path.exists(store))
        # libpq's keyword form names a PostgreSQL database, a socket folder's
        # "/" notwithstanding.
        database = self.stores.postgresql().split("/")[3].split("?")[0]
        keywords = f"host={PG_DIR} dbname={database} user=veltrix_test"
        by_keywords = check(target=keywords)
        self.assertEqual(by_keywords.returncode, 0, by_keywords.stderr)
        self.assertIn(f"recorded as check 1 in {keywords}", by_keywords.stdout)
        self.assertEqual(len(pg_checks(f"postgresql:///{database}")), 1)

    def test_a_name_in_no_form_is_refused_before_the_card_is_touched(self):
        # Run in an empty folder: a name taken for a file would appear there.
        folder = self.stores.path("cwd")
        os.mkdir(folder)
        for name in ("records", "postgresql:records", "sqlite://x.sqlite", "mysql://db/records",
                     "dbname=records passwrd=x"):
            with self.subTest(name=name):
                result = check("--port-log", "ports.log", target=name, cwd=folder)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(f"--records {name}: ", result.stderr)
                self.assertNotIn("verdict", result.stdout)
                refused = run(RECORDS, "--records", name, "list", cwd=folder)
                self.assertEqual(refused.returncode, 2, refused.stderr)
                self.assertEqual(os.listdir(folder), [])
        self.assertIn("sqlite:PATH", result.stderr)
        self.assertFalse(os.path.exists("/x.sqlite"))
        by_variable = run(RECORDS, "list", env=environment(VELTRIX_RECORDS="records"))
        self.assertEqual(by_variable.returncode, 2)
        self.assertIn("VELTRIX_RECORDS: not a store name", by_variable.stderr)

    def test_an_older_store_sees_a_report_that_took_a_checks_id(self):
        # A store not yet migrated has no column of ids; a PASS that took the
        # genuine FAIL's id (in capitals) under another station and start is
        # still found by it among the card's checks.
        with open(reports()[3]) as file:
            genuine = json.load(file)
        stolen = dict(genuine, check_id=genuine["check_id"].upper(), station="elsewhere",
                      started="2026-05-01T08:00:00.000Z", ended="2026-05-01T08:00:09.000Z",
                      verdict="PASS", checks=[dict(c, status="PASS") for c in genuine["checks"]])
        path = self.stores.path("stolen.json")
        with open(path, "w") as file:
            json.dump(stolen, file)
        store = self.stores.sqlite()
        with contextlib.closing(sqlite3.connect(store)) as db, db:
            db.executescript(VERSION_2_SQLITE)
        first = self.aiorecords(store, "import", path)
        self.assertEqual((first.returncode, first.stdout), (0, f"{path}: imported as check 1\n"),
                         first.stderr)
        refused = self.aiorecords(store, "import", reports()[3])
        self.assertEqual(refused.returncode, 1, refused.stdout)
        self.assertIn(f"{reports()[3]}: refused: check {genuine['check_id']} is in the store as"
                      " check 1 with another report", refused.stderr)
        # Stored by an older program all the same, the two keep one id each
        # through the migration: the first stored keeps it.
        with contextlib.closing(sqlite3.connect(store)) as db, db:
            db.execute("INSERT INTO checks (started, started_us, station, program, serial,"
                       " verdict, failing, report_json) VALUES (?, 1, 'bench', 'aiocheck',"
                       " 'VX0001', 'FAIL', '3', ?)", (genuine["started"], json.dumps(genuine)))
        migrated = self.aiorecords(store, "migrate")
        self.assertEqual(migrated.returncode, 0, migrated.stderr)
        with contextlib.closing(sqlite3.connect(store)) as db:
            self.assertEqual(db.execute("SELECT id, check_uuid FROM checks ORDER BY id")
                             .fetchall()[0], (1, genuine["check_id"]))
            self.assertEqual(db.execute("SELECT count(DISTINCT check_uuid) FROM checks")
                             .fetchone(), (2,))

    def test_a_check_is_recognised_by_its_id_alone(self):
        with open(reports()[3]) as file:
            genuine = json.load(file)
        self.assertEqual(genuine["verdict"], "FAIL")
        # A PASS planted with the genuine check's station, start and serial.
        forged = json.loads(json.dumps(genuine))
        del forged["check_id"]
        forged.update(verdict="PASS", checks=[dict(c, status="PASS") for c in forged["checks"]])
        # The genuine check's id with another report: a conflict.
        tampered = dict(genuine, verdict="PASS")
        # A check dated far ahead of the store's clock.
        ahead = dict(genuine, check_id="00000000-0000-4000-8000-000000000001",
                     started="2099-01-01T00:00:00.000Z", ended="2099-01-01T00:00:01.000Z")
        files = {}
        for name, report in (("forged", forged), ("tampered", tampered), ("ahead", ahead)):
            files[name] = self.stores.path(name + ".json")
            with open(files[name], "w") as file:
                json.dump(report, file)
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            with self.subTest(target=target):
                first = self.aiorecords(target, "import", files["forged"], reports()[3])
                self.assertEqual(first.returncode, 0, first.stderr)
                self.assertIn(f"{reports()[3]}: imported as check 2", first.stdout)
                again = self.aiorecords(target, "import", reports()[3])
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("already in the store as check 2, skipped", again.stdout)
                refused = self.aiorecords(target, "import", files["tampered"], files["ahead"])
                self.assertEqual(refused.returncode, 1, refused.stdout)
                self.assertIn(f"{files['tampered']}: refused: check {genuine['check_id']} is in"
                              " the store as check 2 with another report", refused.stderr)
                self.assertIn(f"{files['ahead']}: refused: its start 2099-01-01T00:00:00.000Z is"
                              " more than a day ahead of the store's clock", refused.stderr)
                listed = self.aiorecords(target, "list", "--all").stdout.splitlines()
                self.assertEqual(len(listed), 2, listed)
                # show and report take the id beside the store's number.
                by_number = self.aiorecords(target, "show", "2")
                for name in (genuine["check_id"], genuine["check_id"].upper()):
                    by_id = self.aiorecords(target, "show", name)
                    self.assertEqual((by_id.returncode, by_id.stdout),
                                     (0, by_number.stdout), by_id.stderr)
                self.assertEqual(self.aiorecords(target, "report", genuine["check_id"]).stdout,
                                 self.aiorecords(target, "report", "2").stdout)
                unknown = self.aiorecords(target, "show", "00000000-0000-4000-8000-0000000000ff")
                self.assertEqual(unknown.returncode, 1)
                self.assertIn("no check 00000000-0000-4000-8000-0000000000ff in", unknown.stderr)
                self.assertEqual(self.aiorecords(target, "show", "2x").returncode, 2)

    def test_an_older_store_is_written_at_its_version_until_its_owner_migrates_it(self):
        # A version-2 store as the programs of version 1.0.0 made it.
        store = self.stores.sqlite()
        with contextlib.closing(sqlite3.connect(store)) as db, db:
            db.executescript(VERSION_2_SQLITE)
        recorded = check("--order", "WO-9", "--customer", "C-1", "--note", "n",
                         "--no-digital-loopback", target=store)
        self.assertEqual(recorded.returncode, 0, recorded.stderr)
        self.assertIn(f"recorded as check 1 in {store}", recorded.stdout)
        # What the store has no column for is read from the report.
        before = self.aiorecords(store, "show", "1").stdout.split("\n")
        self.assertEqual(before[1], "order WO-9  customer C-1  note n")
        history = self.aiorecords(store, "history", "--all", "VX0001").stdout.splitlines()
        self.assertFalse(history[2].endswith("(not complete)"), history)
        listed = self.aiorecords(store, "list", "--all")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stderr.count("migrate"), 1, listed.stderr)
        self.assertIn("has schema version 2; its owner can bring it to version 3", listed.stderr)
        with contextlib.closing(sqlite3.connect(store)) as db:
            self.assertEqual(db.execute("SELECT version FROM store_schema").fetchall(), [(2,)])
        # Before the migration a check is shown with the id its report has.
        own = re.search(r"  id (\S+)$", self.aiorecords(store, "show", "1").stdout.split("\n")[0])
        migrated = self.aiorecords(store, "migrate")
        self.assertEqual(migrated.returncode, 0, migrated.stderr)
        self.assertEqual(migrated.stdout, f"the store {store} migrated from schema version 2 to 3\n")
        self.assertEqual(self.aiorecords(store, "migrate").stdout,
                         f"the store {store} has schema version 3 already\n")
        with contextlib.closing(sqlite3.connect(store)) as db:
            uuid, simulated, report = db.execute(
                "SELECT check_uuid, simulated, report_json FROM checks").fetchone()
        self.assertEqual((uuid, simulated), (json.loads(report)["check_id"], 1))
        self.assertEqual(uuid, own.group(1))
        # The migration took the terms from the stored report.
        with contextlib.closing(sqlite3.connect(store)) as db:
            self.assertEqual(db.execute("SELECT work_order, customer, note, complete, not_complete,"
                                        " marginal FROM checks").fetchall(),
                             [("WO-9", "C-1", "n", 0, "check 3 not run (--no-digital-loopback)",
                               0)])
        self.assertEqual(self.aiorecords(store, "show", "1").stdout.split("\n")[:2], before[:2])
        history = self.aiorecords(store, "history", "--all", "VX0001").stdout.splitlines()
        self.assertTrue(history[2].endswith("  (not complete)"), history)
        self.assertEqual(self.aiorecords(store, "list", "--all").stderr, "")

    def test_the_history_picture_draws_each_check_within_its_own_band(self):
        # A check recorded into a version-2 store, which has no columns for
        # its band: drawn against its limits as given, marked nominal, until
        # the store is migrated; then against its own band, while a report
        # of the first form stays nominal.
        store = self.stores.sqlite()
        with contextlib.closing(sqlite3.connect(store)) as db, db:
            db.executescript(VERSION_2_SQLITE)
        recorded = check(target=store)
        self.assertEqual(recorded.returncode, 0, recorded.stderr)
        namespace = "{http://www.w3.org/2000/svg}"

        def inl_panel():
            """The dots and band lines of the INL panel of history --plot."""
            plot = self.stores.path("bands.svg")
            drawn = self.aiorecords(store, "history", "--all", "VX0001", "--plot", plot)
            self.assertEqual(drawn.returncode, 0, drawn.stderr)
            svg = ElementTree.parse(plot).getroot()
            panel, dots, bands = None, [], []
            for element in svg:
                if element.tag == namespace + "text" and element.text and "(codes)" in element.text:
                    panel = element.text
                if panel != "INL (codes)":
                    continue
                if element.tag == namespace + "circle":
                    dots.append((float(element.get("cx")), float(element.get("cy"))))
                elif element.get("class", "").startswith("band"):
                    bands.append((float(element.get("x1")), float(element.get("x2")),
                                  float(element.get("y1")), element.get("class")))
            legend = [t.text for t in svg.iter(namespace + "text")]
            return dots, bands, legend

        def own(dot, bands):
            return [b for b in bands if b[0] < dot[0] < b[1]]

        dots, bands, legend = inl_panel()
        self.assertEqual(len(dots), 1)
        self.assertEqual({b[3] for b in own(dots[0], bands)}, {"band nominal"})
        self.assertIn("nominal limits only (the check did not record its own)", legend)
        self.assertNotIn("each check's limits as it applied them", legend)
        self.assertEqual(self.aiorecords(store, "migrate").returncode, 0)
        # A report of the first form for the same card, checked earlier.
        with open(os.path.join(TOP, "check_report", "testdata", "format1-inputs.json")) as file:
            first_form = json.load(file)
        first_form["memory"]["serial"] = "VX0001"
        path = self.stores.path("format1.json")
        with open(path, "w") as file:
            json.dump(first_form, file)
        imported = self.aiorecords(store, "import", path)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        dots, bands, legend = inl_panel()
        self.assertEqual(len(dots), 2)
        old, new = sorted(dots)
        self.assertEqual({b[3] for b in own(old, bands)}, {"band nominal"})
        self.assertEqual({b[3] for b in own(new, bands)}, {"band"})
        self.assertIn("nominal limits only (the check did not record its own)", legend)
        self.assertIn("each check's limits as it applied them", legend)
        # The run's INL lies within its own band, which its margins widen
        # beyond the limit as given (the same 2 codes as the old check's).
        with contextlib.closing(sqlite3.connect(store)) as db:
            report = json.loads(db.execute("SELECT report_json FROM checks WHERE id = 1").fetchone()[0])
        self.assertGreater(report["acceptance"]["inl_codes"], report["limits"]["inl_codes"])
        self.assertEqual(report["limits"]["inl_codes"], first_form["limits"]["inl_codes"])
        new_lines = sorted(b[2] for b in own(new, bands))
        old_lines = sorted(b[2] for b in own(old, bands))
        self.assertLess(new_lines[0], new[1])
        self.assertLess(new[1], new_lines[1])
        self.assertLess(new_lines[0], old_lines[0])  # y grows downwards
        page = self.stores.path("bands.html")
        self.assertEqual(self.aiorecords(store, "history", "--all", "VX0001", "--html",
                                         page).returncode, 0)
        with open(page) as file:
            self.assertIn('class="band nominal"', file.read())

    def test_a_station_role_adds_and_reads_checks_but_changes_nothing(self):
        # The workshop's set-up as the README gives it: the owner creates the
        # tables, a station's role may read and add checks, no more.
        target = self.stores.postgresql()
        database = target.split("/")[3].split("?")[0]
        self.assertEqual(self.aiorecords(target, "list").returncode, 1)  # created, empty
        role = f"station_{os.getpid()}"
        psql(database, f"CREATE ROLE {role} LOGIN")

        def drop_role():
            psql(database, f"DROP OWNED BY {role}")
            psql("postgres", f"DROP ROLE {role}")
        self.addCleanup(drop_role)
        psql(database, STATION_GRANTS.replace("station7", role))
        station = target.replace("veltrix_test@", f"{role}@")
        recorded = check(target=station)
        self.assertEqual(recorded.returncode, 0, recorded.stderr)
        self.assertIn("recorded as check 1 in", recorded.stdout)
        # Who stored it and when are the server's to say.
        stored_by, stored_us, now_us = psql(
            database, "SELECT stored_by, stored_us, (extract(epoch FROM now()) * 1000000)::bigint"
                      " FROM checks").strip().split("|")
        self.assertEqual(stored_by, role)
        self.assertLess(abs(int(stored_us) - int(now_us)), 3600 * 10 ** 6)

        def as_station(command):
            return subprocess.run([PSQL, "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-h", PG_DIR,
                                   "-U", role, "-d", database, "-c", command],
                                  capture_output=True, text=True)
        for command in ("UPDATE checks SET verdict = 'PASS'", "DELETE FROM faults",
                        "DELETE FROM checks",
                        "INSERT INTO checks (started, started_us, station, verdict, failing,"
                        " report_json, stored_by) VALUES ('x', 0, 's', 'PASS', '', '{}', 'other')"):
            refused = as_station(command)
            self.assertNotEqual(refused.returncode, 0, command)
            self.assertIn("permission denied", refused.stderr, command)
        # A start far ahead of the server's clock: refused by the client,
        # and by the store itself for a client that does not ask.
        ahead = as_station("INSERT INTO checks (started, started_us, station, verdict, failing,"
                           " report_json) VALUES ('2099-01-01T00:00:00.000Z', 4070908800000000,"
                           " 's', 'PASS', '', '{}')")
        self.assertIn("checks_started_not_ahead", ahead.stderr)
        with open(reports()[0]) as file:
            report = json.load(file)
        path = self.stores.path("ahead.json")
        with open(path, "w") as file:
            json.dump(dict(report, check_id="00000000-0000-4000-8000-0000000000aa",
                           started="2099-01-01T00:00:00.000Z"), file)
        imported = self.aiorecords(station, "import", path)
        self.assertEqual(imported.returncode, 1, imported.stderr)
        self.assertIn("more than a day ahead of the store's clock", imported.stderr)
        self.assertEqual(psql(database, "SELECT count(*) FROM checks").strip(), "1")

    def test_redact_blanks_the_customer_and_note_by_the_owner_alone_and_says_who(self):
        terms = ("--order", "WO-5", "--customer", "ACME plant 2", "--note", "call Ms Novak")
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            with self.subTest(target=target):
                reports_made, pages = [], []
                for n in range(2):
                    reports_made.append(self.stores.path(f"redact{n}.json"))
                    pages.append(self.stores.path(f"redact{n}.html"))
                    made = check(*terms, "--json", reports_made[-1], "--html", pages[-1],
                                 target=target)
                    self.assertEqual(made.returncode, 0, made.stderr)
                with open(reports_made[1]) as file:
                    second = json.load(file)
                if target.startswith("postgresql:"):
                    # A station's role as the README sets it up may not.
                    database = target.split("/")[3].split("?")[0]
                    role = f"station_{os.getpid()}"
                    psql(database, f"CREATE ROLE {role} LOGIN")

                    def drop_role():
                        psql(database, f"DROP OWNED BY {role}")
                        psql("postgres", f"DROP ROLE {role}")
                    self.addCleanup(drop_role)
                    psql(database, STATION_GRANTS.replace("station7", role))
                    station = target.replace("veltrix_test@", f"{role}@")
                    refused = self.aiorecords(station, "redact", "1")
                    self.assertEqual((refused.returncode, refused.stdout), (3, ""), refused.stderr)
                    self.assertIn(f"redact: the store {station} the role {role} is not the"
                                  " store's owner, who alone redacts a check; nothing changed",
                                  refused.stderr)
                    self.assertIn("order WO-5  customer ACME plant 2  note call Ms Novak",
                                  self.aiorecords(target, "show", "1").stdout)
                    user = "veltrix_test"
                else:
                    user = pwd.getpwuid(os.getuid()).pw_name
                # By number and by the check's id.
                redacted_at = {}
                for name, number in (("1", 1), (second["check_id"].upper(), 2)):
                    done = self.aiorecords(target, "redact", name)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    said = re.fullmatch(rf"check {number} redacted by {user} at (\d{{4}}-\d\d-\d\d"
                                        r" \d\d:\d\d:\d\d UTC): its customer and note blanked,"
                                        r" in the store and its report\n", done.stdout)
                    self.assertTrue(said, done.stdout)
                    redacted_at[number] = said.group(1)
                    shown = self.aiorecords(target, "show", str(number)).stdout.split("\n")
                    self.assertEqual(shown[1:3], ["order WO-5",
                                                  f"redacted by {user} at {said.group(1)}"])
                    # Again: said so, nothing changed.
                    again = self.aiorecords(target, "redact", str(number))
                    self.assertEqual((again.returncode, again.stdout),
                                     (0, f"check {number} was redacted already by {user} at"
                                         f" {said.group(1)}; nothing changed\n"), again.stderr)
                # Neither the page drawn again nor the exported report nor the
                # CSV holds the customer or the note; the rest is the report
                # aiocheck wrote.
                with open(pages[0]) as file:
                    written_page = file.read()
                self.assertIn("ACME plant 2", written_page)
                page = self.aiorecords(target, "report", "1").stdout
                self.assertIn("WO-5", page)
                self.assertNotIn("ACME", page)
                self.assertNotIn("Novak", page)
                # The page aiocheck wrote, but that in place of the customer
                # and the note it says who removed them and when.
                term = '<dt class="whole">{}</dt><dd class="whole">{}</dd>\n'
                customer = term.format("Customer", '<span id="customer">ACME plant 2</span>')
                note = term.format("Note", '<span id="note">call Ms Novak</span>')
                removed = term.format("Customer and note", '<span id="redacted">removed by'
                                      f' {user} at {redacted_at[1]}</span>')
                self.assertIn(customer, written_page)
                self.assertIn(note, written_page)
                self.assertEqual(page, written_page.replace(customer, "").replace(note, removed))
                exported = json.loads(self.aiorecords(target, "export", "--json").stdout)
                with open(reports_made[0]) as file:
                    written = json.load(file)
                for key in ("customer", "note"):
                    del written[key]
                self.assertEqual(exported[0], written)
                rows = list(csv.DictReader(io.StringIO(
                    self.aiorecords(target, "export", "--csv").stdout, newline="")))
                self.assertEqual([(r["order"], r["customer"], r["note"]) for r in rows],
                                 [("WO-5", "", "")] * 2)
                # The report as aiocheck wrote it is no longer the stored one.
                conflict = self.aiorecords(target, "import", reports_made[0])
                self.assertEqual(conflict.returncode, 1, conflict.stdout)
                self.assertIn("with another report", conflict.stderr)
                missing = self.aiorecords(target, "redact", "9")
                self.assertEqual((missing.returncode, missing.stderr),
                                 (1, f"aiorecords: no check 9 in {target}\n"))
        # A store of an older schema has no columns to record it in.
        store = self.stores.sqlite()
        with contextlib.closing(sqlite3.connect(store)) as db, db:
            db.executescript(VERSION_2_SQLITE)
        self.assertEqual(check(*terms, target=store).returncode, 0)
        old = self.aiorecords(store, "redact", "1")
        self.assertEqual((old.returncode, old.stdout), (3, ""), old.stderr)
        self.assertEqual(old.stderr, f"aiorecords: redact: the store {store} has schema version 2,"
                                     " which cannot record a redaction: its owner migrates it first"
                                     " (aiorecords migrate); nothing changed\n")
        self.assertIn("customer ACME plant 2", self.aiorecords(store, "show", "1").stdout)

    def test_the_page_names_the_check_by_its_id(self):
        store = self.stores.sqlite()
        page = self.stores.path("page.html")
        result = run(SIM, "--records", store, "--html", page, "--json", self.stores.path("r.json"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.stores.path("r.json")) as file:
            check_id = json.load(file)["check_id"]
        with open(page) as file:
            written = file.read()
        self.assertIn(f'<span id="check-id">{check_id}</span> (record 1)', written)
        # Drawn again from the store: the same page, byte for byte.
        self.assertEqual(self.aiorecords(store, "report", "1").stdout, written)

    def test_eight_runs_at_once_all_get_their_rows(self):
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            runs = [subprocess.Popen([SIM, "--expect", EXAMPLE, "--records", target],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                     stdin=subprocess.DEVNULL, env=environment())
                    for _ in range(8)]
            ids = []
            for process in runs:
                out, err = process.communicate(timeout=60)
                self.assertEqual(process.returncode, 0, err)
                ids.append(int(out.splitlines()[-1].split()[3]))
            self.assertEqual(sorted(ids), list(range(1, 9)), target)
            rows = sqlite_checks(target) if target.endswith(".sqlite") else pg_checks(target)
            self.assertEqual([r[0] for r in rows], list(range(1, 9)))

    def test_runs_killed_while_recording_leave_every_check_whole_or_absent(self):
        with open(reports()[0]) as file:
            items = len(json.load(file)["checks"])
        rng = random.Random(20)
        for target in (self.stores.sqlite(), self.stores.postgresql()):
            kills = 0
            for _ in range(15):
                writer = subprocess.Popen([WRITER, target, reports()[0]],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          stdin=subprocess.DEVNULL, env=environment())
                # Killed once it writes, at a random moment of its loop.
                self.assertTrue(writer.stdout.readline().startswith(b"first "))
                time.sleep(rng.uniform(0, 0.05))
                writer.kill()
                writer.wait()
                kills += 1
            # A real check killed at a random moment, the recording included.
            for _ in range(3):
                run_ = subprocess.Popen([SIM, "--expect", EXAMPLE, "--records", target],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL, env=environment())
                time.sleep(rng.uniform(1.0, 1.6))
                run_.kill()
                run_.wait()
            if target.endswith(".sqlite"):
                with contextlib.closing(sqlite3.connect(target)) as db:
                    self.assertEqual(db.execute("PRAGMA integrity_check").fetchall(), [("ok",)])
                rows = sqlite_checks(target)
            else:
                rows = pg_checks(target)
            self.assertGreater(len(rows), kills)
            for check_id, item_count, reading_count in rows:
                self.assertEqual((item_count, reading_count), (items, 16), f"check {check_id}")

    def test_a_store_out_of_reach_leaves_the_report_and_the_store_as_they_were(self):
        stores = self.stores
        sound = stores.sqlite()
        self.assertEqual(check(target=sound).returncode, 0)
        text_file = stores.path("text.sqlite")
        with open(text_file, "w") as file:
            file.write("these are notes, not a database\n")
        newer = stores.sqlite()
        shutil.copy(sound, newer)
        db = sqlite3.connect(newer)
        with db:
            db.execute("UPDATE store_schema SET version = 9")
        db.close()
        corrupt = stores.sqlite()
        shutil.copy(sound, corrupt)
        with open(corrupt, "r+b") as file:  # every page but the first
            size = os.path.getsize(corrupt)
            file.seek(4096)
            file.write(random.Random(4).randbytes(size - 4096))
        down = f"postgresql://veltrix_test@/postgres?host={stores.path('no-server')}"
        os.mkdir(stores.path("no-server"))
        cases = [
            ("missing folder", stores.path("nowhere/records.sqlite"), {},
             "cannot be created: its folder does not exist"),
            ("not a database", text_file, {}, "cannot be used: file is not a database"),
            ("newer schema", newer, {}, "has schema version 9, newer than version 3"),
            ("corrupt", corrupt, {}, "cannot be used: "),
            ("server down", down, {}, "No such file or directory"),
        ]
        if have_server():
            wrong = stores.path("wrong.pgpass")
            with open(wrong, "w") as file:
                file.write(f"*:*:*:station_pw:not-{PASSWORD}\n")
            os.chmod(wrong, 0o600)
            cases.append(("wrong password",
                          stores.postgresql(owner="station_pw", user="station_pw"),
                          {"PGPASSFILE": wrong},
                          "password authentication failed for user \"station_pw\""))
        for name, target, env_changes, reason in cases:
            before = {}
            if target and os.path.exists(target):
                with open(target, "rb") as file:
                    before = file.read()
            json_path = stores.path(f"{name}.json")
            args = ["--json", json_path] + (["--records", target] if target else [])
            result = run(SIM, "--expect", EXAMPLE, *args, env=environment(**env_changes))
            self.assertEqual(result.returncode, 4, f"{name}: {result.stderr}")
            self.assertIn("verdict: PASS", result.stdout, name)
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, f"{name}: {result.stderr}")
            self.assertTrue(lines[0].startswith("aiocheck-sim: the check was not recorded: the store "),
                            lines[0])
            self.assertIn(reason, lines[0], name)
            self.assertNotIn(PASSWORD, result.stdout + result.stderr, name)
            with open(json_path) as file:
                report = json.load(file)
            self.assertNotIn("record_id", report, name)
            if before:
                with open(target, "rb") as file:
                    self.assertEqual(file.read(), before, f"{name}: the store changed")
        # A failing card is a FAIL whatever happened to its record.
        failing = run(SIM, "--expect", EXAMPLE, "--bench", FAILING_BENCH, "--records",
                      stores.path("nowhere/x.sqlite"))
        self.assertEqual(failing.returncode, 1)
        self.assertIn("the check was not recorded", failing.stderr)

    def test_a_full_or_locked_store_keeps_its_checks(self):
        store = self.stores.sqlite()
        self.assertEqual(check(target=store).returncode, 0)
        with open(store, "rb") as file:
            before = file.read()
        json_path = self.stores.path("full.json")

        def small_files():
            # Room for the JSON report (about 36 kB with the sweep's readings
            # for its plot), not for the pages a check adds to the store's
            # log (some 45 kB: the row, its items and the indexes).
            resource.setrlimit(resource.RLIMIT_FSIZE, (40960, 40960))
        full = run(SIM, "--expect", EXAMPLE, "--json", json_path, "--records", store,
                   preexec_fn=small_files)
        self.assertEqual(full.returncode, 4, full.stderr)
        self.assertIn("the check was not recorded", full.stderr)
        with open(json_path) as file:
            self.assertEqual(json.load(file)["verdict"], "PASS")
        self.assertEqual([r[0] for r in sqlite_checks(store)], [1])
        # Another writer holds the store: the run waits 5 s, then gives up.
        holder = sqlite3.connect(store, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            started = time.monotonic()
            locked = run(SIM, "--expect", EXAMPLE, "--json", json_path, "--records", store)
            waited = time.monotonic() - started
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        self.assertEqual(locked.returncode, 4, locked.stderr)
        self.assertIn("database is locked", locked.stderr)
        self.assertGreater(waited, 5)
        self.assertEqual([r[0] for r in sqlite_checks(store)], [1])
        with open(store, "rb") as file:
            self.assertEqual(len(file.read()), len(before))

    def store_away(self, engine):
        """A store that cannot be reached, and what brings it back: for
        SQLite a folder at its path, for PostgreSQL a database not yet made
        (a quick stand-in; the outage of a server stopped and started again
        has a test of its own)."""
        if engine == "sqlite":
            target = self.stores.sqlite()
            os.mkdir(target)
            return target, lambda: os.rmdir(target)
        if not have_server():
            self.skipTest("no PostgreSQL test server")
        self.stores.count += 1
        name = f"records_e2e_{os.getpid()}_{self.stores.count}"
        self.addCleanup(psql, "postgres", f"DROP DATABASE IF EXISTS {name} WITH (FORCE)")
        return (f"postgresql://veltrix_test@/{name}?host={PG_DIR}",
                lambda: psql("postgres", f"CREATE DATABASE {name} OWNER veltrix_test"))

    def test_a_check_made_while_the_store_is_away_is_sent_by_the_next_once_in_order(self):
        for engine in ("sqlite", "postgresql"):
            with self.subTest(engine=engine):
                target, bring_back = self.store_away(engine)
                kept = []
                for _ in range(2):
                    result = check("--json", self.stores.path("away.json"), target=target)
                    self.assertEqual(result.returncode, 4, result.stderr)
                    where = re.search(r"; it is kept in (\S+)\n", result.stderr)
                    self.assertIsNotNone(where, result.stderr)
                    self.assertTrue(os.path.isfile(where.group(1)))
                    self.assertEqual(os.stat(where.group(1)).st_mode & 0o777, 0o600)
                    with open(self.stores.path("away.json")) as file:
                        kept.append(json.load(file))
                self.assertEqual(os.stat(self.spool).st_mode & 0o777, 0o700)
                self.assertEqual(len(spooled(self.spool)), 2)
                bring_back()
                sent = check(target=target)
                self.assertEqual(sent.returncode, 0, sent.stderr)
                self.assertIn(f"sent 2 spooled checks to {target}", sent.stderr)
                rows = started_and_spooler(target)
                self.assertEqual([r[2] for r in rows[:2]], [k["check_id"] for k in kept])
                self.assertEqual([r[0] for r in rows[:2]], [k["started"] for k in kept])
                self.assertEqual([r[1] for r in rows], [kept[0]["operator"]] * 2 + [None])
                # show and the CSV say who spooled it; the run's own check was spooled by none.
                shown = self.aiorecords(target, "show", "1").stdout.splitlines()
                self.assertIn(f"spooled by {kept[0]['operator']}", shown[1:5])
                self.assertFalse(any(line.startswith("spooled by") for line in
                                     self.aiorecords(target, "show", "3").stdout.splitlines()))
                table = list(csv.DictReader(io.StringIO(
                    self.aiorecords(target, "export", "--csv").stdout, newline="")))
                self.assertEqual([r["spooled_by"] for r in table], [kept[0]["operator"]] * 2 + [""])
                self.assertEqual(spooled(self.spool), [])
                self.assertEqual(os.listdir(os.path.join(self.spool, "sending")), [])
                again = check(target=target)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertNotIn("spooled", again.stderr)
                self.assertEqual(len(started_and_spooler(target)), 4)

    def test_a_check_made_while_the_server_is_down_is_sent_first_once_it_is_back(self):
        # A real outage, on a server of the test's own: the suite's is shared
        # by the tests that run at the same time.
        if not os.access(os.path.join(PG_BIN, "initdb"), os.X_OK):
            self.skipTest("no PostgreSQL server binaries")
        server = f"/tmp/veltrix-pg-outage-{os.getpid()}"  # short: a socket's path is limited

        def control(action):
            subprocess.run([PG_SERVER, action, server], check=True, capture_output=True,
                           stdin=subprocess.DEVNULL)

        control("start")
        self.addCleanup(subprocess.run, [PG_SERVER, "stop", server], capture_output=True)
        psql("postgres", "CREATE DATABASE records OWNER veltrix_test", server)
        target = f"postgresql://veltrix_test@/records?host={server}"
        self.assertEqual(check(target=target).returncode, 0)
        control("halt")
        report = self.stores.path("down.json")
        down = check("--json", report, target=target)
        self.assertEqual(down.returncode, 4, down.stderr)
        kept = re.search(r"; it is kept in (\S+)\n", down.stderr)
        self.assertIsNotNone(kept, down.stderr)
        self.assertTrue(os.path.isfile(kept.group(1)))
        with open(report) as file:
            spooled_check = json.load(file)
        control("resume")
        back = check(target=target)
        self.assertEqual(back.returncode, 0, back.stderr)
        self.assertIn(f"sent 1 spooled check to {target}", back.stderr)
        self.assertIn(f"recorded as check 3 in {target}", back.stdout)
        rows = started_and_spooler(target, server)
        self.assertEqual(len(rows), 3)
        self.assertEqual(rows[1][2], spooled_check["check_id"])
        self.assertEqual(rows[1][1], spooled_check["operator"])
        self.assertEqual([r[1] for r in (rows[0], rows[2])], [None, None])
        self.assertEqual(spooled(self.spool), [])

    def test_two_runs_at_once_never_send_a_spooled_check_twice(self):
        for engine in ("sqlite", "postgresql"):
            with self.subTest(engine=engine):
                target, bring_back = self.store_away(engine)
                for _ in range(6):
                    self.assertEqual(check(target=target).returncode, 4)
                bring_back()
                runs = [subprocess.Popen([SIM, "--expect", EXAMPLE, "--records", target],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         stdin=subprocess.DEVNULL, text=True, env=environment())
                        for _ in range(4)]
                counts = []
                for process in runs:
                    _, error = process.communicate(timeout=60)
                    self.assertEqual(process.returncode, 0, error)
                    found = re.search(r"sent (\d+) spooled check", error)
                    counts.append(int(found.group(1)) if found else 0)
                self.assertEqual(sum(counts), 6, counts)
                uuids = [r[2] for r in started_and_spooler(target)]
                self.assertEqual(len(uuids), 10)
                self.assertEqual(len(set(uuids)), 10)
                self.assertEqual(spooled(self.spool), [])

    def test_a_spooled_check_the_store_refuses_for_good_moves_aside(self):
        target, bring_back = self.store_away("sqlite")
        for _ in range(2):
            self.assertEqual(check(target=target).returncode, 4)
        bring_back()
        self.assertEqual(check(target=target).returncode, 0)
        stored = started_and_spooler(target)[0]
        # Two more kept: the first made into another check of a stored id.
        os.mkdir(target + ".away")
        os.rename(target, target + ".away/s")
        os.mkdir(target)
        for _ in range(2):
            self.assertEqual(check(target=target).returncode, 4)
        os.rmdir(target)
        os.rename(target + ".away/s", target)
        first = os.path.join(self.spool, spooled(self.spool)[0])
        spooled_report(first, lambda report: report.update(check_id=stored[2]))
        result = check(target=target)
        self.assertEqual(result.returncode, 0, result.stderr)
        moved = os.path.join(self.spool, "refused", os.path.basename(first))
        self.assertIn(f"refused for good: {moved}: the store holds another check of its id",
                      result.stderr)
        self.assertIn("sent 1 spooled check to", result.stderr)
        self.assertTrue(os.path.isfile(moved))
        self.assertEqual(len(started_and_spooler(target)), 5)
        again = check(target=target)
        self.assertNotIn("spooled", again.stderr)
        self.assertTrue(os.path.isfile(moved))

    def test_sync_sends_the_spool_by_hand_and_lists_what_it_refused(self):
        for engine in ("sqlite", "postgresql"):
            with self.subTest(engine=engine):
                target, bring_back = self.store_away(engine)
                for _ in range(3):
                    self.assertEqual(check(target=target).returncode, 4)
                away = self.aiorecords(target, "sync")
                self.assertEqual(away.returncode, 4, away.stderr)
                self.assertEqual(len(spooled(self.spool)), 3)
                bring_back()
                # The first of them another check of a stored id.
                first = os.path.join(self.spool, spooled(self.spool)[0])
                spooled_report(first, lambda report: report.update(
                    started="2999-01-01T00:00:00.000Z"))
                # The second as a sender killed while sending leaves it: in
                # sending/ under its name, held by nobody.
                second = spooled(self.spool)[1]
                sending = os.path.join(self.spool, "sending")
                os.makedirs(sending, exist_ok=True)
                os.rename(os.path.join(self.spool, second),
                          os.path.join(sending, second + ".4194305"))
                synced = self.aiorecords(target, "sync")
                self.assertEqual(synced.returncode, 1, synced.stderr)
                moved = os.path.join(self.spool, "refused", os.path.basename(first))
                self.assertEqual(synced.stdout.splitlines()[0].split(": ")[:2],
                                 ["refused for good", moved])
                self.assertIn("more than a day ahead", synced.stdout)
                self.assertTrue(synced.stdout.endswith(f"sent 2 spooled checks to {target}\n"),
                                synced.stdout)
                self.assertEqual(len(started_and_spooler(target)), 2)
                self.assertEqual(os.listdir(sending), [])
                # Its reason is kept beside it and listed again, not tried.
                self.assertEqual(os.stat(moved + ".reason").st_mode & 0o7777,
                                 os.stat(moved).st_mode & 0o7777)
                with open(moved + ".reason") as file:
                    reason = file.read()
                self.assertIn("more than a day ahead", reason)
                again = self.aiorecords(target, "sync")
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertEqual(again.stdout, f"refused earlier: {moved}: {reason}"
                                 f"sent 0 spooled checks to {target}\n")

    def test_a_store_of_a_newer_schema_refuses_its_spooled_checks_on_either_path(self):
        # A check's run and sync move them to refused/ by one rule, each with
        # its reason beside it, and sync lists them again later.
        newer = ("CREATE TABLE store_schema (version INTEGER NOT NULL);"
                 " INSERT INTO store_schema (version) VALUES (9);")
        refused = os.path.join(self.spool, "refused")
        for engine in ("sqlite", "postgresql"):
            for path in ("check", "sync"):
                with self.subTest(engine=engine, path=path):
                    target, bring_back = self.store_away(engine)
                    for _ in range(2):
                        self.assertEqual(check(target=target).returncode, 4)
                    names = spooled(self.spool)
                    self.assertEqual(len(names), 2)
                    bring_back()
                    if engine == "sqlite":
                        with contextlib.closing(sqlite3.connect(target)) as db:
                            db.executescript(newer)
                    else:
                        psql(target.split("/")[3].split("?")[0], newer)
                    if path == "sync":
                        result = self.aiorecords(target, "sync")
                        lines = [line for line in result.stdout.splitlines()
                                 if line.startswith("refused for good: ")]
                    else:
                        result = check(target=target)
                        lines = [line for line in result.stderr.splitlines()
                                 if "a spooled check was refused for good: " in line]
                        own = re.search(r"; it is kept in (\S+)\n", result.stderr)
                        self.assertIsNotNone(own, result.stderr)
                        self.assertEqual(os.path.dirname(own.group(1)), refused)
                        names.append(os.path.basename(own.group(1)))
                    self.assertEqual(result.returncode, 4, result.stderr)
                    self.assertEqual(len(lines), 2, result.stdout + result.stderr)
                    self.assertEqual(spooled(self.spool), [])
                    for name in names:
                        moved = os.path.join(refused, name)
                        self.assertEqual(os.stat(moved + ".reason").st_mode & 0o7777,
                                         os.stat(moved).st_mode & 0o7777)
                        with open(moved + ".reason") as file:
                            self.assertRegex(file.read(), "^has schema version 9, newer than "
                                             "version 3[^\n]*\n$")
                    # Listed again with their reasons, and only this store's.
                    again = self.aiorecords(target, "sync")
                    self.assertEqual(again.returncode, 4, again.stderr)
                    earlier = sorted(line.split(": ")[1] for line in again.stdout.splitlines())
                    self.assertEqual(earlier, [os.path.join(refused, n) for n in sorted(names)])
                    self.assertEqual(len(re.findall(": has schema version 9, newer than",
                                                    again.stdout)), len(names))

    @unittest.skipUnless(os.geteuid() == 0, "the user change needs root")
    def test_a_store_the_user_may_not_write_is_refused(self):
        # As nobody: root ignores file modes.
        store = self.stores.sqlite()
        self.assertEqual(check(target=store).returncode, 0)
        os.chmod(store, 0o444)
        for suffix in ("-wal", "-shm"):
            if os.path.exists(store + suffix):
                os.chmod(store + suffix, 0o444)
        closed = self.stores.path("closed")
        os.mkdir(closed, 0o700)
        cases = [(store, "attempt to write a readonly database"),
                 (os.path.join(closed, "records.sqlite"), "Permission denied")]
        for target, reason in cases:
            json_path = self.stores.path("nobody.json")
            result = subprocess.run(["runuser", "-u", "nobody", "--", SIM, "--expect", EXAMPLE,
                                     "--json", json_path, "--records", target],
                                    capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                    env=environment(), timeout=60)
            self.assertEqual(result.returncode, 4, result.stderr)
            self.assertIn(reason, result.stderr)
            self.assertTrue(os.path.exists(json_path))
            os.unlink(json_path)
        self.assertEqual([r[0] for r in sqlite_checks(store)], [1])

    def test_a_password_reaches_the_server_but_no_output_or_record(self):
        target = self.stores.postgresql(owner="station_pw", user="station_pw", password=PASSWORD)
        database = target.split("/")[3].split("?")[0]
        no_password = target.replace(":" + PASSWORD, "")
        # On the command line, in any spelling libpq reads, it is refused.
        spellings = [target, f"{no_password}&password={PASSWORD}",
                     f"{no_password}&pass%77ord={PASSWORD}",
                     f"host={PG_DIR} dbname={database} user=station_pw password='{PASSWORD}'"]
        outputs = []
        for spelling in spellings:
            for refused in (check(target=spelling), self.aiorecords(spelling, "list")):
                self.assertEqual(refused.returncode, 2, spelling)
                self.assertIn("a password on the command line is refused", refused.stderr)
                outputs += [refused.stdout, refused.stderr]
        # From the variable it reaches the server; aiorecords names the store
        # with the password masked, as every error line does.
        with open(reports()[0]) as file:
            self.assertNotIn(PASSWORD, file.read())
        by_variable = environment(VELTRIX_RECORDS=target)
        imported = run(RECORDS, "import", reports()[0], env=by_variable)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        unknown = run(RECORDS, "show", "99", env=by_variable)
        self.assertEqual(unknown.returncode, 1)
        self.assertIn("no check 99 in postgresql://station_pw:***@/", unknown.stderr)
        exported = run(RECORDS, "export", "--json", env=by_variable)
        self.assertEqual(exported.returncode, 0, exported.stderr)
        outputs += [imported.stdout, imported.stderr, unknown.stderr, exported.stdout,
                    exported.stderr]
        # A password with quotes and blanks, in both forms: never a piece shown.
        awkward = "it's \"my\" pw"
        keywords = f"host={PG_DIR} dbname={database} user=veltrix_test"
        for name in (f"postgresql://veltrix_test:{awkward}@/{database}?host={PG_DIR}",
                     keywords + " password='it\\'s \"my\" pw'"):
            shown = run(RECORDS, "show", "99", env=environment(VELTRIX_RECORDS=name))
            self.assertEqual(shown.returncode, 1, shown.stderr)
            self.assertIn("***", shown.stderr)
            for piece in ("it's", "my", "pw"):
                self.assertNotIn(piece, shown.stderr.replace("postgresql://", ""))
        for text in outputs:
            self.assertNotIn(PASSWORD, text)
        # A password from a password file, as libpq reads it.
        home = self.stores.path("home")
        os.mkdir(home)
        pgpass = os.path.join(home, ".pgpass")
        with open(pgpass, "w") as file:
            file.write(f"*:*:*:station_pw:{PASSWORD}\n")
        os.chmod(pgpass, 0o600)
        by_file = check(target=no_password, env=environment(PGPASSFILE=pgpass))
        self.assertEqual(by_file.returncode, 0, by_file.stderr)
        self.assertIn("recorded as check 2", by_file.stdout)
        self.assertNotIn(PASSWORD, by_file.stdout + by_file.stderr)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("useradd"),
                         "a user of the test's own needs root")
    def test_the_password_file_is_the_real_users_whatever_home_says(self):
        # A user whose home holds the password file; HOME points elsewhere,
        # as after sudo: the file is still found, from the user database.
        target = self.stores.postgresql(owner="station_pw", user="station_pw")
        home = self.stores.path("operator-home")
        os.mkdir(home)
        user = f"veltrix-rec-{os.getpid()}"
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", home,
                        "--shell", "/usr/sbin/nologin", user], check=True)
        self.addCleanup(subprocess.run, ["userdel", user], check=False)
        pgpass = os.path.join(home, ".pgpass")
        with open(pgpass, "w") as file:
            file.write(f"*:*:*:station_pw:{PASSWORD}\n")
        os.chmod(pgpass, 0o600)
        shutil.chown(pgpass, user)
        elsewhere = self.stores.path("elsewhere")
        os.mkdir(elsewhere)
        result = subprocess.run(["runuser", "-u", user, "--", "env", f"HOME={elsewhere}", SIM,
                                 "--expect", EXAMPLE, "--records", target],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL,
                                env=environment(), timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("recorded as check 1", result.stdout)
        listed = self.aiorecords(target.replace("station_pw@", "veltrix_test@"), "list",
                                 "--all").stdout
        self.assertIn(f"  {user}  VX0001  ", listed)

    def test_the_day_sheet_on_both_engines(self):
        # A day of 40 checks over two stations (tests/sheet_reports.py), in
        # Prague's local time: the same sheet from both engines.
        with open(reports()[0]) as file:
            base = json.load(file)
        files = []
        for n, report in enumerate(sheet_reports.day_reports(base)):
            files.append(self.stores.path(f"day-{n}.json"))
            with open(files[-1], "w") as file:
                json.dump(report, file)
        env = environment(TZ=sheet_reports.ZONE)
        day = sheet_reports.DAY
        commands = [
            ["sheet", "--until", day],
            ["sheet", "--since", day, "--until", day, "--station", "bench-8"],
            ["sheet", "--until", day, "--all"],
            ["sheet", "--until", day, "--simulated"],
            ["sheet", "--until", "2026-11-10"],
            ["sheet", "--until", "2026-11-07"],
            ["sheet", "--until", day, "--html", "-"],
        ]
        answers = {}
        for engine, target in (("sqlite", self.stores.sqlite()),
                               ("postgresql", self.stores.postgresql())):
            imported = run(RECORDS, "--records", target, "import", *files, env=env)
            self.assertEqual(imported.returncode, 0, imported.stderr)
            answers[engine] = [run(RECORDS, "--records", target, *args, env=env)
                               for args in commands]
        for args, sqlite_run, pg_run in zip(commands, answers["sqlite"], answers["postgresql"]):
            self.assertEqual((sqlite_run.returncode, sqlite_run.stdout),
                             (pg_run.returncode, pg_run.stdout), args)
        out = {" ".join(args[1:]): result for args, result in zip(commands, answers["sqlite"])}
        whole = out[f"--until {day}"]
        self.assertEqual(whole.returncode, 0, whole.stderr)
        lines = whole.stdout.splitlines()
        self.assertEqual(lines[0], "day sheet from 2026-11-09 00:00:00 CET to 2026-11-09"
                                   " 23:59:59 CET, every station, real cards (simulated ones"
                                   " left out)")
        self.assertEqual(lines[1].split(), ["id", "time", "station", "serial", "verdict",
                                            "first", "failing", "check"])
        rows = lines[2:2 + sheet_reports.CHECKS]
        # Oldest first, from local midnight on, each check once.
        self.assertIn("2026-11-09 00:00:00 CET  bench-7  VX0000  PASS", rows[0])
        self.assertIn("2026-11-09 07:48:00 CET  bench-8  VX0039  PASS", rows[-1])
        failing = [row for row in rows if "FAIL" in row]
        self.assertEqual(len(failing), 1)
        self.assertIn(sheet_reports.FAILING_SERIAL, failing[0])
        # The verdict's marks in its own column, as wide as the longest.
        marked = {serial: [row for row in rows if f"  {serial}  " in row]
                  for serial in (sheet_reports.NOT_COMPLETE_SERIAL, sheet_reports.MARGINAL_SERIAL,
                                 sheet_reports.BOTH_SERIAL)}
        longest = "PASS (not complete) (1 marginal)"
        for serial, verdict in ((sheet_reports.NOT_COMPLETE_SERIAL, "PASS (not complete)"),
                                (sheet_reports.MARGINAL_SERIAL, "PASS (2 marginal)"),
                                (sheet_reports.BOTH_SERIAL, longest)):
            self.assertEqual(len(marked[serial]), 1, serial)
            self.assertTrue(marked[serial][0].endswith(f"  {serial}  {verdict}"), marked[serial])
        self.assertTrue(failing[0].endswith("FAIL".ljust(len(longest)) + "  3 digital loopback"),
                        failing[0])
        self.assertEqual(sum("(" in row for row in rows), 3)
        self.assertTrue(any(sheet_reports.MARKUP_SERIAL in row for row in rows))
        # The verdict and the station start where they do in every line.
        for column in ("  PASS", "  bench-"):
            self.assertEqual(len({row.index(column) for row in rows if column in row}), 1)
        self.assertEqual(lines[2 + sheet_reports.CHECKS:], [
            "drifting: card VX0007 INL +0.200 -> +1.400 codes (checks 41 to 8, change +1.200,"
            " more than half its limit 2.000)",
            "all: 40 checks, PASS 37, PASS not complete 2, FAIL 1",
            "station bench-7: 20 checks, PASS 19, PASS not complete 1, FAIL 0",
            "station bench-8: 20 checks, PASS 18, PASS not complete 1, FAIL 1"])
        station = out[f"--since {day} --until {day} --station bench-8"].stdout.splitlines()
        self.assertIn(", station bench-8, real cards", station[0])
        self.assertEqual(len(station), 2 + 20 + 3)
        self.assertEqual(station[-1],
                         "station bench-8: 20 checks, PASS 18, PASS not complete 1, FAIL 1")
        both = out[f"--until {day} --all"].stdout
        self.assertIn("VX0902  PASS (simulated)", both)
        self.assertIn("all: 41 checks, PASS 38, PASS not complete 2, FAIL 1", both)
        simulated = out[f"--until {day} --simulated"].stdout.splitlines()
        self.assertIn("simulated cards alone", simulated[0])
        self.assertEqual(simulated[-1],
                         "station bench-7: 1 check, PASS 1, PASS not complete 0, FAIL 0")
        self.assertIn("2026-11-10 00:00:00 CET  bench-7  VX0901",
                      out["--until 2026-11-10"].stdout)
        empty = out["--until 2026-11-07"]
        self.assertEqual(empty.returncode, 1)
        self.assertEqual(empty.stdout.splitlines()[1:],
                         ["all: 0 checks, PASS 0, PASS not complete 0, FAIL 0"])
        self.assertEqual(empty.stderr, "aiorecords: no check in the span\n")
        page = out[f"--until {day} --html -"]
        self.assertEqual(page.returncode, 0, page.stderr)
        self.assertTrue(page.stdout.startswith("<!DOCTYPE html>"))
        self.assertIn("&lt;b&gt;&amp;&quot;&#39;", page.stdout)
        self.assertNotIn(sheet_reports.MARKUP_SERIAL, page.stdout)
        self.assertIn('<td class="PASS not-complete" data-label="Verdict">PASS<span'
                      ' class="marks">, not complete, 1 marginal</span></td>', page.stdout)
        self.assertIn('<td class="PASS" data-label="Verdict">PASS<span class="marks">,'
                      ' 2 marginal</span></td>', page.stdout)
        # A store of schema version 2 keeps no such facts beside the
        # reports: its sheet marks nothing and counts every PASS as one.
        older = self.stores.sqlite()
        with contextlib.closing(sqlite3.connect(older)) as db, db:
            db.executescript(VERSION_2_SQLITE)
        self.assertEqual(run(RECORDS, "--records", older, "import", *files, env=env).returncode, 0)
        unmarked = run(RECORDS, "--records", older, "sheet", "--until", day, env=env).stdout
        self.assertNotIn("complete)", unmarked)
        self.assertNotIn("marginal)", unmarked)
        self.assertIn("all: 40 checks, PASS 39, PASS not complete 0, FAIL 1", unmarked)

    def test_the_day_sheet_is_todays_by_default_and_refuses_what_is_no_span(self):
        target = self.stores.sqlite()
        with open(reports()[0]) as file:
            base = json.load(file)
        now = datetime.datetime.now(datetime.timezone.utc)
        path = self.stores.path("now.json")
        with open(path, "w") as file:
            json.dump(sheet_reports.report_at(base, now, "bench-7", "VX0500"), file)
        env = environment(TZ=sheet_reports.ZONE)
        self.assertEqual(run(RECORDS, "--records", target, "import", path, env=env).returncode, 0)
        zone = zoneinfo.ZoneInfo(sheet_reports.ZONE)
        before = now.astimezone(zone).date()
        today = run(RECORDS, "--records", target, "sheet", env=env)
        after = datetime.datetime.now(zone).date()
        if before != after:
            self.skipTest("local midnight passed during the run")
        self.assertEqual(today.returncode, 0, today.stderr)
        self.assertIn("  VX0500  PASS", today.stdout)
        self.assertIn(f"day sheet from {before.isoformat()} 00:00:00 ", today.stdout)
        refusals = [
            (["--since", "2026-02-30"], "--since 2026-02-30: day 30: not 01 to 28 in 2026-02"),
            (["--since", "2026-11-10", "--until", "2026-11-09"], "the span ends"),
            (["--html"], "the option --html of sheet needs a value"),
            (["VX0001"], "sheet takes no operand: VX0001"),
        ]
        for args, message in refusals:
            refused = run(RECORDS, "--records", target, "sheet", *args, env=env)
            self.assertEqual(refused.returncode, 2, args)
            self.assertTrue(refused.stderr.startswith("aiorecords: " + message), refused.stderr)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"),
                         "a host name of its own needs root and unshare")
    def test_hostile_host_name_and_serial_are_kept_and_shown_escaped(self):
        store = self.stores.sqlite()
        image = self.stores.path("card.bin")
        # The memory: address code 0x40 (0x200), then a serial number of
        # quote, semicolon, dashes, an escape byte and a byte that is no UTF-8.
        with open(image, "wb") as file:
            file.write(bytes([0x40]) + b"';-\x1b\xe9<" + b"\xff" * 57)
        bench = self.stores.path("bench.toml")
        with open(bench, "w") as file:
            file.write('[[card]]\neeprom = "card.bin"\n')
        host = "'; --<b>&\"\x1b]0;x"
        # The hostname tool refuses such a name; the kernel takes any bytes.
        become = ("import os, socket, sys; socket.sethostname(sys.argv[1]); "
                  "os.execv(sys.argv[2], sys.argv[2:])")
        result = subprocess.run(["unshare", "--uts", sys.executable, "-c", become, host, SIM,
                                 "--expect", EXAMPLE, "--bench", bench, "--records", store],
                                capture_output=True, text=True, env=environment(),
                                stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with contextlib.closing(sqlite3.connect(store)) as db:
            station, serial = db.execute("SELECT station, serial FROM checks").fetchone()
        self.assertEqual(station, host)
        self.assertEqual(serial, "';-\\x1B\\xE9<")
        listed = self.aiorecords(store, "list", "--all").stdout
        self.assertIn("'; --<b>&\"\\x1B]0;x", listed)
        self.assertNotIn("\x1b", listed)
        self.assertIn("';-\\x1B\\xE9<", listed)
        self.assertEqual(self.aiorecords(store, "history", "--all", "';-\\x1B\\xE9<").returncode,
                         0)


if __name__ == "__main__":
    unittest.main()
