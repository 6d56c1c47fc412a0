// The reports in this folder, as aiocheck wrote them, for the tests that
// read, pack and store them: of the first form (before "format") and of
// this one from the simulated benches (a healthy card; a noisy converter,
// whose sweep averages 64 conversions a code in hundredths; a converter
// with faults); a card that never answered has no sweep. For test targets
// that define VELTRIX_SOURCE_DIR.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace check_report::testdata {

struct WrittenReport {
  const char* file;
  bool has_sweep;
};
inline constexpr WrittenReport kWrittenReports[] = {
    {"format1-digital-faults.json", true},   {"format1-dac-bit-stuck.json", true},
    {"format1-inputs.json", true},           {"format1-no-card.json", false},
    {"format2-healthy.json", true},          {"format2-noisy-converter.json", true},
    {"format2-converter-faults.json", true},
};

// The text of the report in file, or "" where there is none.
inline std::string ReadWrittenReport(const std::string& file) {
  std::ifstream in(std::string(VELTRIX_SOURCE_DIR) + "/check_report/testdata/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace check_report::testdata
