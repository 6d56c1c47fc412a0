#include "terminal/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/monotonic_time.h"

namespace terminal {
namespace {

constexpr int64_t kMs = 1'000'000;

// A pipe, made before the reader that reads its end.
struct Pipe {
  Pipe() {
    if (pipe(fds) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2];
};

// The terminal's input as a pipe: what the test writes, the reader reads.
class TerminalInputTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(fds_[0], 0); }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  std::vector<uint8_t> Keys() {
    std::vector<uint8_t> keys;
    while (!input_.keys().empty()) keys.push_back(input_.keys().Pop());
    return keys;
  }

  Pipe pipe_;
  int (&fds_)[2] = pipe_.fds;
  TerminalInput input_{fds_[0], true, kDelayNs};
  static constexpr int64_t kDelayNs = 100 * kMs;
};

TEST_F(TerminalInputTest, LoneEscIsTheKeyAfterTheDelay) {
  Type("\x1b");
  input_.Poll();
  EXPECT_TRUE(Keys().empty()) << "it may still be the start of a sequence";
  const int64_t start = platform::NowNs();
  input_.Wait(500 * kMs);  // ends at the Esc delay, not at the timeout
  const int64_t waited = platform::NowNs() - start;
  EXPECT_EQ(Keys(), std::vector<uint8_t>{27});
  EXPECT_GE(waited, kDelayNs - 5 * kMs);
  EXPECT_LT(waited, 250 * kMs);
}

TEST_F(TerminalInputTest, SequenceSplitAcrossReadsWithinTheDelay) {
  Type("\x1b[");
  input_.Poll();
  Type("1;5A");
  input_.Wait(500 * kMs);
  EXPECT_EQ(Keys(), (std::vector<uint8_t>{0, 72}));
}

// A function key whose bytes come 30 ms apart (a slow line, SSH) is the key,
// never the digits and letters it is made of, even when it takes longer in
// all than the Esc delay. A sequence whose next byte does not come within
// the delay is dropped whole, and what is typed after it is keys again.
TEST(TerminalInputSplit, SequencesNeverLeakTheirBytes) {
  constexpr int64_t kLate = 25 * kMs;  // past the short delay of those cases
  struct Case {
    const char* name;
    std::vector<std::string_view> pieces;
    int64_t delay_ns;
    int64_t gap_ns;
    std::vector<uint8_t> keys;
  };
  const Case cases[] = {
      {"F5 byte by byte, 30 ms apart, 120 ms in all",
       {"\x1b", "[", "1", "5", "~"},
       100 * kMs,
       30 * kMs,
       {0, 63}},
      {"F1 (SS3) byte by byte", {"\x1b", "O", "P"}, 100 * kMs, 30 * kMs, {0, 59}},
      {"Alt+1 split", {"\x1b", "1"}, 100 * kMs, 30 * kMs, {}},
      {"Alt+[, then digits typed later",
       {"\x1b[", "3", "3", "3", "0"},
       10 * kMs,
       kLate,
       {'3', '3', '3', '0'}},
      {"F5 cut off, its rest late", {"\x1b[1", "5~"}, 10 * kMs, kLate, {'5', '~'}},
      {"an unknown key cut off", {"\x1b[9", "9~1"}, 10 * kMs, kLate, {'9', '~', '1'}},
      {"a mouse report cut off", {"\x1b[M", " 1", "!2"}, 10 * kMs, kLate, {' ', '1', '!', '2'}},
      {"Esc alone, then a key", {"\x1b", "1"}, 10 * kMs, kLate, {27, '1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe pipe;
    ASSERT_GE(pipe.fds[0], 0);
    TerminalInput input(pipe.fds[0], true, c.delay_ns);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      if (i > 0) {
        const int64_t until = platform::NowNs() + c.gap_ns;
        for (int64_t now = platform::NowNs(); now < until; now = platform::NowNs())
          input.Wait(until - now);
      }
      ASSERT_EQ(write(pipe.fds[1], c.pieces[i].data(), c.pieces[i].size()),
                static_cast<ssize_t>(c.pieces[i].size()));
    }
    input.Wait(0);
    std::vector<uint8_t> keys;
    while (!input.keys().empty()) keys.push_back(input.keys().Pop());
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(EscDelay, FromTheVariableInMilliseconds) {
  struct Case {
    const char* value;
    int64_t ms;
  };
  const Case cases[] = {
      {nullptr, 100},
      {"", 100},
      {"250", 250},
      {"0", 0},
      {"60000", 60000},
      {"60001", 100},
      {"-5", 100},
      {"10x", 100},
      {" 10", 100},
      {"abc", 100},
      {"025", 25},
      {"+25", 100},
      {"99999999999999999999999", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(EscDelayNs(c.value), c.ms * kMs);
  }
}

TEST_F(TerminalInputTest, WaitEndsAtTimeoutWithoutInput) {
  const int64_t start = platform::NowNs();
  input_.Wait(20 * kMs);
  EXPECT_GE(platform::NowNs() - start, 19 * kMs);
  EXPECT_TRUE(Keys().empty());
  EXPECT_FALSE(input_.lost());
}

TEST_F(TerminalInputTest, EndOfInputIsLostAfterTheLastKeys) {
  Type("ab");
  HangUp();
  // Bounded waits: a reader that missed the end would fail here, not hang.
  input_.Wait(2000 * kMs);
  EXPECT_EQ(Keys(), (std::vector<uint8_t>{'a', 'b'}));
  const int64_t start = platform::NowNs();
  input_.Wait(2000 * kMs);  // returns at once: nothing will come any more
  EXPECT_TRUE(input_.lost());
  EXPECT_LT(platform::NowNs() - start, 500 * kMs);
}

}  // namespace
}  // namespace terminal
