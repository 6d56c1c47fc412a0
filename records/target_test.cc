// The store's name as a user gives it: which engine, what is refused, and
// that a password never shows, however it is quoted or encoded.
#include "records/target.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace records {
namespace {

constexpr NameSource kLine = NameSource::kCommandLine;
constexpr NameSource kVariable = NameSource::kVariable;

TEST(TargetTest, EachFormIsOneEngineAndAnythingElseIsRefused) {
  struct Case {
    const char* text;
    const char* refusal;  // how the reason starts; "" when taken
    Engine engine;
    const char* location;
  };
  const Case cases[] = {
      {"/var/lib/veltrix/records.sqlite", "", Engine::kSqlite, "/var/lib/veltrix/records.sqlite"},
      {"sqlite:rel/st ore.db", "", Engine::kSqlite, "rel/st ore.db"},
      {"sqlite:records", "", Engine::kSqlite, "records"},
      {"sqlite:/abs/records", "", Engine::kSqlite, "/abs/records"},
      {"./records", "", Engine::kSqlite, "./records"},
      {"records.sqlite", "", Engine::kSqlite, "records.sqlite"},
      {"records.sqlite3", "", Engine::kSqlite, "records.sqlite3"},
      {"records.db", "", Engine::kSqlite, "records.db"},
      {"a:b/c.sqlite", "", Engine::kSqlite, "a:b/c.sqlite"},
      {"postgresql://station@db.example/records", "", Engine::kPostgresql,
       "postgresql://station@db.example/records"},
      {"postgres:///records?host=/run/pg&sslmode=require", "", Engine::kPostgresql,
       "postgres:///records?host=/run/pg&sslmode=require"},
      // libpq's keyword form is tried first, so a socket folder's "/" does
      // not make it a file.
      {"host=/run/postgresql dbname=records", "", Engine::kPostgresql,
       "host=/run/postgresql dbname=records"},
      {"dbname=records user=station7", "", Engine::kPostgresql, "dbname=records user=station7"},
      {"  dbname = records", "", Engine::kPostgresql, "  dbname = records"},
      {"records", "not a store name: give sqlite:PATH", {}, ""},
      {"records.sqlite.bak", "not a store name: give sqlite:PATH", {}, ""},
      {"postgresql:records", "not a store name", {}, ""},
      {"postgresql:/records.db", "not a store name", {}, ""},
      {"postgres:records", "not a store name", {}, ""},
      {"mysql://db/records", "not a store name", {}, ""},
      {"sqlite3:x.sqlite", "not a store name", {}, ""},
      {"sqlite://x.sqlite", "sqlite: takes a path, not a URI", {}, ""},
      {"sqlite:///x.sqlite", "sqlite: takes a path, not a URI", {}, ""},
      {"dbnmae=records", "libpq cannot read it: invalid connection option \"dbnmae\"", {}, ""},
      {"postgresql://h/db?sslmod=require", "libpq cannot read it: ", {}, ""},
      {"", "an empty store name", {}, ""},
      {"sqlite:", "an empty store path", {}, ""},
      {"a\"b.sqlite", "a store path with a double quote", {}, ""},
      {"a\nb.sqlite", "a store path with a double quote or a control byte", {}, ""},
  };
  for (const Case& c : cases) {
    Target target;
    const std::string refusal = ParseTarget(c.text, kLine, target);
    if (*c.refusal != '\0') {
      EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.text << ": " << refusal;
      continue;
    }
    EXPECT_EQ(refusal, "") << c.text;
    EXPECT_EQ(target.engine, c.engine) << c.text;
    EXPECT_EQ(target.location, c.location) << c.text;
  }
}

// A password on the command line is refused however libpq would find it;
// the variable may hold one, and it is shown as *** in any quoting.
TEST(TargetTest, PasswordsAreRefusedOnTheCommandLineAndNeverShown) {
  struct Case {
    const char* text;
    const char* shown;  // from the variable
    const char* secret;
  };
  const Case cases[] = {
      {"postgresql://station:s3cret@db/records", "postgresql://station:***@db/records", "s3cret"},
      {"postgresql://station@db/records?sslmode=disable&password=s3cret",
       "postgresql://station@db/records?sslmode=disable&password=***", "s3cret"},
      // A key libpq decodes to "password".
      {"postgresql://station@db/records?pass%77ord=SECRET",
       "postgresql://station@db/records?pass%77ord=***", "SECRET"},
      {"postgresql://station@db/records?%70assword=SECRET",
       "postgresql://station@db/records?%70assword=***", "SECRET"},
      // An unencoded "@" in the password: libpq ends it at the first one,
      // the mask at the last, so no piece of it shows.
      {"postgresql://u:p@ss@db/records", "postgresql://u:***@db/records", "ss"},
      {"postgresql://u:pw?x@db/records", "postgresql://u:***@db/records", "pw"},
      {"postgresql://u:it's\"a word@db/records", "postgresql://u:***@db/records", "word"},
      {"dbname=records password=s3cret user=u", "dbname=records password=*** user=u", "s3cret"},
      {"dbname=records password='it\\'s a \"secret\"' user=u", "dbname=records password=*** user=u",
       "secret"},
      {"password = 'a b'", "password = ***", "a b"},
      {"password=back\\ slash host=/tmp", "password=*** host=/tmp", "slash"},
  };
  for (const Case& c : cases) {
    Target target;
    const std::string refusal = ParseTarget(c.text, kLine, target);
    EXPECT_EQ(refusal.rfind("a password on the command line is refused", 0), 0u)
        << c.text << ": " << refusal;
    EXPECT_EQ(ParseTarget(c.text, kVariable, target), "") << c.text;
    EXPECT_EQ(target.location, c.text);
    EXPECT_EQ(target.shown, c.shown) << c.text;
    EXPECT_EQ(target.shown.find(c.secret), std::string::npos) << c.text;
  }
  // An empty password reveals nothing and is no password to libpq.
  Target target;
  EXPECT_EQ(ParseTarget("dbname=records password=''", kLine, target), "");
}

TEST(TargetTest, ANameLibpqCannotReadShowsNoPieceOfItsPassword) {
  // libpq names the word after the password in its reason; from the
  // variable, what it quotes is left out.
  Target target;
  const std::string line = ParseTarget("dbname=r password = sec ret", kLine, target);
  EXPECT_NE(line.find("\"ret\""), std::string::npos) << line;
  const std::string variable = ParseTarget("dbname=r password = sec ret", kVariable, target);
  EXPECT_EQ(variable.rfind("libpq cannot read it: ", 0), 0u) << variable;
  EXPECT_EQ(variable.find("ret"), std::string::npos) << variable;
}

TEST(TargetTest, MaskingFindsEveryPasswordInAText) {
  EXPECT_EQ(MaskPassword("connection to postgresql://a:pw1@h/d failed; postgres://b:pw2@h/d?"
                         "password=pw3&x=1 too"),
            "connection to postgresql://a:***@h/d failed; postgres://b:***@h/d?password=***&x=1 "
            "too");
  EXPECT_EQ(MaskPassword("postgresql://u:p@ss@h/d"), "postgresql://u:***@h/d");
  EXPECT_EQ(MaskPassword("postgresql:///db?host=/tmp"), "postgresql:///db?host=/tmp");
  EXPECT_EQ(MaskPassword("no uri here, postgres alone"), "no uri here, postgres alone");
}

TEST(TargetTest, TheOptionWinsOverTheVariableWhichMayHoldAPassword) {
  std::optional<Target> target;
  setenv(kTargetVariable, "postgresql://u:pw@h/d", 1);
  EXPECT_EQ(ChooseTarget(std::nullopt, true, kDefaultStore, target), "");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->shown, "postgresql://u:***@h/d");
  // A program that does not read the variable (aiocheck-sim) has no target.
  EXPECT_EQ(ChooseTarget(std::nullopt, false, "", target), "");
  EXPECT_FALSE(target);
  EXPECT_EQ(ChooseTarget(std::string("/tmp/x.sqlite"), true, kDefaultStore, target), "");
  EXPECT_EQ(target->location, "/tmp/x.sqlite");
  const std::string refusal = ChooseTarget(std::string("postgresql://u:pw@h/d"), true, "", target);
  EXPECT_EQ(refusal.find("pw@"), std::string::npos) << refusal;
  EXPECT_FALSE(target);
  setenv(kTargetVariable, "records", 1);
  EXPECT_EQ(ChooseTarget(std::nullopt, true, kDefaultStore, target)
                .rfind("VELTRIX_RECORDS: not a store name", 0),
            0u);
  unsetenv(kTargetVariable);
  EXPECT_EQ(ChooseTarget(std::nullopt, true, "", target), "");
  EXPECT_FALSE(target);
  EXPECT_EQ(ChooseTarget(std::nullopt, true, kDefaultStore, target), "");
  EXPECT_EQ(target->location, kDefaultStore);
}

}  // namespace
}  // namespace records
