#include "report_page/html_text.h"

#include <gtest/gtest.h>

namespace report_page {
namespace {

TEST(Escaped, NothingFromOutsideReachesThePageAsMarkupOrControl) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"VX0001", "VX0001"},
      {"<b>&\"", "&lt;b&gt;&amp;&quot;"},
      {"' onload='x", "&#39; onload=&#39;x"},
      {"a\x1b]2;pwned\x07", "a\\x1B]2;pwned\\x07"},
      {"tab\there\nline", "tab\\x09here\\x0Aline"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\\xFF as the report shows it", "\\xFF as the report shows it"},
      {"\x7f", "\\x7F"},
      {"Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80",
       "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xff\xfe", "\\xFF\\xFE"},                    // no UTF-8 at all
      {"\xc3", "\\xC3"},                             // cut short
      {"\xc3(", "\\xC3("},                           // a lead byte without its follower
      {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong '/'
      {"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},           // overlong, three bytes
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xc2\x85", "\\xC2\\x85"},                    // C1 control NEL
      {"\xc2\xa0", "\xc2\xa0"},                      // no-break space is text
      // NOLINTNEXTLINE(misc-misleading-bidirectional): the characters are the input under test
      {"VX\u202e1000", "VX\\u202E1000"},  // a reordering character
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.in;
}

// A long name is cut at the start of a character, never inside one, and
// marked with an ellipsis; what fits stays as it is.
TEST(HtmlText, ShortenedTextIsCutAtACharacter) {
  const std::string ellipsis = "\u2026";
  const struct {
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc" + ellipsis},
      {"a\xc3\xa9"
       "b",
       2, "a" + ellipsis},                     // not half of the e-acute
      {"ab\xe2\x82\xac", 3, "ab" + ellipsis},  // nor of the euro sign
      {"\xf0\x9f\x98\x80"
       "x",
       3, ellipsis},                                             // nor of a four-byte one
      {"<b>&", 3, "&lt;b&gt;" + ellipsis},                       // escaped after the cut
      {"\x80\x80\x80\x80\x80\x80", 5, "\\x80\\x80" + ellipsis},  // no character at all
  };
  for (const auto& c : cases) EXPECT_EQ(EscapedShort(c.in, c.max), c.out) << c.in;
}

}  // namespace
}  // namespace report_page
