// SHA-256 against the published test vectors, and at the lengths where the
// padding takes one block or two.
#include "toml_file/file_digest.h"

#include <gtest/gtest.h>

#include <string>

namespace toml_file {
namespace {

TEST(FileDigest, MatchesTheStandardsVectors) {
  const struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",  // 56 bytes: two blocks
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.in), c.digest) << c.in.size();
}

}  // namespace
}  // namespace toml_file
