#include "terminal/answer_pacing.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(AnswerPacingTest, ATerminalThatAnswersIsWaitedOnAfterEveryFrame) {
  AnswerPacing pacing;
  pacing.Start(true);
  ASSERT_TRUE(pacing.ProbeDue());
  EXPECT_FALSE(pacing.Ready(0));  // the first frame waits for the probe
  pacing.Probed(0);
  EXPECT_FALSE(pacing.Ready(500 * kMs));
  EXPECT_EQ(pacing.WaitNs(500 * kMs), 500 * kMs);
  pacing.Answered(1);
  EXPECT_TRUE(pacing.Ready(501 * kMs));
  EXPECT_TRUE(pacing.AsksAfterFrames());
  pacing.Asked(502 * kMs);  // a frame and its request
  EXPECT_FALSE(pacing.Ready(600 * kMs));
  EXPECT_FALSE(pacing.Ready(3000 * kMs));  // a slow line: still waited on
  pacing.Answered(1);
  EXPECT_TRUE(pacing.Ready(3001 * kMs));
  EXPECT_FALSE(pacing.TakeForget());
}

TEST(AnswerPacingTest, AnAnswerLostIsGivenUpAfterAWhileAndStillAwaited) {
  // After a give-up the next frame and its request go; then either the lost
  // answer comes late or it never comes and only the new request's answer
  // does. Either way one answer frees the frame after it: a lost answer
  // must not hold every later frame for the give-up time.
  for (const bool late : {true, false}) {
    SCOPED_TRACE(late ? "late" : "lost");
    AnswerPacing pacing;
    pacing.Start(true);
    pacing.Probed(0);
    pacing.Answered(1);
    ASSERT_TRUE(pacing.Ready(0));
    pacing.Asked(0);
    EXPECT_FALSE(pacing.Ready(AnswerPacing::kGiveUpNs - 1));
    EXPECT_TRUE(pacing.Ready(AnswerPacing::kGiveUpNs));
    const int64_t t = AnswerPacing::kGiveUpNs;
    pacing.Asked(t);
    EXPECT_EQ(pacing.outstanding(), 2u);  // the lost one still counts as awaited
    EXPECT_FALSE(pacing.Ready(t + kMs));
    EXPECT_EQ(pacing.WaitNs(t + kMs), AnswerPacing::kGiveUpNs - kMs);
    pacing.Answered(1);
    EXPECT_TRUE(pacing.Ready(t + 2 * kMs));
    EXPECT_EQ(pacing.WaitNs(t + 2 * kMs), -1);
    if (late) pacing.Answered(1);  // the second request's answer after all
    EXPECT_EQ(pacing.outstanding(), late ? 0u : 1u);
    // The next frame is waited on again, for its own answer only.
    pacing.Asked(t + 3 * kMs);
    EXPECT_FALSE(pacing.Ready(t + 4 * kMs));
    pacing.Answered(1);
    EXPECT_TRUE(pacing.Ready(t + 5 * kMs));
  }
}

TEST(AnswerPacingTest, ASilentTerminalKeepsFramesAsTheyComeUntilARedrawAsksAgain) {
  AnswerPacing pacing;
  pacing.Start(true);
  pacing.Probed(0);
  EXPECT_FALSE(pacing.Ready(AnswerPacing::kProbeNs - 1));
  EXPECT_TRUE(pacing.Ready(AnswerPacing::kProbeNs));
  EXPECT_TRUE(pacing.TakeForget());  // its answer is no longer awaited
  EXPECT_FALSE(pacing.asking());
  EXPECT_FALSE(pacing.AsksAfterFrames());
  EXPECT_TRUE(pacing.Ready(AnswerPacing::kProbeNs + 1));
  EXPECT_EQ(pacing.WaitNs(0), -1);
  // Ctrl+L: the redrawn frame goes at once, its request after it.
  pacing.Reprobe();
  EXPECT_TRUE(pacing.Ready(2000 * kMs));
  ASSERT_TRUE(pacing.AsksAfterFrames());
  pacing.Asked(2000 * kMs);
  EXPECT_FALSE(pacing.Ready(2500 * kMs));
  EXPECT_TRUE(pacing.Ready(3000 * kMs));  // silent again after its second
  EXPECT_TRUE(pacing.TakeForget());
}

