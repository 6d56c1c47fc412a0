#include "platform/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(ShownText, OneLineOfBoundedLength) {
  struct Case {
    std::string name;
    std::string text;
    size_t limit;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "card.bin", 48, "card.bin"},
      {"control bytes escaped", std::string("a\nb\0c\x7f", 6), 48, "a\\x0ab\\x00c\\x7f"},
      {"exactly at the limit", "abcd", 4, "abcd"},
      {"cut after the limit", "abcdef", 4, "abcd..."},
      {"never inside a character", "ab\u00b5\u00b5", 3, "ab..."},
      {"a character that fits", "ab\u00b5\u00b5", 4, "ab\u00b5..."},
      {"a megabyte", std::string(1 << 20, 'x'), 48, std::string(48, 'x') + "..."},
      {"a C1 control (CSI)", "a\u009b2Jb", 48, "a\\xc2\\x9b2Jb"},
      {"the first character past the C1 controls", "\u00a0\u00e9", 48, "\u00a0\u00e9"},
      {"a byte of no character", "a\x9b[2J", 48, "a\\x9b[2J"},
      {"a stray lead byte", "\xc3(", 48, "\\xc3("},
      {"an overlong slash", "\xc0\xaf", 48, "\\xc0\\xaf"},
      {"a sequence cut at the end", "ab\xe2\x82", 48, "ab\\xe2\\x82"},
      {"a UTF-16 surrogate", "\xed\xa0\x80", 48, "\\xed\\xa0\\x80"},
      {"three- and four-byte characters", "\u20ac\U0001F600", 48, "\u20ac\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text, c.limit), c.shown) << c.name;
}

}  // namespace
}  // namespace platform
