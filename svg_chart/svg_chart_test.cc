// The axes' round steps and their labels, on the ranges the charts meet:
// symmetric limits, tiny and huge spans, a span of nothing.
#include "svg_chart/svg_chart.h"

#include <gtest/gtest.h>

namespace svg_chart {
namespace {

TEST(SvgChart, RoundSteps) {
  struct Case {
    Range range;
    int max_count;
    std::vector<double> steps;
  };
  const Case cases[] = {
      {{-4, 4}, 5, {-4, -2, 0, 2, 4}},
      {{0, 4095}, 5, {0, 2000, 4000}},
      {{-0.5, 0.5}, 5, {-0.5, 0, 0.5}},  // 1, 2 or 5 times a power of ten
      {{0, 1.5}, 5, {0, 0.5, 1, 1.5}},
      {{-0.3, 0.3}, 3, {0}},  // only the steps inside the range
      {{2, 2}, 5, {}},        // nothing to span
      {{0, 1}, 1, {}},        // no room for two
  };
  for (const Case& c : cases) {
    const std::vector<double> steps = RoundSteps(c.range, c.max_count);
    ASSERT_EQ(steps.size(), c.steps.size()) << c.range.low << ".." << c.range.high;
    for (size_t i = 0; i < steps.size(); ++i) EXPECT_NEAR(steps[i], c.steps[i], 1e-12);
  }
}

TEST(SvgChart, PaddedEndsOnRoundStepsAndNeverSpansNothing) {
  const Range padded = Padded({-4.2, 4.2}, 5);
  EXPECT_DOUBLE_EQ(padded.low, -5);
  EXPECT_DOUBLE_EQ(padded.high, 5);
  const Range flat = Padded({0, 0}, 5);
  EXPECT_LT(flat.low, 0);
  EXPECT_GT(flat.high, 0);
}

TEST(SvgChart, LabelsTakeTheDecimalsTheirStepNeeds) {
  EXPECT_EQ(Label(2000, 2000), "2000");
  EXPECT_EQ(Label(-0.25, 0.25), "-0.25");
  EXPECT_EQ(Label(1, 0.5), "1.0");
  EXPECT_EQ(Label(0, 0.001), "0.000");
}

TEST(SvgChart, AFileIsThePicturesElementBehindTheProlog) {
  Picture picture({100, 50}, 10, "t");
  picture.Text({1, 2}, "a &amp; b");
  const std::string element = picture.Element();
  EXPECT_EQ(element.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(element.find(">a &amp; b</text>"), std::string::npos);
  EXPECT_EQ(Standalone(element), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + element);
}

}  // namespace
}  // namespace svg_chart
