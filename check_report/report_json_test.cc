#include "check_report/report_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "check_report/check_numbers.h"
#include "check_report/testdata/written_reports.h"

namespace check_report {
namespace {

const auto ReadFixture = testdata::ReadWrittenReport;

// Reports of the first form, as aiocheck wrote them before "format": a
// healthy card's sweep has whole codes, a noisy one hundredths; a held bit
// has candidates and stuck bits, the inputs faults, a card that never
// answered no memory at all.
const char* const kFirstFormReports[] = {"format1-digital-faults.json",
                                         "format1-dac-bit-stuck.json", "format1-inputs.json",
                                         "format1-no-card.json"};

// Read and written again, a report of the first form comes back byte for
// byte: the same members, in the same order, with the same numbers, the
// picture's arrays on one line each. So the writer keeps the form readers
// of the first form know, and the reader loses nothing of it.
TEST(ReportJson, FirstFormReadAndWrittenAgainIsTheSameText) {
  for (const char* name : kFirstFormReports) {
    const std::string text = ReadFixture(name);
    ASSERT_FALSE(text.empty()) << name;
    const Report report = ReadReport(text);
    EXPECT_EQ(report.format, kFirstFormat) << name;
    EXPECT_EQ(ReportJson(report), text) << name;
  }
}

// The same report in this program's form: "format": 2 and the members new in
// it; every member of the first form as it was.
TEST(ReportJson, ThisFormAddsItsMembersAndKeepsTheRest) {
  const std::string first = ReadFixture("format1-dac-bit-stuck.json");
  Report report = ReadReport(first);
  report.format = kFormat;
  const std::string text = ReportJson(report);
  EXPECT_NE(text.find("\n  \"format\": 2,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"complete\": true,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"not_complete\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"marginal\": [],\n"), std::string::npos);
  std::string without = text;
  for (const char* line : {"  \"format\": 2,\n", "  \"complete\": true,\n",
                           "  \"not_complete\": [],\n", "  \"marginal\": [],\n"}) {
    without.erase(without.find(line), std::string(line).size());
  }
  EXPECT_EQ(without, first);
  const Report again = ReadReport(text);
  EXPECT_EQ(again.format, kFormat);
  EXPECT_EQ(again, report);
}

// Every member survives writing and reading, in both directions of each
// flag and with none left at its default.
TEST(ReportJson, EveryMemberComesBack) {
  Report r;
  r.program = "aiocheck-sim";
  r.version = "1.1.0";
  r.started = "2027-01-05T10:00:00.000Z";
  r.ended = "2027-01-05T10:00:01.250Z";
  r.station = "bench-7";
  r.operator_name = "tech";
  r.address = 0x330;
  r.range = "bipolar";
  r.dac_input = 16;
  r.digital_loopback = true;
  r.verdict = std::string(kFail);
  r.complete = false;
  r.not_complete = {{kDigitalLoopback.number, "check 3 not run"}};
  r.checks = {{kCardAnswers.number, std::string(kCardAnswers.name), "PASS", "ok"},
              {kDacTransfer.number, std::string(kDacTransfer.name), "FAIL", "bit 3"}};
  r.memory = Memory{0x66, 0x330, "VX\\x001", true, false, true, {0x66, 'V', 'X', 0, '1', 0, 0}};
  r.digital = Digital{
      {{0x01, 0x03}, {0xFF, 0xFF}},
      {{1, "shorted", std::nullopt, std::vector<int64_t>{0, 2}}, {5, "stuck", 0, std::nullopt}}};
  Transfer t;
  t.follows = true;
  t.noise_codes = 0.25;
  t.noise_limit_codes = 1.5;
  t.noise_uncertainty_codes = 0.05;
  t.noise_reading_codes = 0.32;
  t.offset_uncertainty_codes = 0.6;
  t.gain_uncertainty_percent = 0.01;
  t.inl_uncertainty_codes = 0.9;
  t.dnl_uncertainty_codes = 1.3;
  t.noise_within = true;
  t.residual_codes = 0.15;
  t.at_most_conversions = true;
  t.reconverted_codes = 12;
  t.conversions_per_code = 4;
  t.missing_allowed = 1;
  t.candidates = {{{{"dac_output", 3, 1}}, 0.5}, {{{"trial", 3, 0}}, -7.5}};
  t.ambiguous = true;
  t.first_code = 2;
  t.last_code = 4093;
  t.offset_codes = -0.125;
  t.gain_percent = 0.0625;
  t.inl_codes = 1.5;
  t.inl_at = 100;
  t.dnl_codes = -0.75;
  t.dnl_at = 200;
  t.missing_codes = 3;
  t.first_missing = 8;
  t.non_monotonic = 2;
  t.first_non_monotonic = 9;
  t.inl_allowance = 0.53;
  t.dnl_allowance = 0.74;
  t.clipped_low = true;
  t.clipped_high = true;
  t.passed = true;
  t.stuck_bits = {{"dac_output", 3, 1}};
  t.explanation_offset = -8;
  t.sweep.codes = {0, 1.25, 2, 4095};
  t.dnl.codes = {0.5, -0.25};
  r.transfer = t;
  r.inputs =
      Inputs{{{1, 0.001, 1.5, false, 0.0, 0.0007, 0.001},
              {16, 4.999, 4095.0, true, std::nullopt, 0.0007, std::nullopt}},
             {{"shorted", 2, 3, 1.0, 1.0, 2.0, std::nullopt, std::nullopt},
              {"moving", 4, std::nullopt, 2.5, std::nullopt, std::nullopt, 0.5, std::nullopt}},
             0.3,
             true,
             true,
             0.01};
  r.conversion_time =
      ConversionTime{512, 16, 32, 1248000, 3, 14, true, true, 39.0, 39.0, 0.0, true, 0.03};
  r.limits = {4.0, 0.5, 2.0, 1.0, 1.5, 20.0, 1.0};
  r.text_report = "VELTRIX card check\n\"quoted\" \\ back\n";
  r.record_id = 41;
  EXPECT_EQ(ReadReport(ReportJson(r)), r);
}

// The picture's codes are written to a hundredth, whole ones without a
// fraction, so a healthy card's 4096 readings stay short.
TEST(ReportJson, PictureCodesToAHundredthOnOneLine) {
  Report r;
  r.transfer.emplace();
  r.transfer->sweep.codes = {0, 1.004, 1.006, 2047.5, -3};
  r.transfer->dnl.codes = {0.123456, 1e307};
  const std::string text = ReportJson(r);
  EXPECT_NE(text.find("\"sweep\": [0,1,1.01,2047.5,-3]"), std::string::npos) << text;
  // A hundred of the last is no number: it is written as it is.
  EXPECT_NE(text.find("\"dnl\": [0.12,1e+307]"), std::string::npos) << text;
}

// A text that is no UTF-8 (a host name) does not stop the report.
TEST(ReportJson, TextThatIsNoUtf8IsWrittenReplaced) {
  Report r;
  r.station = "bench\xff";
  EXPECT_NE(ReportJson(r).find("\"station\": \"bench\xEF\xBF\xBD\""), std::string::npos);
}

// The pages read any stored text: what is missing or of another type reads
// as its default, and a list keeps its other elements in their places.
TEST(ReadReport, WhatIsMissingOrOfAnotherTypeReadsAsItsDefault) {
  const Report odd = ReadReport(R"({"address": "0x200", "station": 7, "digital_loopback": 1,
      "dac_input": 18446744073709551615, "record_id": -9223372036854775808,
      "complete": "no", "memory": [], "transfer": {"follows": true, "first_code": 1.5,
      "sweep": [1, "x", 3]}, "checks": [17, {"number": 4, "name": "D/A transfer"}]})");
  EXPECT_EQ(odd.format, kFirstFormat);
  EXPECT_EQ(odd.address, std::nullopt);
  EXPECT_EQ(odd.dac_input, std::nullopt);  // beyond a 64-bit signed number
  EXPECT_EQ(odd.record_id, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(odd.station, "");
  EXPECT_FALSE(odd.digital_loopback);
  EXPECT_TRUE(odd.complete);
  EXPECT_EQ(odd.memory, std::nullopt);
  ASSERT_TRUE(odd.transfer);
  EXPECT_TRUE(odd.transfer->follows);
  EXPECT_EQ(odd.transfer->first_code, std::nullopt);
  EXPECT_EQ(odd.transfer->sweep.codes, (std::vector<double>{1, 0, 3}));
  ASSERT_EQ(odd.checks.size(), 2u);
  EXPECT_EQ(odd.checks[0], CheckRow());
  EXPECT_EQ(odd.checks[1].number, kDacTransfer.number);
  for (const char* text : {"", "[1, 2]", "\"text\"", "{", "null"}) {
    EXPECT_EQ(ReadReport(text), ReadReport("{}")) << text;
    EXPECT_EQ(ReadReport(text).format, kFirstFormat) << text;
  }
}

// The store takes only what is a report, and says why it is none.
TEST(ParseReport, RefusesWhatIsNoReportAndSaysWhy) {
  const std::string rest = R"("checks": [], "ended": "2027-01-05T10:00:01Z")";
  const struct {
    std::string text, why;
  } cases[] = {
      {"[1]", "not a JSON object"},
      {"{", "not JSON: parse error at line 1, column 2"},
      {R"({"address": 1e400})", "not JSON: number overflow"},
      {R"({"address": NaN})", "not JSON: parse error at line 1, column 13"},
      {R"({"station": "s", "verdict": "PASS", )" + rest + "}", "no start time"},
      {R"({"started": "2027-01-05T10:00:00Z", "verdict": "PASS", )" + rest + "}", "no station"},
      {R"({"started": "2027-01-05T10:00:00Z", "station": "s", "verdict": "pass", )" + rest + "}",
       "no verdict PASS or FAIL"},
      {R"({"started": "2027-01-05T10:00:00Z", "station": "s", "verdict": "PASS", "checks": {}})",
       "no checks"},
      {R"({"started": "2027-02-31T10:00:00Z", "station": "s", "verdict": "PASS", )" + rest + "}",
       "start time"},
      {R"({"started": "2027-01-05T10:00:00", "station": "s", "verdict": "PASS", )" + rest + "}",
       "start time"},
      {R"({"started": "2027-01-05T10:00:00Z", "station": "s", "verdict": "FAIL", "checks": [],
           "ended": "2027-01-05T24:00:00Z"})",
       "end time"},
      {R"({"format": "2", "started": "2027-01-05T10:00:00Z", "station": "s", "verdict": "PASS", )" +
           rest + "}",
       "format"},
      {R"({"format": 0, "started": "2027-01-05T10:00:00Z", "station": "s", "verdict": "PASS", )" +
           rest + "}",
       "format"},
      {R"({"format": 1.5, "started": "2027-01-05T10:00:00Z", "station": "s", "verdict": "PASS", )" +
           rest + "}",
       "format"},
      {R"({"format": 3000000000, "started": "2027-01-05T10:00:00Z", "station": "s", )"
       R"("verdict": "PASS", )" +
           rest + "}",
       "format"},
  };
  for (const auto& c : cases) {
    try {
      ParseReport(c.text);
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const NotAReport& error) {
      EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos)
          << c.text << ": " << error.what();
    }
  }
  const Report taken = ParseReport(R"({"format": 3, "started": "2027-01-05T11:00:00+01:00",
      "station": "s", "verdict": "PASS", )" +
                                   rest + "}");
  EXPECT_EQ(taken.format, 3);  // a later form is read for what this one knows
  EXPECT_EQ(ParseReport(ReadFixture("format1-no-card.json")).format, kFirstFormat);
}

