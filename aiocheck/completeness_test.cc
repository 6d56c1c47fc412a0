// A PASS never hides a check that did not run or was not judged: the
// verdict line, the JSON and the exit status under --complete say what was
// left out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "aiocheck/check_run.h"
#include "aiocheck/json_report.h"
#include "aiocheck/judging.h"
#include "aiocheck/text_report.h"
#include "check_report/report_json.h"
#include "testing/aiocheck_bench_run.h"

namespace aiocheck {
namespace {

// The text report's verdict, its wrapped lines joined again.
std::string VerdictOf(const CheckResults& r) {
  std::ostringstream out;
  WriteReport(out, r);
  std::istringstream lines(out.str());
  std::string verdict;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
    if (line.rfind("verdict: ", 0) == 0) {
      verdict = line;
    } else if (!verdict.empty() && line.rfind("      ", 0) == 0) {
      verdict += " " + line.substr(6);
    }
  }
  return verdict;
}

struct CompletenessCase {
  const char* name;
  void (*change)(sim::BenchSetup&, CheckOptions&, Expectations&);
  const char* verdict;  // the whole verdict line, wrapping undone
  std::vector<int> left_out;
};

class Completeness : public ::testing::TestWithParam<CompletenessCase> {};

TEST_P(Completeness, TheVerdictSaysWhatWasLeftOut) {
  const CompletenessCase& c = GetParam();
  sim::BenchSetup setup = sim::BenchSetup::Default();
  CheckOptions options;
  Expectations expect = test_support::ShippedExpectations();
  c.change(setup, options, expect);
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check(options, expect);
  EXPECT_EQ(VerdictOf(r), c.verdict);
  const check_report::Report report = check_report::ReadReport(ReportJson(r, "aiocheck-sim", {}));
  EXPECT_EQ(report.complete, c.left_out.empty());
  std::vector<int> left_out;
  for (const check_report::Omission& o : report.not_complete) {
    left_out.push_back(static_cast<int>(o.check.value_or(0)));
    EXPECT_NE(std::string(c.verdict).find(o.text), std::string::npos);
  }
  EXPECT_EQ(left_out, c.left_out);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Completeness,
    ::testing::Values(
        CompletenessCase{"everything",
                         [](sim::BenchSetup&, CheckOptions&, Expectations&) {},
                         "verdict: PASS",
                         {}},
        CompletenessCase{"without_loopback_or_expectations",
                         [](sim::BenchSetup&, CheckOptions& o, Expectations& e) {
                           o.digital_loopback = false;
                           e = Expectations{};
                         },
                         "verdict: PASS; not complete: check 3 not run (--no-digital-loopback); "
                         "check 5 not judged against voltages (no --expect)",
                         {3, 5}},
        CompletenessCase{"expect_file_without_inputs",
                         [](sim::BenchSetup&, CheckOptions& o, Expectations& e) {
                           o.expect_path = "limits.toml";
                           e.inputs.reset();
                         },
                         "verdict: PASS; not complete: check 5 not judged against voltages (no "
                         "inputs in --expect)",
                         {5}},
        CompletenessCase{"without_the_d_a_wiring",
                         [](sim::BenchSetup&, CheckOptions& o, Expectations&) { o.dac_input = 0; },
                         "verdict: PASS; not complete: check 4 not run (--dac-input 0)",
                         {4}},
        // A failing run says what it left out as well.
        CompletenessCase{"failing_and_unjudged",
                         [](sim::BenchSetup& s, CheckOptions&, Expectations& e) {
                           s.cards[0].faults.digital_output_stuck = {{2, 1}};
                           e = Expectations{};
                         },
                         "verdict: FAIL (check 3); not complete: check 5 not judged against "
                         "voltages (no --expect)",
                         {5}},
        CompletenessCase{
            "no_card",
            [](sim::BenchSetup&, CheckOptions& o, Expectations&) { o.address = 0x300; },
            "verdict: FAIL (check 1); not complete: checks 2 to 6 not run (no card "
            "answers)",
            {2}}),
    [](const ::testing::TestParamInfo<CompletenessCase>& test) {
      return std::string(test.param.name);
    });

// --complete fails a run that left a check out, and only that.
TEST(Completeness, RequiredCompletenessSetsTheStatus) {
  struct Case {
    bool loopback, required;
    int status;
  };
  for (const Case c : {Case{true, true, 0}, Case{false, false, 0}, Case{false, true, 1}}) {
    test_support::BenchRun run(sim::BenchSetup::Default());
    CheckOptions options;
    options.digital_loopback = c.loopback;
    options.require_complete = c.required;
    ::testing::internal::CaptureStdout();
    const int status = RunCheck(options, test_support::ShippedExpectations(), "aiocheck", nullptr,
                                test_support::BenchRun::Timing());
    const std::string report = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << report;
    EXPECT_NE(report.find("verdict: PASS"), std::string::npos) << report;
  }
}

}  // namespace
}  // namespace aiocheck
