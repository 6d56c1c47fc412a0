#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace terminal {
namespace {

TEST(SizeNoticeTest, TooSmallBelowEightyByTwentyFour) {
  struct Case {
    TerminalSize size;
    bool too_small;
  };
  const Case cases[] = {
      {{24, 80}, false}, {{25, 80}, false}, {{60, 200}, false}, {{23, 80}, true},
      {{25, 79}, true},  {{10, 40}, true},  {{0, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TooSmall(c.size), c.too_small) << c.size.cols << " x " << c.size.rows;
  }
}

TEST(SizeNoticeTest, NamesTheSizeAndTheFix) {
  const SizeNotice notice = NoticeFor({10, 40});
  EXPECT_STREQ(notice.line(0), "Terminal too small: 40 x 10");
  EXPECT_STREQ(notice.line(1), "Needs at least 80 x 24.");
  EXPECT_STREQ(notice.line(2), "Keys typed now are dropped.");
  EXPECT_STREQ(notice.line(3), "On a serial line: stty rows 25 cols 80");
}

std::vector<uint8_t> Drain(platform::KeyQueue& keys) {
  std::vector<uint8_t> out;
  while (!keys.empty()) out.push_back(keys.Pop());
  return out;
}

TEST(SizeNoticeTest, KeysBehindTheNoticeAreDroppedWholeAndCtrlLRedraws) {
  constexpr uint8_t F1 = platform::scan::kF1;
  constexpr uint8_t L = platform::kRedrawKey;
  struct Case {
    const char* what;
    std::vector<uint8_t> typed;
    bool blind;
    bool scan_code_first;
    std::vector<uint8_t> kept;
    bool redraw;
  };
  const Case cases[] = {
      {"keys pass while the screen shows", {'1', 0, F1, 13}, false, false, {'1', 0, F1, 13}, false},
      {"keys behind the notice are dropped", {'1', '2', 13}, true, false, {}, false},
      {"an extended pair behind the notice goes whole", {0, F1, 'x'}, true, false, {}, false},
      {"a scan code that reads as a digit goes with its 0", {0, '2'}, true, false, {}, false},
      {"Ctrl+L redraws and is no key", {'a', L, 'b'}, false, false, {'a', 'b'}, true},
      {"Ctrl+L redraws behind the notice too", {L, '1'}, true, false, {}, true},
      {"a scan code 12 is no Ctrl+L", {0, L}, false, false, {0, L}, false},
      {"the scan code of a 0 already taken stays", {F1, '1'}, false, true, {F1, '1'}, false},
      {"it stays behind the notice too", {F1, '1'}, true, true, {F1}, false},
      {"a taken 0's scan code that reads as 0 is no new prefix",
       {0, F1},
       false,
       true,
       {0, F1},
       false},
      {"nothing waiting", {}, true, false, {}, false},
  };
  for (const Case& c : cases) {
    platform::KeyQueue keys;
    for (uint8_t k : c.typed) keys.Push(k);
    EXPECT_EQ(SiftKeys(keys, c.blind, c.scan_code_first), c.redraw) << c.what;
    EXPECT_EQ(Drain(keys), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace terminal
