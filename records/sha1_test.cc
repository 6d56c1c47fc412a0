// SHA-1 against the examples of FIPS 180 and a text in parts.
#include "records/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace records {
namespace {

std::string Hex(const Sha1Digest& digest) {
  std::string text;
  for (const uint8_t byte : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", byte);
    text += two;
  }
  return text;
}

TEST(Sha1Test, TheStandardsExamples) {
  struct Case {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // 56 bytes: the length goes into a block of its own.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Sha1({c.text})), c.digest) << c.text.size();
  EXPECT_EQ(Hex(Sha1({"ab", "", "c"})), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
}  // namespace records
