// A check kept while its store is away never holds the store's password:
// the real program's target from VELTRIX_RECORDS with a password in each
// spelling libpq reads, a store that cannot be reached, and every file the
// spool folder then holds read whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "aiocheck/check_options.h"
#include "aiocheck/check_run.h"
#include "testing/aiocheck_bench_run.h"
#include "testing/temp_dir.h"

namespace aiocheck {
namespace {

// Sets a variable for the test's length and puts back what it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(SpooledPassword, ASpooledCheckNeverHoldsItsStoresPassword) {
  test_support::TestTempDir dir;
  const ScopedVariable state("XDG_STATE_HOME", dir.path().string());
  // A socket folder that does not exist: the server is out of reach at once.
  const std::string away = (dir / "no-server").string();
  struct Case {
    std::string variable;
    std::vector<std::string> secrets;  // each spelling the password has
  };
  const std::vector<Case> cases = {
      {"postgresql://station:S3cret-one@/records?host=" + away, {"S3cret-one"}},
      {"postgresql://station:S3cr%65t-two@/records?host=" + away, {"S3cret-two", "S3cr%65t-two"}},
      {"postgresql://station@/records?host=" + away + "&password=S3cret-three", {"S3cret-three"}},
      {"postgresql://station@/records?host=" + away + "&pass%77ord=S3cret-four", {"S3cret-four"}},
      {"host=" + away + " dbname=records user=station password='it\\'s \"Zq9\" Wx7'",
       {"Zq9", "Wx7"}},
      {"host=" + away + " dbname=records user=station password = Plain-Secret5", {"Plain-Secret5"}},
  };
  const std::filesystem::path spool = dir / "veltrix" / "spool";
  size_t kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    const ScopedVariable records("VELTRIX_RECORDS", c.variable);
    CheckOptions options;
    char program[] = "aiocheck";
    char* argv[] = {program, nullptr};
    std::ostringstream out, err;
    ASSERT_EQ(ParseCommandLine(1, argv, {}, options, out, err), std::nullopt) << err.str();
    ASSERT_TRUE(options.store.has_value());
    test_support::BenchRun run(sim::BenchSetup::Default());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RunCheck(options, test_support::ShippedExpectations(), "aiocheck", nullptr,
                                test_support::BenchRun::Timing());
    const std::string said =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 4) << said;
    EXPECT_NE(said.find("; it is kept in " + spool.string()), std::string::npos) << said;
    size_t checks = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(spool)) {
      if (!entry.is_regular_file()) continue;
      checks += entry.path().extension() == ".check";
      const std::string text = Contents(entry.path());
      EXPECT_NE(text.find("\ntarget postgresql:"), std::string::npos) << entry.path();
      for (const std::string& secret : c.secrets) {
        EXPECT_EQ(text.find(secret), std::string::npos) << entry.path() << " holds " << secret;
        EXPECT_EQ(said.find(secret), std::string::npos) << secret;
      }
    }
    EXPECT_EQ(checks, ++kept);
  }
}

}  // namespace
}  // namespace aiocheck
