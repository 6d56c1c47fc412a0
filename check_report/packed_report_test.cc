#include "check_report/packed_report.h"

#include <gtest/gtest.h>

#include <string>

#include "check_report/report_json.h"
#include "check_report/testdata/written_reports.h"

namespace check_report {
namespace {

using testdata::kWrittenReports;
using testdata::WrittenReport;
const auto ReadFixture = testdata::ReadWrittenReport;

// Every report aiocheck wrote is packed and unpacks to its own bytes; one
// without a sweep is kept as it is.
TEST(PackedReport, WhatAiocheckWroteComesBackByteForByte) {
  for (const WrittenReport& w : kWrittenReports) {
    const std::string text = ReadFixture(w.file);
    ASSERT_FALSE(text.empty()) << w.file;
    const std::string packed = PackedReport(text);
    EXPECT_EQ(IsPackedReport(packed), w.has_sweep) << w.file;
    if (!w.has_sweep) {
      EXPECT_EQ(packed, text) << w.file;
    }
    EXPECT_EQ(UnpackedReport(packed), text) << w.file;
  }
}

// The sweep and DNL take little room beside the rest: a healthy card's
// report is its one-line document and a few hundred bytes; a noisy
// converter's sweep, whose steps scatter, some kB.
TEST(PackedReport, TheSweepAndDnlTakeLittleRoom) {
  struct Case {
    const char* file;
    size_t at_most_beside_document;
  };
  for (const Case& c : {Case{"format2-healthy.json", 200}, Case{"format1-dac-bit-stuck.json", 800},
                        Case{"format2-noisy-converter.json", 8000}}) {
    const std::string text = ReadFixture(c.file);
    const std::optional<ReportParts> parts = SplitReport(text);
    ASSERT_TRUE(parts) << c.file;
    const std::string packed = PackedReport(text);
    EXPECT_LE(packed.size(), parts->document.size() + c.at_most_beside_document)
        << c.file << ": " << packed.size() << " bytes, the document " << parts->document.size();
  }
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// The text with the transfer's array key holding elements instead.
std::string WithArray(const std::string& text, const std::string& key,
                      const std::string& elements) {
  const std::string opening = "\"" + key + "\": [";
  const size_t at = text.find(opening);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  return text.substr(0, at) + opening + elements + text.substr(text.find(']', at));
}

// Texts a report from elsewhere may be: each comes back as it was, packed
// where that loses nothing, else kept as it is (packed: changed by packing).
TEST(PackedReport, OddReportsComeBackAsTheyWere) {
  const std::string healthy = ReadFixture("format2-healthy.json");
  const std::string codes = "0,1,2,3";
  const auto sweep = [&](const std::string& elements) {
    return WithArray(healthy, "sweep", elements);
  };
  struct Case {
    const char* what;
    std::string text;
    bool packed;
  };
  const Case cases[] = {
      {"no JSON", "not a report", false},
      {"an array", "[1, 2]\n", false},
      {"empty", "", false},
      {"a transfer without arrays", "{\n  \"transfer\": {}\n}\n", false},
      {"a sweep that is no array", Replaced(healthy, "\"sweep\": [", "\"sweep\": 5, \"x\": ["),
       false},
      {"a code with a zero after the point", sweep("0,1.0,2"), false},
      {"a code with an exponent", sweep("0,1e1,2"), false},
      {"a code of -0", sweep("-0,1,2"), false},
      {"a code with a leading zero", sweep("0,01,2"), false},
      {"a code with thousandths", sweep("0,1.125,2"), false},
      {"a code that is text", sweep("0,\"1\",2"), false},
      {"blanks in the array", sweep("0, 1,2"), false},
      {"no final line end", healthy.substr(0, healthy.size() - 1), false},
      {"laid out otherwise", Replaced(healthy, "{\n  \"address\"", "{\n\"address\""), false},
      {"a member twice", Replaced(healthy, "{\n", "{\n  \"address\": 1,\n"), false},
      {"codes beyond a card's", sweep("-4095.99,99999.5,0.5,-0.01"), true},
      {"a code a double holds to no hundredth", sweep("0,999999999999999.99,2"), false},
      {"a DNL that follows no sweep", WithArray(healthy, "dnl", "7.5,-3,100000.01,0"), true},
      {"an empty sweep and DNL", WithArray(sweep(""), "dnl", ""), true},
      {"one code", WithArray(sweep("12"), "dnl", ""), true},
      {"another member named like an array, empty",
       Replaced(healthy, "\"checks\": [\n    {\n", "\"checks\": [\n    {\n      \"dnl\": \"\",\n"),
       true},
      {"a first code beyond the sweep",
       Replaced(healthy, "\"first_code\": 1,", "\"first_code\": 99999999,"), true},
      {"the packed form's first line", "#veltrix packed report 1\n" + healthy, false},
  };
  for (const Case& c : cases) {
    const std::string packed = PackedReport(c.text);
    EXPECT_EQ(packed != c.text, c.packed) << c.what;
    EXPECT_EQ(UnpackedReport(packed), c.text) << c.what;
  }
}

// A compact form cut short or with a bad code is no report: it comes back
// as it is (so a reader names it as no report), never as another report.
TEST(PackedReport, ADamagedFormIsReadAsItIs) {
  const std::string packed = PackedReport(ReadFixture("format2-converter-faults.json"));
  ASSERT_TRUE(IsPackedReport(packed));
  const size_t sweep_line = packed.find('\n') + 1;
  const size_t dnl_line = packed.find('\n', sweep_line) + 1;
  const size_t document = packed.find('\n', dnl_line) + 1;
  for (const size_t cut : {sweep_line, sweep_line + 10, dnl_line - 3, dnl_line + 5, document - 2}) {
    const std::string damaged = packed.substr(0, cut) + packed.substr(packed.find('\n', cut));
    EXPECT_EQ(UnpackedReport(damaged), damaged) << "cut at " << cut;
  }
  for (const std::string& line : {std::string("4096 0 0 0 !!!!"), std::string("x"),
                                  std::string("99999999999 0 0 0 AAAA"), std::string("")}) {
    const std::string damaged = packed.substr(0, sweep_line) + line + packed.substr(dnl_line - 1);
    EXPECT_EQ(UnpackedReport(damaged), damaged) << line;
  }
  // A DNL figured from a code far beyond the sweep.
  const std::string dnl = packed.substr(dnl_line, document - 1 - dnl_line);
  const std::string far = packed.substr(0, dnl_line) + dnl.substr(0, dnl.find(' ')) +
                          " 9223372036854775807" + dnl.substr(dnl.find(' ', dnl.find(' ') + 1)) +
                          packed.substr(document - 1);
  EXPECT_EQ(UnpackedReport(far), far);
  const std::string no_document = packed.substr(0, document) + "[]";
  EXPECT_EQ(UnpackedReport(no_document), no_document);
}

}  // namespace
}  // namespace check_report
