#include "terminal/line_pacing.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

TEST(LinePacingTest, ByteTimeOfTheLineSpeed) {
  struct Case {
    speed_t speed;
    bool pseudo_terminal;
    int64_t ns_per_byte;
  };
  const Case cases[] = {
      {B9600, false, 1'041'666},
      {B115200, false, 86'805},
      {B38400, false, 260'416},
      {B300, false, 33'333'333},
      {B9600, true, 1'041'666},
      {B115200, true, 86'805},
      {B38400, true, 0},  // a pseudo-terminal's default: no line behind it
      {B0, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NsPerByte(c.speed, c.pseudo_terminal), c.ns_per_byte)
        << "speed code " << c.speed << (c.pseudo_terminal ? " on a pseudo-terminal" : "");
  }
}

TEST(LinePacingTest, AFrameWaitsUntilTheBytesBeforeItHaveLeft) {
  constexpr int64_t kByte = 1'000'000;  // ns, about 9600 baud
  LinePacing line;
  line.Open(-1, kByte);
  ASSERT_TRUE(line.paced());
  EXPECT_TRUE(line.Ready(0));
  line.Sent(40, 0);
  struct Step {
    int64_t now_ns;
    bool ready;
    int64_t wait_ns;
  };
  const Step steps[] = {
      {1, false, 40 * kByte - 1},
      {39 * kByte, false, kByte},
      {40 * kByte, true, 0},
      {90 * kByte, true, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(line.Ready(s.now_ns), s.ready) << s.now_ns;
    EXPECT_EQ(line.WaitNs(s.now_ns), s.wait_ns) << s.now_ns;
  }
  // Bytes written while others are still on the line queue behind them.
  line.Sent(10, 100 * kByte);
  line.Sent(10, 105 * kByte);
  EXPECT_FALSE(line.Ready(119 * kByte));
  EXPECT_TRUE(line.Ready(120 * kByte));
}

TEST(LinePacingTest, AnUnpacedLineIsAlwaysReady) {
  LinePacing line;
  line.Open(-1, 0);
  line.Sent(100000, 0);
  EXPECT_FALSE(line.paced());
  EXPECT_TRUE(line.Ready(1));
  EXPECT_EQ(line.WaitNs(1), 0);
}

}  // namespace
}  // namespace terminal
