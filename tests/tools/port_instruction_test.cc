#include "tests/tools/port_instruction.h"

#include <gtest/gtest.h>

#include <vector>

namespace tracer {
namespace {

struct Case {
  const char* name;
  std::vector<uint8_t> code;
  bool is_in;
  int width;
  bool port_in_dx;
  uint8_t port_imm;
  size_t length;
};

TEST(DecodePortInstruction, EveryFormOfInAndOut) {
  const Case cases[] = {
      {"inb dx", {0xEC, 0x90}, true, 1, true, 0, 1},
      {"inw dx", {0x66, 0xED, 0x90}, true, 2, true, 0, 2},
      {"inl dx", {0xED}, true, 4, true, 0, 1},
      {"outb dx", {0xEE, 0xC3}, false, 1, true, 0, 1},
      {"outw dx", {0x66, 0xEF}, false, 2, true, 0, 2},
      {"outl dx", {0xEF}, false, 4, true, 0, 1},
      {"inb imm", {0xE4, 0x61, 0xEC}, true, 1, false, 0x61, 2},
      {"inw imm", {0x66, 0xE5, 0x80}, true, 2, false, 0x80, 3},
      {"outb imm", {0xE6, 0x80}, false, 1, false, 0x80, 2},
      {"outl imm", {0xE7, 0xFF}, false, 4, false, 0xFF, 2},
      {"outb imm, prefix ignored", {0x66, 0xE6, 0x80}, false, 1, false, 0x80, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodePortInstruction(c.code.data(), c.code.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->is_in, c.is_in);
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->port_in_dx, c.port_in_dx);
    if (!c.port_in_dx) {
      EXPECT_EQ(decoded->port_imm, c.port_imm);
    }
    EXPECT_EQ(decoded->length, c.length);
  }
}

TEST(DecodePortInstruction, RefusesWhatIsNoPortInstruction) {
  const std::vector<uint8_t> cases[] = {
      {},
      {0x66},              // a prefix alone
      {0xE4},              // the immediate missing
      {0x66, 0x66, 0xEC},  // two prefixes: never emitted, not emulated
      {0xE8, 0, 0, 0, 0},  // call
      {0x0F, 0x0B},        // ud2
      {0x6C},              // insb: a string instruction, not emulated
      {0xF3, 0xEE},        // rep before outb
  };
  for (const auto& code : cases) {
    EXPECT_FALSE(DecodePortInstruction(code.data(), code.size()).has_value())
        << "first byte " << (code.empty() ? -1 : code[0]);
  }
}

}  // namespace
}  // namespace tracer