// export --json gives each stored report back with its id, and import
// takes an export's array (or one report that carries an id) without the
// id, and a report as aiocheck wrote it as it is.
TEST(ExportAndImport, TheIdGoesOutWithTheReportAndStaysBehindOnImport) {
  const std::string stored = ReadFixture("format1-no-card.json");
  const std::string exported = WithRecordId(stored, 41);
  EXPECT_EQ(exported.find('\n'), std::string::npos);
  EXPECT_EQ(ReadReport(exported).record_id, 41);
  Report expected = ReadReport(stored);
  expected.record_id = 41;
  EXPECT_EQ(ReadReport(exported), expected);
  EXPECT_EQ(WithRecordId("not json", 7), R"({"record_id":7})");

  const ReportsToImport array = ReportsInFile("[" + exported + "," + exported + "]");
  EXPECT_TRUE(array.from_array);
  ASSERT_EQ(array.reports.size(), 2u);
  for (const std::string& report : array.reports) {
    EXPECT_EQ(ReadReport(report), ReadReport(stored));
  }
  const ReportsToImport one = ReportsInFile(exported);
  EXPECT_FALSE(one.from_array);
  ASSERT_EQ(one.reports.size(), 1u);
  EXPECT_EQ(ReadReport(one.reports[0]), ReadReport(stored));
  const ReportsToImport as_written = ReportsInFile(stored);
  ASSERT_EQ(as_written.reports.size(), 1u);
  EXPECT_EQ(as_written.reports[0], stored);
}

}  // namespace
}  // namespace check_report
