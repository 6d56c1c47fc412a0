// The names a check carries of its station and operator, as a report can
// hold them.
#include "aiocheck/recording.h"

#include <gtest/gtest.h>

#include <string>

namespace aiocheck {
namespace {

std::string Repeated(const std::string& character, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += character;
  return text;
}

TEST(Recording, HostAndUserNamesLongerThanAReportTakesAreRefused) {
  const std::string two_hundred = Repeated("\xc3\xa9", 200);
  EXPECT_EQ(NamesRefusal(Repeated("h", 199), two_hundred), "");
  EXPECT_EQ(NamesRefusal(Repeated("h", 200), "tech"), "");
  EXPECT_EQ(NamesRefusal(Repeated("h", 201), "tech"),
            "the host name: 201 characters, more than 200 (a report takes at most 200)");
  EXPECT_EQ(NamesRefusal("bench7", two_hundred + "\xc3\xa9"),
            "the user name: 201 characters, more than 200 (a report takes at most 200)");
}

}  // namespace
}  // namespace aiocheck
