#include "sim/recording/port_log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/model/bench.h"
#include "testing/temp_dir.h"

namespace sim {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(PortLogLine, TimeInMicrosecondsThenDirectionPortAndValue) {
  struct Case {
    bool is_write;
    uint16_t port;
    uint8_t value;
    uint64_t now_ns;
    std::string line;
  };
  const Case cases[] = {
      {true, 0x302, 0x50, 12'000, "12.000 out 0x302 0x50"},
      {false, 0x301, 0xFE, 13'000, "13.000 in 0x301 0xfe"},
      {true, 0x200, 0x00, 0, "0.000 out 0x200 0x00"},
      {false, 0x3FB, 0x0A, 1'234'567, "1234.567 in 0x3fb 0x0a"},
      {true, 0x000, 0xFF, 999, "0.999 out 0x000 0xff"},
      {true, 0x1302, 0x05, 5, "0.005 out 0x1302 0x05"},  // as the program issued it
      {false, 0xFFFF, 0x80, 18'446'744'073'709'551'615u, "18446744073709551.615 in 0xffff 0x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortLog::FormatLine(c.is_write, c.port, c.value, c.now_ns), c.line);
  }
}

// Every access of a run, in order, on the bench's clock; buffered, so the
// file fills in large writes, and whole after Flush.
TEST(PortLog, LogsEveryAccessInOrderOnceFlushed) {
  test_support::TestTempDir dir;
  platform::VirtualClock clock;
  Bench bench(BenchSetup::Default(), clock);
  PortLog log((dir / "ports.log").string());
  ASSERT_TRUE(log.ok()) << log.error();
  bench.bus().AddObserver(log);

  bench.ports().Out(0x200, 0x5A);
  bench.ports().In(0x200);
  bench.ports().In(0x310);  // nothing there
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "ports.log"), "") << "written per access";
  log.Flush();
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "ports.log"),
            "0.000 out 0x200 0x5a\n1.000 in 0x200 0x5a\n2.000 in 0x310 0xff\n");

  // Far more than one buffer's worth: nothing lost or reordered at the seams.
  constexpr int kAccesses = 10'000;
  for (int i = 0; i < kAccesses; ++i) bench.ports().Out(0x200, static_cast<uint8_t>(i));
  log.Flush();
  const std::vector<std::string> lines = Lines(test_support::TestTempDir::Read(dir / "ports.log"));
  ASSERT_EQ(lines.size(), 3u + kAccesses);
  for (int i = 0; i < kAccesses; ++i) {
    ASSERT_EQ(lines[3 + i],
              PortLog::FormatLine(true, 0x200, static_cast<uint8_t>(i), (3 + i) * 1000u));
  }
}

// A log at its size limit holds the first accesses, whole and in order,
// then a line that says it was cut.
TEST(PortLog, CutAtItsLimit) {
  test_support::TestTempDir dir;
  platform::VirtualClock clock;
  Bench bench(BenchSetup::Default(), clock);
  PortLog log((dir / "ports.log").string());
  log.Limit(4096);
  bench.bus().AddObserver(log);
  for (int i = 0; i < 1000; ++i) bench.ports().Out(0x200, static_cast<uint8_t>(i));
  log.Flush();
  EXPECT_TRUE(log.cut());
  const std::string text = test_support::TestTempDir::Read(dir / "ports.log");
  EXPECT_LE(text.size(), 4096u);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(lines.back(), "cut: the log reached its limit of 4096 bytes");
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_EQ(lines[i], PortLog::FormatLine(true, 0x200, static_cast<uint8_t>(i), i * 1000u));
  }
}

TEST(PortLog, PathThatCannotBeWritten) {
  test_support::TestTempDir dir;
  PortLog log((dir / "none/ports.log").string());
  EXPECT_FALSE(log.ok());
  EXPECT_EQ(log.error(), "No such file or directory");
}

}  // namespace
}  // namespace sim
