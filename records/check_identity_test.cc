// A check's id: a new one is a version-4 UUID of its own each time; one
// derived from a report is the same for every copy of that report, however
// it is laid out or whichever store numbered it, and differs for another.
#include "records/check_identity.h"

#include <gtest/gtest.h>

#include <set>

namespace records {
namespace {

TEST(CheckIdentityTest, NewIdsAreVersionFourUuidsOfTheirOwn) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = NewCheckId();
    ASSERT_TRUE(IsCheckId(id)) << id;
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

TEST(CheckIdentityTest, ADerivedIdDependsOnTheReportAloneNotOnItsStore) {
  const std::string report = R"({"station": "s", "started": "2026-01-01T00:00:00Z", "n": 1.5})";
  const std::string id = DerivedCheckId(report);
  ASSERT_TRUE(IsCheckId(id)) << id;
  EXPECT_EQ(id[14], '5');
  // Another layout, the store-given fields: the same report.
  const std::string same[] = {
      R"({"n":1.5,"started":"2026-01-01T00:00:00Z","station":"s"})",
      R"({"station": "s", "started": "2026-01-01T00:00:00Z", "n": 1.5, "record_id": 41})",
      R"({"check_id": "0b8a3a15-774b-43e3-8a37-aa4dbcd1b1e2", "station": "s",
          "started": "2026-01-01T00:00:00Z", "n": 1.5})",
  };
  for (const std::string& text : same) {
    EXPECT_EQ(DerivedCheckId(text), id) << text;
    EXPECT_TRUE(SameReport(text, report)) << text;
  }
  const std::string other = R"({"station": "s", "started": "2026-01-01T00:00:00Z", "n": 1.6})";
  EXPECT_NE(DerivedCheckId(other), id);
  EXPECT_FALSE(SameReport(other, report));
  EXPECT_EQ(DerivedCheckId("[1, 2]"), "");
  EXPECT_EQ(DerivedCheckId("not json"), "");
  EXPECT_FALSE(SameReport("not json", "not json"));
}

TEST(CheckIdentityTest, OnlyTheUuidFormIsAnId) {
  struct Case {
    const char* text;
    bool id;
  };
  const Case cases[] = {
      {"0b8a3a15-774b-43e3-8a37-aa4dbcd1b1e2", true},
      {"0B8A3A15-774B-43E3-8A37-AA4DBCD1B1E2", true},
      {"0b8a3a15774b43e38a37aa4dbcd1b1e2", false},
      {"0b8a3a15-774b-43e3-8a37-aa4dbcd1b1e", false},
      {"0b8a3a15-774b-43e3-8a37-aa4dbcd1b1e2x", false},
      {"0b8a3a15-774b-43e3-8a37_aa4dbcd1b1e2", false},
      {"0g8a3a15-774b-43e3-8a37-aa4dbcd1b1e2", false},
      {"", false},
      {"41", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCheckId(c.text), c.id) << c.text;
}

}  // namespace
}  // namespace records
