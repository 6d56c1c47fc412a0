// A simulated D/A output with a gain error, a bow or a step of the wrong
// width: the gain, INL and DNL the check reads lie within their
// uncertainties of the bench's own, which are worked out here from the
// bench's levels with the same kind of best-fit line over the codes judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/model/dac_transfer.h"
#include "testing/aiocheck_bench_run.h"

namespace aiocheck {
namespace {

struct TrueFigures {
  double gain_percent = 0, inl = 0, dnl = 0;
};

// The bench's figures over D/A codes first..last: the least-squares line
// through its levels, the largest distance from it and the largest step
// less one code, in the line's codes.
TrueFigures FiguresOf(const sim::DacTransfer& dac, int first, int last) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int c = first; c <= last; ++c) {
    const double y = dac.Level(static_cast<uint16_t>(c));
    n += 1;
    sx += c;
    sy += y;
    sxx += static_cast<double>(c) * c;
    sxy += c * y;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double offset = (sy - slope * sx) / n;
  TrueFigures f;
  f.gain_percent = (slope - 1) * 100;
  for (int c = first; c <= last; ++c) {
    const double inl = dac.Level(static_cast<uint16_t>(c)) - (offset + slope * c);
    if (std::abs(inl) > std::abs(f.inl)) f.inl = inl;
    if (c == last) continue;
    const auto code = static_cast<uint16_t>(c);
    const double dnl = (dac.Level(static_cast<uint16_t>(code + 1)) - dac.Level(code)) / slope - 1;
    if (std::abs(dnl) > std::abs(f.dnl)) f.dnl = dnl;
  }
  return f;
}

struct DacCase {
  const char* name;
  sim::DacTransfer dac;
  double noise;
  bool passes;
};

class DacFaultCases : public ::testing::TestWithParam<DacCase> {};

TEST_P(DacFaultCases, FiguresHoldTheBenchsOwnWithinTheirUncertainties) {
  const DacCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cycle_ns = 0;
  setup.cards[0].faults.dac_transfer = c.dac;
  setup.cards[0].noise_lsb = c.noise;
  setup.cards[0].seed = 3;
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  ASSERT_TRUE(r.transfer);
  const TransferResult& t = *r.transfer;
  ASSERT_TRUE(t.follows);
  const TrueFigures truth = FiguresOf(c.dac, t.first_code, t.last_code);
  EXPECT_NEAR(t.gain_percent, truth.gain_percent, t.gain_uncertainty)
      << t.gain_percent << " +/- " << t.gain_uncertainty << ", bench " << truth.gain_percent;
  // The largest sizes: a step's INL is as large either side of it.
  EXPECT_NEAR(std::abs(t.inl_codes), std::abs(truth.inl), t.inl_uncertainty)
      << t.inl_codes << " +/- " << t.inl_uncertainty << ", bench " << truth.inl;
  EXPECT_NEAR(std::abs(t.dnl_codes), std::abs(truth.dnl), t.dnl_uncertainty)
      << t.dnl_codes << " +/- " << t.dnl_uncertainty << ", bench " << truth.dnl;
  ASSERT_GE(r.rows.size(), 4u);
  EXPECT_EQ(t.passed, c.passes) << r.rows[3].evidence;
  // No held bit explains a bent or steep output.
  EXPECT_TRUE(t.candidates.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Benches, DacFaultCases,
    ::testing::Values(DacCase{"steep", {0.3, 0, 0, 0}, 0.6, true},
                      DacCase{"shallow_noise_free", {-0.45, 0, 0, 0}, 0, true},
                      DacCase{"over_the_gain_limit", {0.6, 0, 0, 0}, 1.0, false},
                      DacCase{"under_the_gain_limit", {-0.55, 0, 0, 0}, 0.3, false},
                      DacCase{"bowed_up", {0, 3.0, 0, 0}, 0.6, true},
                      DacCase{"bowed_down", {0, -2.4, 0, 0}, 0.3, true},
                      DacCase{"bowed_over_the_inl_limit", {0, 4.8, 0, 0}, 0.6, false},
                      DacCase{"wide_step", {0, 0, 2048, 1.2}, 0.6, true},
                      DacCase{"narrow_step", {0, 0, 1000, -0.8}, 0.3, true},
                      DacCase{"step_over_the_dnl_limit", {0, 0, 3000, 2.2}, 1.0, false},
                      DacCase{"all_three", {0.2, 1.5, 1024, 0.7}, 0.6, true},
                      // 0.2 codes within and beyond the limits judged by
                      // (2.525 and 1.742 codes), under noise: read again
                      // near the limit, and not judged where a rail pins
                      // the noise.
                      DacCase{"bowed_just_within_the_inl_limit", {0, -3.49, 0, 0}, 1.2, true},
                      DacCase{"bowed_just_over_the_inl_limit", {0, 4.09, 0, 0}, 1.2, false},
                      DacCase{"step_just_within_the_dnl_limit", {0, 0, 1500, 1.54}, 1.0, true},
                      DacCase{
                          "narrow_step_just_over_the_dnl_limit", {0, 0, 1500, -1.94}, 0.3, false}),
    [](const ::testing::TestParamInfo<DacCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace aiocheck
