// The limits a report's texts are held to, counted in characters.
#include "records/record_limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace records {
namespace {

std::string Repeated(const std::string& character, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += character;
  return text;
}

TEST(RecordLimits, FirstCharactersCutsBetweenCharacters) {
  const struct {
    std::string text;
    size_t most;
    std::string cut;
  } cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"a\xf0\x9f\x94\xa7"
       "b",
       2, "a\xf0\x9f\x94\xa7"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstCharacters(c.text, c.most), c.cut) << c.text << " " << c.most;
  }
  EXPECT_EQ(Characters(FirstCharacters(Repeated("\xc5\xa1", 250), kLongestText)), kLongestText);
}

// Each text of the report the record does not hold is held to the same
// length as the others: 200 characters are taken, 201 refused by name.
TEST(RecordLimits, TheReportsOtherTextsAreHeldTo200Characters) {
  const struct {
    const char* field;
    std::function<void(check_report::Report&, const std::string&)> set;
  } fields[] = {
      {"operator_full_name", [](auto& r, const auto& t) { r.operator_full_name = t; }},
      {"workshop name", [](auto& r, const auto& t) { r.workshop->name = t; }},
      {"workshop contact", [](auto& r, const auto& t) { r.workshop->contact = t; }},
      {"workshop station", [](auto& r, const auto& t) { r.workshop->station = t; }},
      {"a workshop address line",
       [](auto& r, const auto& t) {
         r.workshop->address = {"1", t};
       }},
      {"expect_file file", [](auto& r, const auto& t) { r.expect_file->file = t; }},
      {"expect_file sha256", [](auto& r, const auto& t) { r.expect_file->sha256 = t; }},
      {"expect_file plug", [](auto& r, const auto& t) { r.expect_file->plug = t; }},
  };
  for (const auto& f : fields) {
    for (const std::string character : {"x", "\xc3\xa9", "\xf0\x9f\x94\xa7"}) {
      SCOPED_TRACE(std::string(f.field) + " of " + std::to_string(character.size()) + " bytes");
      check_report::Report report;
      report.workshop.emplace();
      report.expect_file.emplace();
      f.set(report, Repeated(character, 200));
      EXPECT_EQ(ReportTextBroken(report), "");
      f.set(report, Repeated(character, 201));
      EXPECT_EQ(ReportTextBroken(report), std::string(f.field) + ": 201 characters, more than 200");
    }
  }
  check_report::Report report;
  report.workshop.emplace();
  report.workshop->address.assign(kMostAddressLines, "line");
  EXPECT_EQ(ReportTextBroken(report), "");
  report.workshop->address.emplace_back("line");
  EXPECT_EQ(ReportTextBroken(report), "9 workshop address lines, more than 8");
}

}  // namespace
}  // namespace records
