"""The service report pages opened in a real browser (Debian's headless
Chromium, one browser for the whole file, tests/headless_browser.py): pages
that aiocheck-sim wrote for a healthy card, for a card with each kind of
fault the bench offers and for a card that never answered; pages that
aiorecords wrote from stored checks with no earlier check and with ten; and
a card's history page. Each page: its DOM (the verdict, the serial, every
check's row as the JSON report has it, nothing fetched, no script), its
print to A4 read back with pdfinfo and pdftotext (one page for a healthy
card, at most two for a failing one), Debian's tidy without an error, and a
phone's narrow screen without sideways scrolling. A failing card's page is
kept as a screenshot in the build tree.

Usage: report_pages.py AIOCHECK_SIM AIORECORDS ARTEFACT_DIR [unittest arguments]
"""

import hashlib
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import sheet_reports
from headless_browser import HeadlessBrowser, find_chromium

if __name__ == "__main__":
    SIM, RECORDS, ARTEFACTS = (os.path.abspath(sys.argv.pop(1)) for _ in range(3))
TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
BENCHES = os.path.join(TOP, "sim", "benches")
EXAMPLE = os.path.join(TOP, "aiocheck", "examples", "default-bench.toml")
PHONE_WIDTH = 390
HOSTILE_SERIAL = "<b>&\"'"
TRAINING = "Simulated card: training record, not a service record"
TOOLS = ("pdfinfo", "pdftotext", "tidy")
MISSING = [tool for tool in TOOLS if not shutil.which(tool)]
CHROMIUM = find_chromium()
# DejaVu Sans's word box in pdftotext -bbox is about 1.16 times the font
# size: text on paper at 10 pt or more, a picture's labels at 8 pt or more.
BODY_BOX_PT = 11.55
LABEL_BOX_PT = 9.25
SVG_WORDS = """Array.from(document.querySelectorAll('svg text')).map((t) => t.textContent)"""

# What the page holds of itself, read in the browser after loading.
PAGE_FACTS = """(() => {
  const text = (selector) => {
    const e = document.querySelector(selector);
    return e ? e.textContent : null;
  };
  const rows = Array.from(document.querySelectorAll('#checks tbody tr')).map(
      (tr) => Array.from(tr.cells).map((td) => td.textContent));
  const links = Array.from(document.querySelectorAll('[src], [href]')).map(
      (e) => e.getAttribute('src') || e.getAttribute('href'));
  return {verdict: text('#verdict'), serial: text('#serial'), rows: rows, links: links,
          scripts: document.querySelectorAll('script').length,
          serial_elements: document.querySelectorAll('#serial *').length,
          bold: document.querySelectorAll('b').length,
          earlier_rows: document.querySelectorAll('#earlier tbody tr').length,
          earlier_text: text('#earlier'),
          body: document.body.innerText};
})()"""


def printed_words(pdf):
    """Each word of a PDF: (page number from 1, height in pt, text)."""
    xml = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True,
                         check=True).stdout
    words = []
    for number, page in enumerate(xml.split("<page ")[1:], start=1):
        for y_min, y_max, text in re.findall(
                r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">([^<]*)'
                r'</word>', page):
            words.append((number, float(y_max) - float(y_min), html.unescape(text)))
    return words


def relaxed_expectations(directory, inputs=None):
    """The shipped expectations with room for a loaded host in the conversion
    time (judged exactly by the in-process tests), optionally other inputs."""
    with open(EXAMPLE) as file:
        text = file.read().replace("conversion_time_percent = 20\n",
                                   "conversion_time_percent = 900\n")
    if inputs is not None:
        lines = [line for line in text.splitlines(keepends=True)
                 if not line.startswith("inputs") and not line.startswith("  ")]
        text = "inputs = " + json.dumps(inputs) + "\n" + "".join(lines)
    path = os.path.join(directory, f"expect-{len(os.listdir(directory))}.toml")
    with open(path, "w") as file:
        file.write(text)
    return path