TEST(AnswerPacingTest, ASilentTerminalGetsAtMostOneFrameASecond) {
  // Nothing says how fast its line is: one frame a second cannot pile up
  // on any line that carries the frame within the second. A redraw request
  // keeps to the same pace.
  constexpr int64_t kSecond = AnswerPacing::kSilentFrameNs;
  AnswerPacing pacing;
  pacing.Start(true);
  pacing.Probed(0);
  const int64_t t = AnswerPacing::kProbeNs;
  ASSERT_TRUE(pacing.Ready(t));  // the first frame at once
  pacing.FrameSent(t);
  EXPECT_FALSE(pacing.Ready(t + kSecond - 1));
  EXPECT_EQ(pacing.WaitNs(t + 300 * kMs), kSecond - 300 * kMs);
  EXPECT_TRUE(pacing.Ready(t + kSecond));
  EXPECT_EQ(pacing.WaitNs(t + kSecond), -1);
  pacing.FrameSent(t + kSecond + 50 * kMs);
  pacing.Reprobe();
  EXPECT_FALSE(pacing.Ready(t + kSecond + 100 * kMs));
  EXPECT_EQ(pacing.WaitNs(t + kSecond + 100 * kMs), kSecond - 50 * kMs);
  EXPECT_TRUE(pacing.Ready(t + 2 * kSecond + 50 * kMs));
  ASSERT_TRUE(pacing.AsksAfterFrames());
}

TEST(AnswerPacingTest, AnswersStillOwedAreDueUntilASecondAfterTheLastRequest) {
  // What the hand-over to the shell waits for: the last request's answer as
  // long as the probe would take it, a request given up included; nothing
  // once every answer came or the terminal fell silent.
  AnswerPacing pacing;
  pacing.Start(true);
  EXPECT_EQ(pacing.LastAnswerDueNs(), -1);
  pacing.Probed(0);
  EXPECT_EQ(pacing.LastAnswerDueNs(), AnswerPacing::kProbeNs);
  pacing.Answered(1);
  EXPECT_EQ(pacing.LastAnswerDueNs(), -1);
  pacing.Asked(10 * kMs);
  ASSERT_TRUE(pacing.Ready(AnswerPacing::kGiveUpNs + 10 * kMs));  // given up
  pacing.Asked(AnswerPacing::kGiveUpNs + 20 * kMs);
  EXPECT_EQ(pacing.LastAnswerDueNs(), AnswerPacing::kGiveUpNs + 20 * kMs + AnswerPacing::kProbeNs);
  pacing.Answered(1);
  EXPECT_EQ(pacing.LastAnswerDueNs(), AnswerPacing::kGiveUpNs + 20 * kMs + AnswerPacing::kProbeNs);
  pacing.Answered(1);
  EXPECT_EQ(pacing.LastAnswerDueNs(), -1);

  AnswerPacing silent;
  silent.Start(true);
  silent.Probed(0);
  ASSERT_TRUE(silent.Ready(AnswerPacing::kProbeNs));
  EXPECT_EQ(silent.LastAnswerDueNs(), -1);
}

TEST(AnswerPacingTest, ALineOfKnownSpeedIsNeverAsked) {
  AnswerPacing pacing;
  pacing.Start(false);
  EXPECT_FALSE(pacing.ProbeDue());
  EXPECT_FALSE(pacing.asking());
  EXPECT_TRUE(pacing.Ready(0));
  EXPECT_FALSE(pacing.AsksAfterFrames());
}

}  // namespace
}  // namespace terminal
