#include "platform/message.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace platform {
namespace {

// The program's name first, then the text as one line: whatever came from
// outside, no control byte reaches the terminal.
TEST(Message, OneLineAfterTheProgramsName) {
  std::ostringstream err;
  WriteMessage(err, "aiocheck-sim", "bench.toml:3: card[1].serial: \"VX\x1b]2;x\x07\"");
  WriteMessage(err, "aiotest", "a\nb\r\x7f");
  EXPECT_EQ(err.str(),
            "aiocheck-sim: bench.toml:3: card[1].serial: \"VX\\x1B]2;x\\x07\"\n"
            "aiotest: a\\x0Ab\\x0D\\x7F\n");
}

TEST(Message, NamesAndValuesFromOutsideAreCut) {
  const std::string name(1000, 'n');
  EXPECT_EQ(ShownName(name), std::string(kMaxShownName, 'n') + "...");
  EXPECT_EQ(ShownValue(name), std::string(kMaxShownValue, 'n') + "...");
  EXPECT_EQ(ShownName("ports\x1b[2J.log"), "ports\\x1B[2J.log");
}

TEST(Message, ComposedWithStreamingIsWrittenAsItEnds) {
  std::ostringstream err;
  Message(err, "aiorecords") << "no check " << 42 << " in "
                             << "store\x1b[2J.db";
  EXPECT_EQ(err.str(), "aiorecords: no check 42 in store\\x1B[2J.db\n");
}

}  // namespace
}  // namespace platform
