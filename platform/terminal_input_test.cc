#include "platform/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "platform/monotonic_time.h"

namespace platform {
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
  TerminalInput input_{fds_[0], true};
};

TEST_F(TerminalInputTest, LoneEscIsTheKeyAfterTheDelay) {
  Type("\x1b");
  input_.Poll();
  EXPECT_TRUE(Keys().empty()) << "it may still be the start of a sequence";
  const int64_t start = NowNs();
  input_.Wait(500 * kMs);  // ends at the Esc delay, not at the timeout
  const int64_t waited = NowNs() - start;
  EXPECT_EQ(Keys(), std::vector<uint8_t>{27});
  EXPECT_GE(waited, TerminalInput::kEscDelayNs - 5 * kMs);
  EXPECT_LT(waited, 250 * kMs);
}

TEST_F(TerminalInputTest, SequenceSplitAcrossReadsWithinTheDelay) {
  Type("\x1b[");
  input_.Poll();
  Type("1;5A");
  input_.Wait(500 * kMs);
  EXPECT_EQ(Keys(), (std::vector<uint8_t>{0, 72}));
}

TEST_F(TerminalInputTest, WaitEndsAtTimeoutWithoutInput) {
  const int64_t start = NowNs();
  input_.Wait(20 * kMs);
  EXPECT_GE(NowNs() - start, 19 * kMs);
  EXPECT_TRUE(Keys().empty());
  EXPECT_FALSE(input_.lost());
}

TEST_F(TerminalInputTest, EndOfInputIsLostAfterTheLastKeys) {
  Type("ab");
  HangUp();
  // Bounded waits: a reader that missed the end would fail here, not hang.
  input_.Wait(2000 * kMs);
  EXPECT_EQ(Keys(), (std::vector<uint8_t>{'a', 'b'}));
  const int64_t start = NowNs();
  input_.Wait(2000 * kMs);  // returns at once: nothing will come any more
  EXPECT_TRUE(input_.lost());
  EXPECT_LT(NowNs() - start, 500 * kMs);
}

}  // namespace
}  // namespace platform
