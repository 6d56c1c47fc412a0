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
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text, c.limit), c.shown) << c.name;
}

}  // namespace
}  // namespace platform
