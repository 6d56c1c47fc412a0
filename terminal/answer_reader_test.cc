#include "terminal/answer_reader.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/monotonic_time.h"
#include "terminal/terminal_signals.h"

namespace terminal {
namespace {

constexpr int64_t kMs = 1'000'000;

// The terminal's input as a pipe: what the test writes, the reader reads.
class AnswerReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    input_.emplace(fds_[0], true, 100 * kMs);
    reader_.Start(&*input_, true);
  }
  void TearDown() override {
    // The flags back to none noted, the handlers back to the ones before.
    signals::Install(fds_[1], fds_[0], termios{}, "");
    signals::Uninstall();
    input_.reset();
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int fds_[2] = {-1, -1};
  std::optional<TerminalInput> input_;
  AnswerReader reader_;
};

TEST_F(AnswerReaderTest, TheHandOverEndsWithTheLastAnswerOwedAndLeavesTheKeysTypedWithIt) {
  const int64_t asked = platform::NowNs();
  reader_.Probed(asked);
  Type("x\x1b[5;26Ry");
  reader_.AwaitLast();
  EXPECT_LT(platform::NowNs(), asked + AnswerPacing::kProbeNs) << "no wait once it came";
  EXPECT_TRUE(reader_.FrameMayGo(platform::NowNs()));
  platform::KeyQueue& keys = input_->keys();
  ASSERT_EQ(keys.size(), 2u);  // for the caller to drop: they were typed for the shell
  EXPECT_EQ(keys.Pop(), 'x');
  EXPECT_EQ(keys.Pop(), 'y');
}

TEST_F(AnswerReaderTest, TheHandOverWaitsAsLongAsTheProbeWouldForTheLastRequest) {
  // Asked 950 ms ago: 50 ms are left of the second an answer may take.
  const int64_t asked = platform::NowNs() - 950 * kMs;
  reader_.Probed(asked);
  reader_.AwaitLast();
  EXPECT_GE(platform::NowNs(), asked + AnswerPacing::kProbeNs);
}

TEST_F(AnswerReaderTest, NothingOwedNothingAwaited) {
  const int64_t start = platform::NowNs();
  reader_.AwaitLast();
  EXPECT_LT(platform::NowNs() - start, 500 * kMs);
}

// A termination signal during the wait, or a terminal gone, ends it: the
// program then ends at once, as a signal promises.
TEST_F(AnswerReaderTest, ATerminationSignalOrAHangUpCutsTheWaitShort) {
  for (const bool hang_up : {false, true}) {
    SCOPED_TRACE(hang_up ? "hang-up" : "signal");
    signals::Install(fds_[1], fds_[0], termios{}, "");
    const int64_t asked = platform::NowNs();
    reader_.Probed(asked);
    const pthread_t waiting = pthread_self();
    std::thread other([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (hang_up) {
        close(fds_[1]);
        fds_[1] = -1;
      } else {
        pthread_kill(waiting, SIGINT);  // Ctrl+C
      }
    });
    reader_.AwaitLast();
    other.join();
    EXPECT_LT(platform::NowNs(), asked + AnswerPacing::kProbeNs);
    EXPECT_EQ(signals::Termination() != 0, !hang_up);
    signals::Uninstall();
    if (!hang_up) {
      signals::Install(fds_[1], fds_[0], termios{}, "");  // the flag back to none noted
      signals::Uninstall();
    }
  }
}

}  // namespace
}  // namespace terminal