def bench_with(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w") as file:
        file.write(text)
    return path


@unittest.skipIf(CHROMIUM is None or MISSING, f"needs chromium and {', '.join(TOOLS)}")
class ReportPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="veltrix-pages-")
        cls.browser = HeadlessBrowser(CHROMIUM)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def check_page(self, page, verdict, serial, pages_at_most, rows=None):
        """The checks every page passes; returns what the DOM held."""
        browser = self.browser
        browser.load(page)
        facts = browser.evaluate(PAGE_FACTS)
        self.assertEqual(facts["scripts"], 0)
        # Nothing is fetched: no link or source leaves the page.
        self.assertEqual([link for link in facts["links"] if not link.startswith("#")], [])
        if verdict is not None:
            self.assertEqual(facts["verdict"], verdict)
        if serial is not None:
            self.assertEqual(facts["serial"], serial)
            self.assertEqual(facts["serial_elements"], 0)
        if rows is not None:
            self.assertEqual(facts["rows"], rows)
        pdf = page + ".pdf"
        browser.print_to_pdf(pdf)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        self.assertIn("(A4)", info)
        pages = int(info.split("Pages:")[1].split()[0])
        self.assertLessEqual(pages, pages_at_most, page)
        # Legible on paper: the pictures' labels at 8 pt or more, every other
        # word at 10 pt or more; each sheet numbered "page i of n".
        labels = {word for text in browser.evaluate(SVG_WORDS) for word in text.split()}
        words = printed_words(pdf)
        small = sorted({(text, round(height, 2)) for _, height, text in words
                        if height < (LABEL_BOX_PT if text in labels else BODY_BOX_PT)})
        self.assertEqual(small, [], page)
        for sheet in range(1, pages + 1):
            on_sheet = " ".join(text for number, _, text in words if number == sheet)
            self.assertIn(f"page {sheet} of {pages}", on_sheet)
        printed = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True,
                                 check=True).stdout
        for text in (verdict, serial):
            if text is not None:
                self.assertIn(text, printed)
        tidy = subprocess.run(["tidy", "-errors", "-quiet", page], capture_output=True, text=True)
        self.assertNotIn("Error:", tidy.stdout + tidy.stderr)
        # A phone: the page fits its width and so does every table, each
        # column in sight without scrolling sideways (wrapped or stacked).
        browser.load(page, width=PHONE_WIDTH, height=800)
        self.assertLessEqual(browser.evaluate("document.documentElement.scrollWidth"),
                             PHONE_WIDTH)
        self.assertEqual(browser.evaluate(
            "Array.from(document.querySelectorAll('table')).filter("
            "(t) => t.parentElement.scrollWidth > t.parentElement.clientWidth).length"), 0, page)
        return facts

    def test_checked_cards(self):
        d = self.dir
        expect = relaxed_expectations(d)
        with open(os.path.join(BENCHES, "open-and-shorted-inputs.toml")) as file:
            shorted_inputs = [1.0, 2.0, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5,
                              4.0, 4.5, 5.0, 0.1, 1.234, 3.3, 4.75, 0.0]
            self.assertIn("inputs_shorted", file.read())
        hostile = bench_with(d, "hostile.toml",
                             "[[card]]\naddress = 0x200\nserial = " + json.dumps(HOSTILE_SERIAL) +
                             "\n")
        stuck_trial = bench_with(d, "trial.toml", "[[card]]\naddress = 0x200\nserial = \"VX0021\"\n"
                                 "[card.faults]\ntrial_bit_stuck = [[2, 1]]\n")
        def bench(name):
            # A copy: a bench's card memory image is made beside it.
            shutil.copy(os.path.join(BENCHES, name), d)
            return os.path.join(d, name)

        # (name, arguments, serial, failing checks, words of the report's own)
        cases = [
            ("healthy", ["--expect", expect], "VX0001", [], "all within 0.010 V"),
            ("digital", ["--bench", bench("digital-faults.toml")], "VX0011", [3],
             "bit 3 stuck at 1; bit 5 shorted to bit 6"),
            ("dac-bit", ["--bench", bench("dac-bit-stuck.toml")], "VX0012", [4],
             "D/A output bit 5 stuck at 0"),
            ("trial-bit", ["--bench", bench("converter-faults.toml")], "VX0013", [4],
             "comparison D/A (trial) bit 10 stuck at 0"),
            ("trial-bit-high", ["--bench", stuck_trial], "VX0021", [4],
             "comparison D/A (trial) bit 2 stuck at 1"),
            ("comparator", ["--bench", bench("converter-faults.toml"), "--address", "0x210",
                            "--expect", expect], "VX0014", [4, 5], "input 1 reads 0.015 V"),
            ("inputs", ["--bench", bench("open-and-shorted-inputs.toml"), "--expect",
                        relaxed_expectations(d, shorted_inputs)], "VX0015", [5],
             "inputs 1 and 2 shorted"),
            ("erased", ["--bench", bench("erased-eeprom.toml"), "--address", "0x3F8"],
             "\\xFF" * 6, [2],
             "the memory is erased"),
            ("jumpered", ["--bench", bench("jumpered.toml")], "VX0003", [2],
             "through its address jumper"),
            ("hostile", ["--bench", hostile, "--expect", expect], HOSTILE_SERIAL, [], None),
            ("no-answer", ["--address", "0x300"], None, [1], "nothing answers"),
        ]
        for name, args, serial, failing, words in cases:
            with self.subTest(card=name):
                page, report = self.path(name + ".html"), self.path(name + ".json")
                run = subprocess.run([SIM, *args, "--html", page, "--json", report],
                                     capture_output=True, text=True, timeout=60,
                                     stdin=subprocess.DEVNULL, cwd=d)
                self.assertEqual(run.returncode, 1 if failing else 0, run.stdout + run.stderr)
                with open(report) as file:
                    checks = json.load(file)["checks"]
                self.assertEqual([c["number"] for c in checks if c["status"] == "FAIL"], failing)
                rows = [[str(c["number"]), c["name"], c["status"], c["evidence"]]
                        for c in checks]
                verdict = "FAIL" if failing else "PASS"
                facts = self.check_page(page, verdict, serial, 2 if failing else 1, rows)
                if words is not None:
                    self.assertIn(words, facts["body"])
                # A simulated card's check: a training record, on screen and
                # at the top of every printed sheet, with no signature.
                self.assertTrue(facts["body"].startswith(TRAINING))
                self.assertNotIn("Signature", facts["body"])
                printed = printed_words(page + ".pdf")
                for sheet in range(1, max(number for number, _, _ in printed) + 1):
                    self.assertIn(TRAINING, " ".join(
                        text for number, _, text in printed if number == sheet))
                self.assertIn("No records are available", facts["earlier_text"])
                self.assertEqual(facts["bold"], 0)
                if name == "no-answer":
                    self.assertIn("No card answered", facts["body"])
                if name == "digital":
                    # A failing card's report, kept to look at.
                    os.makedirs(ARTEFACTS, exist_ok=True)
                    self.browser.load(page, width=1000, height=800)
                    self.browser.screenshot(os.path.join(ARTEFACTS, "service-report-fail.png"))

    def test_stored_checks_and_history(self):
        store = "sqlite:" + self.path("records.sqlite")
        base = self.path("base.json")
        run = subprocess.run([SIM, "--json", base], capture_output=True, text=True, timeout=60,
                             stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(base) as file:
            report = json.load(file)
        # Each of them another check: none keeps the run's id.
        del report["check_id"]
        # Twelve checks of one card, a month apart and drifting in offset,
        # and one of a card checked once; text from outside on both.
        reports = []
        for month in range(1, 13):
            report.update(started=f"2026-{month:02d}-03T09:30:00.000Z",
                          station="bench <i>7</i>\u0007", operator="tech\u00e9")
            report["transfer"]["offset_codes"] = 0.25 * month
            reports.append(json.loads(json.dumps(report)))
        single = json.loads(json.dumps(report))
        single["memory"]["serial"] = "VX0999"
        single["started"] = "2026-12-20T08:00:00.000Z"
        reports.append(single)
        files = []
        for i, r in enumerate(reports):
            files.append(self.path(f"stored-{i}.json"))
            with open(files[-1], "w") as file:
                json.dump(r, file)
        run = subprocess.run([RECORDS, "--records", store, "import", *files],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        pages = {}
        for name, args in (("ten", ["report", "12"]), ("none", ["report", "13"]),
                           ("history", ["history", "--all", "VX0001"])):
            pages[name] = self.path(name + ".html")
            run = subprocess.run([RECORDS, "--records", store, *args, "--html", pages[name]],
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual(run.returncode, 0, run.stderr)
        # Without --html the page goes to standard output, the same page.
        run = subprocess.run([RECORDS, "--records", store, "report", "12"],
                             capture_output=True, timeout=60)
        with open(pages["ten"], "rb") as file:
            self.assertEqual(run.stdout, file.read())

        facts = self.check_page(pages["ten"], "PASS", "VX0001", 1)
        # Five earlier checks on paper, the other six counted.
        self.assertEqual(facts["earlier_rows"], 5)
        self.assertIn("2026-11-03", facts["earlier_text"])  # the newest earlier check first
        self.assertIn("2026-07-03", facts["earlier_text"])
        self.assertNotIn("2026-06-03", facts["earlier_text"])  # the sixth back is left out
        self.assertIn("Earlier checks not shown: 6;", facts["earlier_text"])
        self.assertIn("Drifting: offset", facts["earlier_text"])
        self.assertIn("bench <i>7</i>\\x07", facts["body"])
        self.assertIn("tech\u00e9", facts["body"])
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('i').length"), 0)
        # A check recorded now into that store: its page lists the card's
        # checks before it from the store.
        pages["recorded"] = self.path("recorded.html")
        run = subprocess.run([SIM, "--records", store, "--html", pages["recorded"]],
                             capture_output=True, text=True, timeout=60,
                             stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("recorded as check 14", run.stdout)
        facts = self.check_page(pages["recorded"], "PASS", "VX0001", 1)
        self.assertEqual(facts["earlier_rows"], 5)
        self.assertIn("Earlier checks not shown: 7;", facts["earlier_text"])
        self.assertIn("2026-12-03", facts["earlier_text"])
        facts = self.check_page(pages["none"], "PASS", "VX0999", 1)
        self.assertIn("No earlier check of this card is on record", facts["earlier_text"])
        facts = self.check_page(pages["history"], None, "VX0001", 2)
        self.assertEqual(
            self.browser.evaluate("document.querySelectorAll('#history tbody tr').length"), 12)
        # One picture of every trend figure, a point for each check in each
        # of its six panels.
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('.chart svg').length"),
                         1)
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('.chart circle').length"),
                         12 * 6)

    def stored(self, reports, *args):
        """The reports imported into a store of their own; the page that
        aiorecords ARGS --html then writes."""
        name = f"store-{len(os.listdir(self.dir))}"
        store = "sqlite:" + self.path(name + ".sqlite")
        files = []
        for i, r in enumerate(reports):
            files.append(self.path(f"{name}-{i}.json"))
            with open(files[-1], "w") as file:
                # Each a check of its own, not the run's it was copied from.
                json.dump({key: value for key, value in r.items() if key != "check_id"}, file)
        run = subprocess.run([RECORDS, "--records", store, "import", *files],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        page = self.path(name + ".html")
        run = subprocess.run([RECORDS, "--records", store, *args, "--html", page],
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return store, page

    def base_report(self):
        path = self.path("base-report.json")
        if not os.path.exists(path):
            run = subprocess.run([SIM, "--json", path], capture_output=True, text=True,
                                 timeout=60, stdin=subprocess.DEVNULL)
            self.assertEqual(run.returncode, 0, run.stderr)
        with open(path) as file:
            return json.load(file)

    def test_a_long_history_prints_on_numbered_sheets(self):
        # 84 checks of a card whose serial is markup: every sheet numbered,
        # the table's heading on each, each check's day and time of day (two
        # lines of its row) on one sheet.
        report = self.base_report()
        report["memory"]["serial"] = HOSTILE_SERIAL
        reports = []
        for i in range(84):
            report["started"] = (f"2026-{1 + i // 28:02d}-{1 + i % 28:02d}"
                                 f"T{8 + i // 60:02d}:{i % 60:02d}:00.000Z")
            reports.append(json.loads(json.dumps(report)))
        _, page = self.stored(reports, "history", "--all", HOSTILE_SERIAL)
        self.check_page(page, None, HOSTILE_SERIAL, 10)
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('b').length"), 0)
        words = printed_words(page + ".pdf")
        sheets = max(number for number, _, _ in words)
        self.assertGreaterEqual(sheets, 3)
        for sheet in range(1, sheets):  # the last may hold the pictures alone
            on_sheet = [text for number, _, text in words if number == sheet]
            self.assertIn("Verdict", on_sheet, f"sheet {sheet}")
        texts = [text for _, _, text in words]
        for i in range(84):
            day = f"2026-{1 + i // 28:02d}-{1 + i % 28:02d}"
            time_at = texts.index(f"{8 + i // 60:02d}:{i % 60:02d}:00")
            # The row's day is the last one printed before its time (the
            # pictures' dates come after the table).
            day_at = time_at - texts[time_at::-1].index(day)
            self.assertEqual(words[day_at][0], words[time_at][0], day)

    def test_no_table_row_is_cut_by_a_page_break(self):
        # A failing check whose evidence runs over many lines a row: the
        # page break falls between rows, each row whole on one sheet.
        report = self.base_report()
        report["verdict"] = "FAIL"
        report["checks"][1]["status"] = "FAIL"
        for n, check in enumerate(report["checks"]):
            check["evidence"] = f"row{n}start " + "lorem ipsum dolor " * 50 + f"row{n}end"
        _, page = self.stored([report], "report", "1")
        self.check_page(page, "FAIL", "VX0001", 2)
        words = printed_words(page + ".pdf")
        self.assertEqual(max(number for number, _, _ in words), 2)
        sheet_of = {text: number for number, _, text in words}
        for n in range(len(report["checks"])):
            self.assertEqual(sheet_of[f"row{n}start"], sheet_of[f"row{n}end"], n)
        # The simulated bench's check: the second sheet says so at its top too.
        self.assertTrue(" ".join(text for number, _, text in words if number == 2).startswith(
            TRAINING))

    def test_the_workshop_the_order_and_the_customer_on_every_sheet(self):
        # The workshop file and the check's texts, markup in each: shown as
        # text, the workshop's name atop every printed sheet, all of it in
        # the JSON report, and the stored check's page drawn later the same
        # bytes as the run's.
        workshop = self.path("workshop.toml")
        with open(workshop, "w") as file:
            file.write('name = "Servis <b>Ostrava</b>"\n'
                       'address = ["Hlavni 1", "700 30 <i>Ostrava</i>"]\n'
                       'contact = "+420 555 123 456"\nstation = "bench \\"7\\""\n')
        env = dict(os.environ, VELTRIX_WORKSHOP=workshop)
        store = "sqlite:" + self.path("workshop.sqlite")
        page, report = self.path("workshop.html"), self.path("workshop.json")
        expect = self.path("plugged.toml")
        with open(relaxed_expectations(self.dir)) as file:
            expect_text = 'plug = "VX-PLUG-16 <rev B>"\n' + file.read()
        with open(expect, "w") as file:
            file.write(expect_text)
        run = subprocess.run([SIM, "--records", store, "--html", page, "--json", report,
                              "--expect", expect, "--order", "Z-2027/014", "--customer", "ACME <script>",
                              "--note", "cable & plug replaced"],
                             capture_output=True, text=True, timeout=60,
                             stdin=subprocess.DEVNULL, env=env)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        facts = self.check_page(page, "PASS", "VX0001", 1)
        for shown in ("Servis <b>Ostrava</b>", "700 30 <i>Ostrava</i>", "+420 555 123 456",
                      "(bench \"7\")", "Z-2027/014", "ACME <script>", "cable & plug replaced"):
            self.assertIn(shown, facts["body"])
        self.assertEqual(facts["bold"], 0)
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('i, script').length"),
                         0)
        printed = printed_words(page + ".pdf")
        self.assertIn("Servis <b>Ostrava</b>", " ".join(text for number, _, text in printed
                                                         if number == 1))
        with open(report) as file:
            stored = json.load(file)
        self.assertEqual(stored["workshop"], {
            "name": "Servis <b>Ostrava</b>", "address": ["Hlavni 1", "700 30 <i>Ostrava</i>"],
            "contact": "+420 555 123 456", "station": "bench \"7\""})
        self.assertEqual((stored["order"], stored["customer"], stored["note"]),
                         ("Z-2027/014", "ACME <script>", "cable & plug replaced"))
        # The limits behind the verdict: the expect file, its digest, its plug.
        digest = hashlib.sha256(expect_text.encode()).hexdigest()
        self.assertEqual(stored["expect_file"],
                         {"file": expect, "sha256": digest, "plug": "VX-PLUG-16 <rev B>"})
        self.assertIn("VX-PLUG-16 <rev B>", facts["body"])
        self.assertIn(digest, facts["body"])
        later = subprocess.run([RECORDS, "--records", store, "report", "1"], capture_output=True,
                               timeout=60)
        with open(page, "rb") as file:
            self.assertEqual(later.stdout, file.read())
        # A workshop file with a key it does not know: status 2 before the
        # card is touched, no report written.
        with open(workshop, "a") as file:
            file.write("phone = \"1\"\n")
        run = subprocess.run([SIM, "--json", self.path("refused.json"), "--port-log",
                              self.path("refused.log")], capture_output=True, text=True,
                             timeout=60, stdin=subprocess.DEVNULL, env=env)
        self.assertEqual(run.returncode, 2)
        self.assertIn("phone: unknown key", run.stderr)
        self.assertFalse(os.path.exists(self.path("refused.json")))
        self.assertFalse(os.path.exists(self.path("refused.log")) and
                         os.path.getsize(self.path("refused.log")) > 0)
        # Texts over 200 characters are refused on the command line.
        run = subprocess.run([SIM, "--note", "n" * 201], capture_output=True, text=True,
                             timeout=60, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 2)
        self.assertIn("--note: 201 characters, more than 200", run.stderr)

    def longest_who_and_what(self, name, args, expect_text, failing, drifting_all=False):
        """A check of a real card with every who-and-what line as long as a
        workshop gives it: the workshop's name, four long address lines and
        its contact, the test plug and a long expect file name, the
        operator's full name, a long host name, and order, customer and note
        of 200 characters each (the most aiocheck takes). It is stored after
        eleven earlier checks of its card, the offset drifting over them (in
        a passing check also marginal); returns (report, page that
        aiorecords draws of it)."""
        workshop = self.path(name + "-workshop.toml")
        with open(workshop, "w") as file:
            file.write(
                'name = "VELTRIX Servisni stredisko Ostrava-Vitkovice, oddeleni mericich karet"\n'
                'address = ["Prumyslova zona Hrabova, hala C, druhe patro, vchod od parkoviste",\n'
                '           "Ruska 2887/101, 706 02 Ostrava-Vitkovice",\n'
                '           "Moravskoslezsky kraj, Czech Republic",\n'
                '           "ICO 12345678, DIC CZ12345678, zapsano v OR u KS v Ostrave"]\n'
                'contact = "+420 555 123 456, +420 555 123 457, servis.karet@example.invalid"\n'
                'station = "zkusebni pracoviste 7, levy stul"\n')
        expect = self.path(name + "-VX-PLUG-16-rev-B-limits-for-customer-ACME-2027.toml")
        with open(expect, "w") as file:
            file.write('plug = "VX-PLUG-16 rev B, serial P-000123, calibrated 2026-11-02"\n' +
                       expect_text)
        texts = {"order": ("Order Z-2027/014 " * 13)[:200],
                 "customer": ("ACME Industrial Automation s.r.o., ref. 17/" * 5)[:200],
                 "note": ("cable and plug replaced, inputs recalibrated " * 6)[:200]}
        run = subprocess.run(
            [SIM, *args, "--json", self.path(name + ".json"), "--expect", expect,
             *(f"--{key}={text}" for key, text in texts.items())],
            capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL, cwd=self.dir,
            env=dict(os.environ, VELTRIX_WORKSHOP=workshop))
        self.assertEqual(run.returncode, 1 if failing else 0, run.stdout + run.stderr)
        with open(self.path(name + ".json")) as file:
            report = json.load(file)
        self.assertEqual({key: report[key] for key in texts}, texts)
        # As the program on a real card with a technician's login writes it.
        report.update(program="aiocheck", simulated=False, operator="jnovak-technik",
                      operator_full_name="Ing. Jan Novak-Dvoracek, Ph.D.",
                      station="station-ostrava-07.service.example.invalid")
        if not failing:
            # Within its limit of 4, drifting, and marginal: 3.0 + 3 x 0.4 is over 4.
            report["transfer"].update(offset_codes=3.0, offset_uncertainty_codes=0.4)
            report["marginal"] = [dict(check=4, figure="offset", value=3.0, uncertainty=0.4,
                                       limit=4.0)]
        # Within their limits (the conversion time's relaxed to 900 %), each
        # more than half its limit from where the card began: every trend
        # figure drifts.
        figures = {("transfer", "gain_percent"): 0.42, ("transfer", "inl_codes"): 1.6,
                   ("transfer", "dnl_codes"): 1.0, ("transfer", "noise_codes"): 1.0,
                   ("conversion_time", "deviation_percent"): 500.0}
        if drifting_all:
            for (part, key), value in figures.items():
                report[part][key] = value
            # Marginal in a second figure: 0.42 + 3 x 0.04 is over 0.5.
            report["marginal"].append(dict(check=4, figure="gain", value=0.42, uncertainty=0.04,
                                           limit=0.5))
        earlier = []
        for month in range(1, 12):
            e = json.loads(json.dumps(report))
            del e["check_id"]
            e.update(started=f"2026-{month:02d}-03T09:30:00.000Z", verdict="PASS")
            e["transfer"]["offset_codes"] = 0.25 * month
            if drifting_all:
                for (part, key), value in figures.items():
                    e[part][key] = value * month / 24
            earlier.append(e)
        store = "sqlite:" + self.path(name + ".sqlite")
        files = []
        for i, r in enumerate(earlier + [report]):
            files.append(self.path(f"{name}-{i}.json"))
            with open(files[-1], "w") as file:
                json.dump(r, file)
        run = subprocess.run([RECORDS, "--records", store, "import", *files],
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        page = self.path(name + ".html")
        run = subprocess.run([RECORDS, "--records", store, "report", str(len(files)), "--html",
                              page], capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        return report, page

    def test_a_healthy_check_with_every_line_at_its_longest_prints_on_one_sheet(self):
        with open(relaxed_expectations(self.dir)) as file:
            expect_text = file.read()
        report, page = self.longest_who_and_what("longest-pass", [], expect_text, False)
        facts = self.check_page(page, "PASS", "VX0001", 1)
        # Every line is there whole, and the signature.
        for text in (report["order"], report["customer"], report["note"],
                     *report["workshop"]["address"], report["workshop"]["contact"],
                     report["expect_file"]["plug"], report["expect_file"]["sha256"],
                     report["check_id"], "Ing. Jan Novak-Dvoracek, Ph.D. (jnovak-technik)"):
            self.assertIn(text, facts["body"])
        self.assertEqual(facts["earlier_rows"], 5)
        self.assertIn("Earlier checks not shown: 6;", facts["earlier_text"])
        self.assertIn("Drifting: offset", facts["earlier_text"])
        self.assertIn("Marginal, decided by the decision rule: offset", facts["body"])
        self.assertIn("Signature", facts["body"])

    def test_a_healthy_check_drifting_in_every_figure_prints_on_one_sheet(self):
        with open(relaxed_expectations(self.dir)) as file:
            expect_text = file.read()
        _, page = self.longest_who_and_what("drifting-all", [], expect_text, False,
                                            drifting_all=True)
        facts = self.check_page(page, "PASS", "VX0001", 1)
        # Every figure's drift on the page as the screen shows it, and on
        # paper every drifting figure named in one line.
        figures = ("offset", "gain", "INL", "DNL", "noise", "conversion time")
        for figure in figures:
            self.assertIn(f"Drifting: {figure} ", facts["earlier_text"])
        printed = " ".join(subprocess.run(["pdftotext", page + ".pdf", "-"], capture_output=True,
                                          text=True, check=True).stdout.split())
        self.assertIn("Drifting: " + ", ".join(figures) + " (each change shown on screen)",
                      printed)
        self.assertNotIn("Drifting: offset +", printed)

    def test_the_check_failing_the_most_prints_on_at_most_two_sheets(self):
        # Every check that can fail with the card answering fails, each
        # naming many faults: the address jumper, every digital line, three
        # D/A bits and two comparison D/A bits held, ten inputs open or
        # shorted, a comparator offset, and a conversion twice its nominal
        # time; with every who-and-what line at its longest.
        bench = bench_with(self.dir, "most-faults.toml", """[[card]]
address = 0x330
serial = "VX0666"
jumper = true

[card.faults]
digital_output_stuck = [[0, 1], [2, 0], [4, 1], [6, 0]]
digital_input_stuck = [[1, 0], [7, 1]]
digital_shorted = [[5, 6], [3, 4]]
dac_bit_stuck = [[3, 0], [9, 1], [11, 0]]
input_open = [2, 7, 11, 12, 15]
inputs_shorted = [[1, 8], [3, 4], [5, 6], [9, 10], [13, 14]]
comparator_offset_lsb = 7
trial_bit_stuck = [[1, 0], [6, 1]]
""")
        with open(EXAMPLE) as file:
            expect_text = file.read().replace("bus_cycle_us = 1.0", "bus_cycle_us = 0.5")
        self.assertIn("bus_cycle_us = 0.5", expect_text)
        report, page = self.longest_who_and_what(
            "longest-fail", ["--bench", bench, "--address", "0x200"], expect_text, True)
        self.assertEqual([c["number"] for c in report["checks"] if c["status"] == "FAIL"],
                         [2, 3, 4, 5, 6])
        facts = self.check_page(page, "FAIL", "VX0666", 2)
        self.assertIn(report["checks"][4]["evidence"], facts["body"])
        self.assertIn("Signature", facts["body"])

    def test_long_imported_names_are_cut_on_the_page_and_kept_whole_in_the_store(self):
        # Names as long as an import takes (200 characters; two-byte ones in
        # one): the page shows their start and an ellipsis and stays one
        # sheet.
        report = self.base_report()
        long_name = "station " + "x" * 192
        report.update(station=long_name, operator="\u00e9" * 200, program="p" * 200,
                      version="v" * 200, simulated=False)
        report["checks"][0]["name"] = "n" * 200
        store, page = self.stored([report], "report", "1")
        facts = self.check_page(page, "PASS", "VX0001", 1)
        self.assertIn("station xxxx", facts["body"])
        # Not the simulated bench's program: a service record, to be signed.
        self.assertIn("Signature", facts["body"])
        self.assertNotIn(TRAINING, facts["body"])
        self.assertIn("\u00e9\u00e9\u2026", facts["body"])  # cut at a character, not inside one
        self.assertNotIn("\\x", facts["body"])
        exported = subprocess.run([RECORDS, "--records", store, "export", "--json"],
                                  capture_output=True, text=True, timeout=60).stdout
        self.assertEqual(json.loads(exported)[0]["station"], long_name)


    def test_the_day_sheet_with_none_one_and_forty_checks(self):
        # A day of 40 checks over two stations in Prague's time
        # (tests/sheet_reports.py), the next day with one check, and a day
        # with none: each sheet one A4 page, legible, fetching nothing.
        reports = sheet_reports.day_reports(self.base_report())
        store = "sqlite:" + self.path("sheet-store.sqlite")
        files = []
        for i, report in enumerate(reports):
            files.append(self.path(f"sheet-{i}.json"))
            with open(files[-1], "w") as file:
                json.dump(report, file)
        env = dict(os.environ, TZ=sheet_reports.ZONE)
        run = subprocess.run([RECORDS, "--records", store, "import", *files],
                             capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        rows = "Array.from(document.querySelectorAll('#sheet tbody tr')).map((tr) => " \
               "Array.from(tr.cells).map((td) => td.textContent))"
        counts = "Array.from(document.querySelectorAll('#counts tbody tr')).map((tr) => " \
                 "Array.from(tr.cells).map((td) => td.textContent))"
        for day, status, checks in (("2026-11-07", 1, 0), ("2026-11-10", 0, 1),
                                    (sheet_reports.DAY, 0, sheet_reports.CHECKS)):
            page = self.path(f"sheet-{day}.html")
            run = subprocess.run([RECORDS, "--records", store, "sheet", "--until", day,
                                  "--html", page], capture_output=True, text=True, timeout=60,
                                 env=env)
            self.assertEqual(run.returncode, status, run.stderr)
            facts = self.check_page(page, None, None, 1)
            self.assertEqual(facts["bold"], 0)
            self.assertIn(f"From {day} 00:00:00 CET to {day} 23:59:59 CET", facts["body"])
            self.assertEqual(len(self.browser.evaluate(rows)), checks)
            printed = [text for _, _, text in printed_words(page + ".pdf")]
            if checks == 0:
                self.assertIn("No check in this span.", facts["body"])
                self.assertEqual(self.browser.evaluate(counts), [["All", "0", "0", "0", "0"]])
            if checks == 1:
                self.assertEqual(self.browser.evaluate(rows), [[
                    "44", "2026-11-10 00:00:00 CET", "bench-7", "VX0901", "PASS", ""]])
                self.assertEqual(self.browser.evaluate(counts), [["All", "1", "1", "0", "0"],
                                                                 ["bench-7", "1", "1", "0", "0"]])
        # The day of 40: every check on the one sheet, the failing one with
        # its first failing check, the markup serial as text, the drifting
        # card, the counts per verdict and station.
        shown = self.browser.evaluate(rows)
        self.assertEqual([row[1] for row in shown], sorted(row[1] for row in shown))
        self.assertEqual([row for row in shown if row[4] == "FAIL"], [[
            "14", "2026-11-09 02:36:00 CET", "bench-8", sheet_reports.FAILING_SERIAL, "FAIL",
            "3 digital loopback"]])
        self.assertIn(sheet_reports.MARKUP_SERIAL, [row[3] for row in shown])
        for n in range(sheet_reports.CHECKS):
            if n != 21:
                self.assertIn(f"VX{n:04d}", printed)
        self.assertIn(sheet_reports.MARKUP_SERIAL, printed)
        self.assertIn("3 digital loopback", " ".join(printed))
        # A PASS that left a check out counted apart from the whole PASSes.
        self.assertEqual(self.browser.evaluate(counts), [["All", "40", "37", "2", "1"],
                                                         ["bench-7", "20", "19", "1", "0"],
                                                         ["bench-8", "20", "18", "1", "1"]])
        headings = "Array.from(document.querySelectorAll('#counts th')).map((th) => th.textContent)"
        self.assertEqual(self.browser.evaluate(headings),
                         ["Station", "Checks", "PASS", "PASS, not complete", "FAIL"])
        # The verdict's marks, on screen and on paper; a PASS not complete
        # in a colour of its own, never a whole PASS's.
        verdicts = {row[3]: row[4] for row in shown}
        self.assertEqual(verdicts[sheet_reports.NOT_COMPLETE_SERIAL], "PASS, not complete")
        self.assertEqual(verdicts[sheet_reports.MARGINAL_SERIAL], "PASS, 2 marginal")
        self.assertEqual(verdicts[sheet_reports.BOTH_SERIAL], "PASS, not complete, 1 marginal")
        self.assertEqual(sum(verdict != "PASS" for verdict in verdicts.values()), 4)
        colour = "getComputedStyle(Array.from(document.querySelectorAll('#sheet tbody tr'))" \
                 ".find((tr) => tr.cells[3].textContent == '{}').cells[4]).color"
        plain = self.browser.evaluate(colour.format("VX0000"))
        self.assertEqual(self.browser.evaluate(colour.format(sheet_reports.MARGINAL_SERIAL)), plain)
        for serial in (sheet_reports.NOT_COMPLETE_SERIAL, sheet_reports.BOTH_SERIAL):
            self.assertNotEqual(self.browser.evaluate(colour.format(serial)), plain, serial)
        on_paper = " ".join(printed)
        for words in ("PASS, not complete, 1 marginal", "PASS, 2 marginal", "PASS, not complete"):
            self.assertIn(words, on_paper)
        drift = self.browser.evaluate("document.querySelector('#drift').textContent")
        self.assertIn(f"Serial number {sheet_reports.DRIFTING_SERIAL}", drift)
        self.assertIn("INL", drift)
        self.assertNotIn("VX0902", facts["body"])  # the simulated card's check

    def test_the_day_sheet_with_every_verdict_at_its_longest_keeps_to_one_sheet(self):
        # A training day of 40 checks, each not complete and with every
        # figure marginal: the simulated mark and the verdict's on each
        # line, still one legible A4 sheet.
        store = "sqlite:" + self.path("marked-sheet-store.sqlite")
        files = []
        for i, report in enumerate(sheet_reports.day_reports(self.base_report(), every_mark=True)):
            files.append(self.path(f"marked-sheet-{i}.json"))
            with open(files[-1], "w") as file:
                json.dump(report, file)
        env = dict(os.environ, TZ=sheet_reports.ZONE)
        page = self.path("marked-sheet.html")
        for args in (["import", *files],
                     ["sheet", "--until", sheet_reports.DAY, "--simulated", "--html", page]):
            run = subprocess.run([RECORDS, "--records", store, *args], capture_output=True,
                                 text=True, timeout=120, env=env)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.check_page(page, None, None, 1)
        verdicts = self.browser.evaluate(
            "Array.from(document.querySelectorAll('#sheet tbody tr')).map((tr) =>"
            " tr.cells[4].textContent)")
        longest = f"not complete, {sheet_reports.MOST_MARGINAL} marginal"
        self.assertEqual(verdicts, [f"FAIL, {longest}" if n == 13 else f"PASS, {longest}"
                                    for n in range(sheet_reports.CHECKS)])
        # Every line's marks on the one sheet.
        printed = [text for _, _, text in printed_words(page + ".pdf")]
        self.assertEqual(printed.count("marginal"), sheet_reports.CHECKS)

if __name__ == "__main__":
    unittest.main()
