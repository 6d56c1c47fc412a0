// One whole run from the measuring to the report files: when the ports are
// given back.
#include "aiocheck/check_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/aiocheck_bench_run.h"
#include "testing/temp_dir.h"

namespace aiocheck {
namespace {

// Counts the accesses made after the grant is given back.
class AfterRelease final : public platform::Ports {
 public:
  // Passes each access on to inner, which must outlive this object.
  explicit AfterRelease(platform::Ports& inner) : inner_(inner) {}
  void Out(uint16_t port, uint8_t value) override {
    // released counts as 0 before the release and as 1 after it.
    accesses_after += released;
    inner_.Out(port, value);
  }
  uint8_t In(uint16_t port) override {
    accesses_after += released;
    return inner_.In(port);
  }
  uint16_t TickCount() override {
    accesses_after += released;
    return inner_.TickCount();
  }
  // Static because release_ports is a plain function pointer: the lambda given for it can capture
  // nothing and reaches this state by name.
  static inline int releases = 0;
  static inline bool released = false;
  static inline int accesses_after = 0;
  static inline std::string json_path;

 private:
  platform::Ports& inner_;
};

TEST(CheckRun, GivesThePortsBackOnceBeforeItReportsAndTouchesNoneAfter) {
  test_support::BenchRun run(sim::BenchSetup::Default());
  // Wraps the bench's recorder, so the simulated card still answers. It has to be installed before
  // RunCheck, or the count would stay 0 and prove nothing.
  AfterRelease counting(run.recorder);
  platform::InstallPorts(&counting);
  AfterRelease::releases = 0;
  AfterRelease::released = false;
  AfterRelease::accesses_after = 0;
  test_support::TestTempDir dir;
  CheckOptions options;
  options.json_path = (dir / "report.json").string();
  AfterRelease::json_path = options.json_path;
  options.plot_path = (dir / "plot.svg").string();
  ::testing::internal::CaptureStdout();
  const int status = RunCheck(
      options, test_support::ShippedExpectations(), "aiocheck",
      [] {
        ++AfterRelease::releases;
        // Nothing of the report may be out yet.
        EXPECT_FALSE(std::filesystem::exists(AfterRelease::json_path));
        // Set last, so that each port access from here on is counted.
        AfterRelease::released = true;
      },
      test_support::BenchRun::Timing());
  const std::string report = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << report;
  // RunCheck calls release_ports in several places, one for each way out, and a single run must
  // pass just one of them.
  EXPECT_EQ(AfterRelease::releases, 1);
  EXPECT_EQ(AfterRelease::accesses_after, 0);
  EXPECT_NE(report.find("verdict: PASS"), std::string::npos) << report;
  EXPECT_TRUE(std::filesystem::exists(options.json_path));
  // The card must be left with its D/A output at code 0.
  EXPECT_EQ(run.card().dac_code(), 0);
}

}  // namespace
}  // namespace aiocheck
