// The store's name as a user gives it: which engine, what is refused, and
// that a password never shows.
#include "records/target.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace records {
namespace {

// Each row gives a text and either the start of its refusal or the engine, location and shown form
// it must yield. The same kind of URI with a password stands in both groups, so allow_password
// alone decides.
TEST(TargetTest, NamesAndRefusals) {
  struct Case {
    const char* text;
    bool allow_password;
    const char* refusal;  // "" when taken
    Engine engine;
    const char* location;
    const char* shown;
  };
  const Case cases[] = {
      {"/var/lib/veltrix/records.sqlite", false, "", Engine::kSqlite,
       "/var/lib/veltrix/records.sqlite", "/var/lib/veltrix/records.sqlite"},
      {"sqlite:rel/st ore.db", false, "", Engine::kSqlite, "rel/st ore.db", "rel/st ore.db"},
      {"postgresql://station@db.example/records", false, "", Engine::kPostgresql,
       "postgresql://station@db.example/records", "postgresql://station@db.example/records"},
      {"postgres:///records?host=/run/pg&sslmode=require", false, "", Engine::kPostgresql,
       "postgres:///records?host=/run/pg&sslmode=require",
       "postgres:///records?host=/run/pg&sslmode=require"},
      {"postgresql://station:s3cret@db/records", true, "", Engine::kPostgresql,
       "postgresql://station:s3cret@db/records", "postgresql://station:***@db/records"},
      {"postgresql://station@db/records?sslmode=disable&password=s3cret", true, "",
       Engine::kPostgresql, "postgresql://station@db/records?sslmode=disable&password=s3cret",
       "postgresql://station@db/records?sslmode=disable&password=***"},
      {"postgresql://station:s3cret@db/records",
       false,
       "a password on the command line",
       {},
       "",
       ""},
      {"postgresql:///r?password=x", false, "a password on the command line", {}, "", ""},
      {"", false, "an empty store name", {}, "", ""},
      {"sqlite:", false, "an empty store path", {}, "", ""},
      {"a\"b.sqlite", false, "a store path with a double quote", {}, "", ""},
      {"a\nb.sqlite", false, "a store path with a double quote or a control byte", {}, "", ""},
  };
  for (const Case& c : cases) {
    Target target;
    const std::string refusal = ParseTarget(c.text, c.allow_password, target);
    if (*c.refusal != '\0') {
      // rfind with position 0 can match only at the start, so a row needs to give just the first
      // words of the reason. The fields after it are fillers in refused rows and are not compared.
      EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.text << ": " << refusal;
      continue;
    }
    EXPECT_EQ(refusal, "") << c.text;
    EXPECT_EQ(target.engine, c.engine) << c.text;
    EXPECT_EQ(target.location, c.location) << c.text;
    // location and shown differ only in the rows with a password: the first must keep it, the
    // second must not.
    EXPECT_EQ(target.shown, c.shown) << c.text;
  }
}

TEST(TargetTest, MaskingFindsEveryPasswordInAText) {
  // Two URIs in one sentence with three secrets between them; the second URI has a secret in its
  // user part and another as a parameter, and x=1 after it must survive.
  EXPECT_EQ(MaskPassword("connection to postgresql://a:pw1@h/d failed; postgres://b:pw2@h/d?"
                         "password=pw3&x=1 too"),
            "connection to postgresql://a:***@h/d failed; postgres://b:***@h/d?password=***&x=1 "
            "too");
  EXPECT_EQ(MaskPassword("postgresql:///db?host=/tmp"), "postgresql:///db?host=/tmp");
  // The word "postgres" alone starts no URI.
  EXPECT_EQ(MaskPassword("no uri here, postgres alone"), "no uri here, postgres alone");
}

// The steps share one target and one environment variable, so their order matters: each starts
// from what the one before left.
TEST(TargetTest, TheOptionWinsOverTheVariableWhichMayHoldAPassword) {
  std::optional<Target> target;
  setenv(kTargetVariable, "postgresql://u:pw@h/d", 1);
  EXPECT_EQ(ChooseTarget(std::nullopt, kDefaultStore, target), "");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->shown, "postgresql://u:***@h/d");
  // The variable is still set here, so the path can only come from the option.
  EXPECT_EQ(ChooseTarget(std::string("/tmp/x.sqlite"), kDefaultStore, target), "");
  EXPECT_EQ(target->location, "/tmp/x.sqlite");
  // A refused option ends the choice: the variable, still set and valid, is not used in its place.
  const std::string refusal = ChooseTarget(std::string("postgresql://u:pw@h/d"), "", target);
  EXPECT_EQ(refusal.find("pw@"), std::string::npos) << refusal;
  // The path from the step before must be gone after a refusal.
  EXPECT_FALSE(target);
  unsetenv(kTargetVariable);
  // With no source at all the reason is empty too, so a caller has to look at the target to learn
  // whether there is a store.
  EXPECT_EQ(ChooseTarget(std::nullopt, "", target), "");
  EXPECT_FALSE(target);  // aiocheck-sim without a target records nothing
  EXPECT_EQ(ChooseTarget(std::nullopt, kDefaultStore, target), "");
  EXPECT_EQ(target->location, kDefaultStore);
}

}  // namespace
}  // namespace records
