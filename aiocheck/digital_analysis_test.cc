// The digital loopback judged from the patterns of a plug with line faults:
// each fault named with its bit and kind, none where the lines are sound.
#include "aiocheck/digital_analysis.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace aiocheck {
namespace {

// A loopback with faults: lines held at a level, pairs that read as their AND.
struct Plug {
  std::vector<std::pair<int, int>> stuck;    // bit, level
  std::vector<std::pair<int, int>> shorted;  // bit, bit

  uint8_t Read(uint8_t written) const {
    uint8_t lines = written;
    for (const auto& [a, b] : shorted) {
      const bool both = ((lines >> a) & 1) && ((lines >> b) & 1);
      const uint8_t mask = static_cast<uint8_t>((1u << a) | (1u << b));
      lines = both ? lines | mask : lines & ~mask;
    }
    for (const auto& [bit, level] : stuck) {
      lines = level ? lines | (1u << bit) : lines & ~(1u << bit);
    }
    return lines;
  }
};

// The patterns the check writes: walking ones, walking zeros, 0x00, 0xFF,
// 0x55, 0xAA.
std::array<DigitalRead, kDigitalPatterns> Walk(const Plug& plug) {
  std::vector<uint8_t> written;
  written.reserve(kDigitalPatterns);
  for (int bit = 0; bit < 8; ++bit) written.push_back(static_cast<uint8_t>(1u << bit));
  for (int bit = 0; bit < 8; ++bit) written.push_back(static_cast<uint8_t>(~(1u << bit)));
  for (const uint8_t value : {0x00, 0xFF, 0x55, 0xAA}) written.push_back(value);
  std::array<DigitalRead, kDigitalPatterns> reads{};
  for (size_t i = 0; i < reads.size(); ++i) reads[i] = {written[i], plug.Read(written[i])};
  return reads;
}

struct LineCase {
  const char* name;
  Plug plug;
  // kind, bit, level or partner mask
  std::vector<std::tuple<DigitalLineFault::Kind, int, int>> faults;
};

class DigitalCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(DigitalCases, NameEachFailingLine) {
  const LineCase& c = GetParam();
  const DigitalResult result = AnalyseDigital(Walk(c.plug));
  std::vector<std::tuple<DigitalLineFault::Kind, int, int>> found;
  for (const DigitalLineFault& f : result.faults) {
    const int detail = f.kind == DigitalLineFault::Kind::kShorted ? f.partners : f.level;
    found.emplace_back(f.kind, f.bit, detail);
  }
  EXPECT_EQ(found, c.faults);
  EXPECT_EQ(result.failing_patterns == 0, c.faults.empty());
}

using K = DigitalLineFault::Kind;
INSTANTIATE_TEST_SUITE_P(
    Plugs, DigitalCases,
    ::testing::Values(LineCase{"sound", {}, {}},
                      LineCase{"bit0_stuck_at_0", {{{0, 0}}, {}}, {{K::kStuck, 0, 0}}},
                      LineCase{"bit7_stuck_at_1", {{{7, 1}}, {}}, {{K::kStuck, 7, 1}}},
                      LineCase{"bits_2_and_5_shorted", {{}, {{2, 5}}}, {{K::kShorted, 2, 1 << 5}}},
                      LineCase{"neighbours_shorted", {{}, {{3, 4}}}, {{K::kShorted, 3, 1 << 4}}},
                      LineCase{"a_stuck_line_and_a_short",
                               {{{1, 0}}, {{4, 6}}},
                               {{K::kStuck, 1, 0}, {K::kShorted, 4, 1 << 6}}},
                      LineCase{"two_stuck_lines",
                               {{{2, 1}, {6, 0}}, {}},
                               {{K::kStuck, 2, 1}, {K::kStuck, 6, 0}}}),
    [](const ::testing::TestParamInfo<LineCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace aiocheck
