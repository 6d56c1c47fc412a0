// The check report's reader under arbitrary text, as import and the pages
// meet it: reading never fails but by a refusal (NotAReport), and what is
// read, written and read again is the same report written the same way, so
// writer and reader agree on every member whatever they were given.
//
// Text nested deeper than an import takes (it refuses such a report before
// any parser sees it) is skipped, so the JSON library's recursion is not
// what is tested.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check_report/packed_report.h"
#include "check_report/report_json.h"

namespace {

constexpr int kDeepest = 64;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "check_report_fuzz: %s\n", what);
  std::abort();
}

int Depth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool quoted = false, escaped = false;
  for (const char c : text) {
    if (quoted) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (Depth(text) > kDeepest) return 0;

  const check_report::Report read = check_report::ReadReport(text);
  const std::string written = check_report::ReportJson(read);
  Check(!written.empty() && written.front() == '{' && written.back() == '\n',
        "the report is no JSON object with a line end");
  const check_report::Report again = check_report::ReadReport(written);
  Check(check_report::ReportJson(again) == written, "written again, the report changed");

  try {
    const check_report::Report strict = check_report::ParseReport(text);
    Check(strict == read, "the strict reader read another report than the lenient one");
    Check(strict.verdict == check_report::kPass || strict.verdict == check_report::kFail,
          "a report taken without a verdict PASS or FAIL");
    Check(strict.format >= check_report::kFirstFormat, "a report taken with a format below 1");
  } catch (const check_report::NotAReport& refusal) {
    Check(refusal.what()[0] != '\0', "a refusal without a reason");
  }

  // The compact stored form: whatever the text, it comes back as it was.
  Check(check_report::UnpackedReport(check_report::PackedReport(text)) == text,
        "a report packed for the store came back changed");
  Check(check_report::UnpackedReport(check_report::PackedReport(written)) == written,
        "a report as this program writes it came back changed from the store's form");

  const check_report::ReportsToImport in_file = check_report::ReportsInFile(text);
  for (const std::string& report : in_file.reports) {
    Check(check_report::ReadReport(report).record_id == std::nullopt || !in_file.from_array,
          "an export's report kept its id");
  }
  return 0;
}
