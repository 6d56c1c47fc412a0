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
      {"control bytes escaped", std::string("a\nb\0c\x7f", 6), 48, "a\\x0Ab\\x00c\\x7F"},
      {"a backslash stays", "\\xFF", 48, "\\xFF"},
      {"exactly at the limit", "abcd", 4, "abcd"},
      {"cut after the limit", "abcdef", 4, "abcd..."},
      {"never inside a character", "ab\u00b5\u00b5", 3, "ab..."},
      {"a character that fits", "ab\u00b5\u00b5", 4, "ab\u00b5..."},
      {"a megabyte", std::string(1 << 20, 'x'), 48, std::string(48, 'x') + "..."},
      {"the first C1 control", "a\u0080b", 48, "a\\xC2\\x80b"},
      {"a C1 control (DCS)", "a\u0090b", 48, "a\\xC2\\x90b"},
      {"a C1 control (CSI)", "a\u009b2Jb", 48, "a\\xC2\\x9B2Jb"},
      {"the last C1 control", "a\u009fb", 48, "a\\xC2\\x9Fb"},
      {"the first character past the C1 controls", "\u00a0\u00e9", 48, "\u00a0\u00e9"},
      {"a byte of no character", "a\x9b[2J", 48, "a\\x9B[2J"},
      {"a stray lead byte", "\xc3(", 48, "\\xC3("},
      {"an overlong slash", "\xc0\xaf", 48, "\\xC0\\xAF"},
      {"an overlong three-byte form", "\xe0\x80\xaf", 48, "\\xE0\\x80\\xAF"},
      {"a sequence cut at the end", "ab\xe2\x82", 48, "ab\\xE2\\x82"},
      {"a UTF-16 surrogate", "\xed\xa0\x80", 48, "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", 48, "\\xF4\\x90\\x80\\x80"},
      {"three- and four-byte characters", "\u20ac\U0001F600", 48, "\u20ac\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text, c.limit), c.shown) << c.name;
}

// A character that reorders or hides the text around it is shown by its
// number, so a serial reads as the characters it holds; its neighbours
// in Unicode are text and stay.
TEST(ShownText, CharactersThatReorderOrHideTextAreShownByTheirNumber) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      // NOLINTNEXTLINE(misc-misleading-bidirectional): the characters are the input under test
      {"VX\u202e1000", "VX\\u202E1000"},  // right-to-left override: reads "VX0001"
      {"\u061c", "\\u061C"},
      {"\u200b\u200c\u200d\u200e\u200f", "\\u200B\\u200C\\u200D\\u200E\\u200F"},
      // NOLINTNEXTLINE(misc-misleading-bidirectional): the characters are the input under test
      {"\u202a\u202b\u202c\u202d\u202e", "\\u202A\\u202B\\u202C\\u202D\\u202E"},
      {"\u2060", "\\u2060"},
      // NOLINTNEXTLINE(misc-misleading-bidirectional): the characters are the input under test
      {"\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},
      {"\ufeffVX0001", "\\uFEFFVX0001"},
      {"\u061b\u061d\u200a\u2010\u2029\u202f\u2061\u2065\u206a\ufefe\uff00",
       "\u061b\u061d\u200a\u2010\u2029\u202f\u2061\u2065\u206a\ufefe\uff00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
  // The limit counts the text's bytes, not the form shown.
  // NOLINTNEXTLINE(misc-misleading-bidirectional): the characters are the input under test
  EXPECT_EQ(ShownText("ab\u202ecd", 5), "ab\\u202E...");
}

// A device's bytes read back from the form shown: only printable ASCII
// stands for itself, so a backslash or a character is never ambiguous.
TEST(ShownText, DeviceBytesShowEveryByteOutsidePrintableAscii) {
  EXPECT_EQ(ShownBytes("VX0001"), "VX0001");
  EXPECT_EQ(ShownBytes(std::string("\xff\x00\x1b\\ \x7e\x7f\xc3\xa9", 9)),
            "\\xFF\\x00\\x1B\\x5C ~\\x7F\\xC3\\xA9");
}

}  // namespace
}  // namespace platform
