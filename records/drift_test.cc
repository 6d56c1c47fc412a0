// When a figure drifts: since the last FAIL, at least three checks, more
// than half the newest limit; signed for offset and gain, growing
// magnitudes for INL, DNL and the conversion time.
#include "records/drift.h"

#include <gtest/gtest.h>

namespace records {
namespace {

HistoryRow Row(int64_t id, const char* verdict, double offset, double inl, double deviation = 0) {
  HistoryRow r;
  r.id = id;
  r.verdict = verdict;
  r.value = {offset, 0, inl, 0.1, 0.2, deviation};
  r.limit = {4, 0.5, 2, 1, 1.5, 20};
  return r;
}

std::vector<std::string> Names(const std::vector<Drift>& drift) {
  std::vector<std::string> names;
  names.reserve(drift.size());
  for (const auto& d : drift) names.push_back(d.figure);
  return names;
}

TEST(DriftTest, Rules) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<HistoryRow> rows;
    V drifting;
  };
  const Case cases[] = {
      {"offset up by more than 2",
       {Row(1, "PASS", 0, 0), Row(2, "PASS", 1, 0), Row(3, "PASS", 2.1, 0)},
       {"offset"}},
      {"offset down counts too",
       {Row(1, "PASS", 1, 0), Row(2, "PASS", 0, 0), Row(3, "PASS", -1.1, 0)},
       {"offset"}},
      {"exactly half is no drift",
       {Row(1, "PASS", 0, 0), Row(2, "PASS", 1, 0), Row(3, "PASS", 2, 0)},
       {}},
      {"two checks are too few", {Row(1, "PASS", 0, 0), Row(2, "PASS", 3, 0)}, {}},
      {"only checks since the last FAIL",
       {Row(1, "PASS", 0, 0), Row(2, "FAIL", 1, 0), Row(3, "PASS", 2, 0), Row(4, "PASS", 2, 0),
        Row(5, "PASS", 2.5, 0)},
       {}},
      {"INL magnitude grows",
       {Row(1, "PASS", 0, -0.2), Row(2, "PASS", 0, 0.5), Row(3, "PASS", 0, -1.3)},
       {"INL"}},
      {"INL from -1 to +1 is no growth",
       {Row(1, "PASS", 0, -1.5), Row(2, "PASS", 0, 0), Row(3, "PASS", 0, 1.5)},
       {}},
      {"an INL that shrinks is no drift",
       {Row(1, "PASS", 0, -1.9), Row(2, "PASS", 0, 1.0), Row(3, "PASS", 0, 0.1)},
       {}},
      {"a deviation that shrinks is no drift",
       {Row(1, "PASS", 0, 0, -19), Row(2, "PASS", 0, 0, 10), Row(3, "PASS", 0, 0, 1)},
       {}},
      {"conversion time deviation",
       {Row(1, "PASS", 0, 0, 1), Row(2, "PASS", 0, 0, -5), Row(3, "PASS", 0, 0, -12)},
       {"conversion time"}},
      {"the newest FAIL leaves nothing",
       {Row(1, "PASS", 0, 0), Row(2, "PASS", 1, 0), Row(3, "FAIL", 3, 0)},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(FindDrift(c.rows)), c.drifting) << c.name;
}

TEST(DriftTest, UnmeasuredFiguresAreLeftOut) {
  std::vector<HistoryRow> rows = {Row(1, "PASS", 0, 0), Row(2, "PASS", 1, 0), Row(3, "PASS", 3, 0)};
  rows[0].value[0].reset();  // the oldest that measured it is check 2
  const auto drift = FindDrift(rows);
  ASSERT_EQ(drift.size(), 0u);
  rows[2].value[0] = 3.5;
  ASSERT_EQ(Names(FindDrift(rows)), std::vector<std::string>{"offset"});
  EXPECT_EQ(FindDrift(rows)[0].oldest_id, 2);
}

}  // namespace
}  // namespace records
