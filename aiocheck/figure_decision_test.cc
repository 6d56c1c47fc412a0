// A figure near its limit: the decision rules, when it is marginal, and the
// decimals that show it on the side of the limit it was judged.
#include "aiocheck/figure_decision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "aiocheck/json_report.h"
#include "aiocheck/text_report.h"
#include "check_report/report_json.h"
#include "report_page/check_page.h"
#include "testing/aiocheck_bench_run.h"

namespace aiocheck {
namespace {

struct DecisionCase {
  double value, uncertainty, limit;
  DecisionRule rule;
  bool within, marginal;
  int decimals;  // from 1
  // The size the value may reach as the rule applies the limit.
  double acceptance;
};

TEST(DecideFigure, FollowsTheRuleAndShowsWhatDecides) {
  const auto S = DecisionRule::kSimple;
  const auto G = DecisionRule::kGuarded;
  const DecisionCase cases[] = {
      {-4.0, 0.0, 4.0, S, true, false, 1, 4.0},       // exactly at the limit meets it
      {-4.03, 0.04, 4.0, S, false, true, 2, 4.0},     // "-4.0" would hide the failure
      {4.0000004, 0.0, 4.0, S, true, false, 1, 4.0},  // floating-point residue
      {4.00004, 0.0, 4.0, S, false, false, 5, 4.0},   // over by less than the shown digits
      {3.9, 0.6, 4.0, S, true, true, 1, 4.0},         // the value decides
      {3.9, 0.6, 4.0, G, false, true, 1, 3.4},        // its interval reaches over
      {2.0, 0.6, 4.0, G, true, false, 1, 3.4},        // clear of the limit
      {3.55, 0.3, 4.0, S, true, false, 1, 4.0},       // 3 standard uncertainties off
      {3.56, 0.3, 4.0, S, true, true, 1, 4.0},        // nearer than that
      {-4.2, 0.6, 4.0, G, false, true, 1, 3.4},
      {1.49, 0.05, 1.5, S, true, true, 1, 1.5},   // "1.5 (limit 1.5)" is within
      {1.52, 0.05, 1.5, S, false, true, 2, 1.5},  // "1.5 (limit 1.5)" would hide it
      {0.1, 2.0, 1.5, G, false, true, 1, 0.0},    // an interval wider than the limit
  };
  for (const DecisionCase& c : cases) {
    const FigureVerdict v = DecideFigure(c.value, c.uncertainty, c.limit, c.rule, 1);
    const std::string name = std::to_string(c.value) + " +/- " + std::to_string(c.uncertainty) +
                             (c.rule == G ? " guarded" : " simple");
    EXPECT_EQ(v.within, c.within) << name;
    EXPECT_EQ(v.marginal, c.marginal) << name;
    EXPECT_EQ(v.decimals, c.decimals) << name;
    EXPECT_NEAR(v.acceptance, c.acceptance, 1e-12) << name;
    // The band the charts draw holds exactly the values judged within.
    EXPECT_EQ(v.within, WithinLimit(c.value, v.acceptance)) << name;
  }
}

// Cards whose offset lies at the limit, with and without noise: the row
// shows the offset to the digits that say which side of the limit it was
// judged on, and the verdict names it marginal.
TEST(DecideFigure, AnOffsetAtItsLimitShowsAsJudged) {
  enum Verdict { kPasses, kFails, kEither };
  struct Case {
    double offset, noise;
    DecisionRule rule;
    Verdict verdict;  // at the limit exactly, the noise decides
    bool marginal;
  };
  const auto S = DecisionRule::kSimple;
  for (const Case c :
       {Case{-4.0, 0.3, S, kEither, true}, Case{4.0, 0.3, S, kEither, true},
        // Read as 4 without noise: the rounding leaves it in doubt.
        Case{-4.5, 0.0, S, kPasses, true}, Case{-4.5, 0.0, DecisionRule::kGuarded, kFails, true},
        // Read as 5: over by more than its uncertainty.
        Case{4.5, 0.0, S, kFails, false}, Case{3.0, 0.3, S, kPasses, false}}) {
    sim::BenchSetup setup = sim::BenchSetup::Default();
    setup.cards[0].faults.comparator_offset_lsb = c.offset;
    setup.cards[0].noise_lsb = c.noise;
    Expectations expect = test_support::ShippedExpectations();
    expect.inputs.reset();  // the offset moves every input too
    expect.limits.decision = c.rule;
    test_support::BenchRun run(setup);
    const CheckResults r = run.Check({}, expect);
    const std::string& row = r.rows.at(3).evidence;
    const std::string name =
        std::to_string(c.offset) + " at noise " + std::to_string(c.noise) + "\n" + row;
    ASSERT_TRUE(r.transfer) << name;
    const bool passed = r.rows.at(3).status == CheckStatus::kPass;
    if (c.verdict != kEither) {
      EXPECT_EQ(passed, c.verdict == kPasses) << name;
    }
    const size_t at = row.find("offset ");
    ASSERT_NE(at, std::string::npos) << name;
    double shown = 0, uncertainty = 0, limit = 0;
    ASSERT_EQ(std::sscanf(row.c_str() + at, "offset %lf +/- %lf codes (limit %lf", &shown,
                          &uncertainty, &limit),
              3)
        << name;
    // The shown figures say what the value decided.
    EXPECT_EQ(std::abs(shown) <= limit, WithinLimit(r.transfer->offset_codes, 4.0)) << name;
    if (c.rule == S) {
      EXPECT_EQ(passed, std::abs(shown) <= limit) << name;
    }
    const bool marginal = !r.marginal.empty() && r.marginal[0].name == "offset";
    EXPECT_EQ(marginal, c.marginal) << name;
    EXPECT_EQ(row.find("marginal)") != std::string::npos, c.marginal) << name;
  }
}

// The report carries the band each figure was judged within, as the check
// applied its limit: INL and DNL widened by the sweep's margins, every
// figure narrowed by its uncertainty under the guarded rule; a passing
// card's figures lie inside their bands.
TEST(DecideFigure, TheReportCarriesTheBandEachFigureWasJudgedWithin) {
  for (const DecisionRule rule : {DecisionRule::kSimple, DecisionRule::kGuarded}) {
    const bool guarded = rule == DecisionRule::kGuarded;
    SCOPED_TRACE(guarded ? "guarded" : "simple");
    sim::BenchSetup setup = sim::BenchSetup::Default();
    setup.cards[0].noise_lsb = 0.5;
    test_support::BenchRun run(setup);
    Expectations expect = test_support::ShippedExpectations();
    expect.limits.decision = rule;
    const CheckResults r = run.Check({}, expect);
    const check_report::Report report = check_report::ReadReport(ReportJson(r, "aiocheck-sim", {}));
    ASSERT_EQ(report.verdict, "PASS");
    ASSERT_TRUE(report.acceptance && report.transfer && report.conversion_time);
    const check_report::Acceptance& a = *report.acceptance;
    const check_report::Transfer& t = *report.transfer;
    const Limits& l = expect.limits;
    struct Band {
      const char* figure;
      std::optional<double> band, value;
      double nominal, widened, uncertainty;  // widened: the limit with its margin
    };
    const Band bands[] = {
        {"offset", a.offset_codes, t.offset_codes, l.offset_codes, l.offset_codes,
         *t.offset_uncertainty_codes},
        {"gain", a.gain_percent, t.gain_percent, l.gain_percent, l.gain_percent,
         *t.gain_uncertainty_percent},
        {"INL", a.inl_codes, t.inl_codes, l.inl_codes, l.inl_codes + *t.inl_allowance,
         r.transfer->inl_own_uncertainty},
        {"DNL", a.dnl_codes, t.dnl_codes, l.dnl_codes, l.dnl_codes + *t.dnl_allowance,
         r.transfer->dnl_own_uncertainty},
        {"noise", a.noise_codes, t.noise_codes, l.noise_codes, l.noise_codes,
         *t.noise_uncertainty_codes},
        {"conversion time", a.conversion_time_percent, report.conversion_time->deviation_percent,
         l.conversion_time_percent, l.conversion_time_percent,
         *report.conversion_time->uncertainty_microseconds /
             *report.conversion_time->nominal_microseconds * 100},
    };
    for (const Band& b : bands) {
      ASSERT_TRUE(b.band && b.value) << b.figure;
      EXPECT_NEAR(*b.band, b.widened - (guarded ? b.uncertainty : 0), 1e-9) << b.figure;
      EXPECT_LE(std::abs(*b.value), *b.band) << b.figure;
    }
    // The sweep's margins lie beyond the limits as given.
    EXPECT_GT(*a.inl_codes + (guarded ? r.transfer->inl_own_uncertainty : 0), l.inl_codes);
  }
}

// A figure the decision rule decided is named in every output: the verdict
// line, the JSON and the page's banner and figures.
TEST(DecideFigure, AMarginalFigureIsNamedEverywhere) {
  sim::BenchSetup setup = sim::BenchSetup::Default();
  setup.cards[0].faults.comparator_offset_lsb = -4.5;  // read as -4 without noise
  test_support::BenchRun run(setup);
  const CheckResults r = run.Check({}, test_support::ShippedExpectations());
  std::ostringstream text;
  WriteReport(text, r);
  EXPECT_NE(text.str().find("\nverdict: PASS; 1 figure marginal (offset)\n"), std::string::npos)
      << text.str();
  const check_report::Report report = check_report::ReadReport(ReportJson(r, "aiocheck-sim", {}));
  ASSERT_EQ(report.marginal.size(), 1u);
  EXPECT_EQ(report.marginal[0].figure, "offset");
  EXPECT_EQ(report.marginal[0].check, 4);
  EXPECT_EQ(report.decision, "simple");
  const std::string page = report_page::CheckPage(report, {});
  EXPECT_NE(page.find("Marginal, decided by the decision rule: offset"), std::string::npos);
  EXPECT_NE(page.find("within<span class=\"marginal\">, marginal</span>"), std::string::npos);
}

}  // namespace
}  // namespace aiocheck
