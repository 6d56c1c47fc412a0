// The --expect file: what it sets, and one line naming the place of what it
// refuses.
#include "aiocheck/expect_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/deadline.h"
#include "testing/temp_dir.h"

namespace aiocheck {
namespace {

std::string Write(const test_support::TestTempDir& dir, const std::string& text) {
  return dir.Write("expect.toml", text).string();
}

TEST(ExpectFile, SetsEveryKeyAndKeepsTheDefaultsOfTheRest) {
  test_support::TestTempDir dir;
  const Expectations e = LoadExpectFile(Write(dir,
                                              "inputs = [0, 1, 2, 3, 4, 5, 0.5, 1.5, 2.5, 3.5, "
                                              "4.5, -2.5, -1, 1.25, 2.25, 0]\n"
                                              "tolerance = 0.02\n"
                                              "conversions_per_code = 4\n"
                                              "[limits]\ninl_codes = 3\nbus_cycle_us = 0.5\n"
                                              "noise_codes = 0.8\ndecision = \"guarded\"\n"));
  ASSERT_TRUE(e.inputs);
  EXPECT_EQ((*e.inputs)[0], 0.0);
  EXPECT_EQ((*e.inputs)[11], -2.5);
  EXPECT_EQ((*e.inputs)[13], 1.25);
  EXPECT_EQ(e.tolerance, 0.02);
  EXPECT_EQ(e.conversions_per_code, 4);
  EXPECT_EQ(e.limits.inl_codes, 3);
  EXPECT_EQ(e.limits.bus_cycle_us, 0.5);
  EXPECT_EQ(e.limits.noise_codes, 0.8);
  EXPECT_EQ(e.limits.decision, DecisionRule::kGuarded);
  EXPECT_EQ(e.limits.offset_codes, Limits{}.offset_codes);
  EXPECT_EQ(e.limits.dnl_codes, Limits{}.dnl_codes);
}

TEST(ExpectFile, AnEmptyFileJudgesNoInput) {
  test_support::TestTempDir dir;
  const Expectations e = LoadExpectFile(Write(dir, "# nothing\n"));
  EXPECT_FALSE(e.inputs);
  EXPECT_EQ(e.tolerance, 0.010);
  EXPECT_EQ(e.limits.decision, DecisionRule::kSimple);
}

struct Refused {
  const char* text;
  const char* message;
};

class ExpectFileRefusals : public ::testing::TestWithParam<Refused> {};

TEST_P(ExpectFileRefusals, NameTheLineAndTheKey) {
  test_support::TestTempDir dir;
  const std::string path = Write(dir, GetParam().text);
  try {
    LoadExpectFile(path);
    FAIL() << "taken: " << GetParam().text;
  } catch (const ExpectFileError& error) {
    const std::string what = error.what();
    EXPECT_EQ(what.rfind(path + ":", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExpectFileRefusals,
    ::testing::Values(Refused{"inputs = [1.0, 2.0]\n", ":1: inputs: not a list of sixteen"},
                      Refused{"\n\ninputs = [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\"x\"]\n",
                              ":3: inputs[16]: not a number"},
                      Refused{"inputs = [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9]\n",
                              "inputs[16]: 9 is outside -2.5 to 5"},
                      Refused{"tolerance = -0.1\n", ":1: tolerance:"},
                      Refused{"conversions_per_code = 0\n", "conversions_per_code:"},
                      Refused{"conversions_per_code = 65\n", "65 is outside 1 to 64"},
                      Refused{"conversions_per_code = 2.5\n", "not a whole number"},
                      Refused{"[limits]\ngain = 1\n", ":2: limits.gain: unknown key"},
                      Refused{"limits = 3\n", "limits: not a table"},
                      Refused{"[limits]\ndecision = \"strict\"\n",
                              ":2: limits.decision: not \"simple\" or \"guarded\""},
                      Refused{"[limits]\ndecision = 1\n", "limits.decision: not \"simple\""},
                      Refused{"colour = \"red\"\n", "colour: unknown key"},
                      Refused{"inputs = [\n", "not TOML"}));

// The file is whatever the operator named: what is no regular file is not
// read (a FIFO not waited on), nothing over a mebibyte, nothing nested deep
// enough to exhaust the parser's stack, each with the one line of the
// bench file's rules.
TEST(ExpectFile, HostileFilesAreRefusedBeforeParsing) {
  test_support::TestTempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.toml").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder.toml");
  dir.Write("larger.toml", "# " + std::string(1024 * 1024, 'x') + "\n");
  std::string deep = "[a";
  for (int i = 0; i < 50'000; ++i) deep += ".a";
  dir.Write("deep.toml", "tolerance = 0.02\n" + deep + "]\n");
  const std::string prefix = dir.path().string() + "/";
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {prefix + "fifo.toml", ": is a FIFO, not an expectations file"},
      {"/dev/zero", ": is a character device, not an expectations file"},
      {prefix + "folder.toml", ": cannot be read: Is a directory"},
      {prefix + "larger.toml", ": is 1048579 bytes long; an expectations file is at most 1048576"},
      {prefix + "deep.toml",
       ":2: nests more than 32 levels deep (table header, dotted key, arrays and inline tables)"},
  };
  const test_support::Deadline deadline(10);  // a read that waited on the FIFO would hang here
  for (const Case& c : cases) {
    try {
      LoadExpectFile(c.path);
      ADD_FAILURE() << "taken: " << c.path;
    } catch (const ExpectFileError& error) {
      EXPECT_EQ(error.what(), c.path + c.message);
    }
  }
}

// Keys and values from the file are shown escaped and cut, so a message
// sends the terminal no control sequence and stays one line.
TEST(ExpectFile, KeysFromTheFileAreShownEscaped) {
  test_support::TestTempDir dir;
  const std::string path = Write(dir, "\"\\u001b]2;pwned\\u0007\" = 1\n");
  try {
    LoadExpectFile(path);
    FAIL() << "taken";
  } catch (const ExpectFileError& error) {
    EXPECT_EQ(error.what(), path + ":1: \\x1B]2;pwned\\x07: unknown key");
  }
}

TEST(ExpectFile, AMissingFileSaysSo) {
  EXPECT_THROW(LoadExpectFile("/nonexistent/expect.toml"), ExpectFileError);
}

// The file names its test plug, and the report names the file by its
// digest: another byte, another digest.
TEST(ExpectFile, NamesItsPlugAndItsDigest) {
  test_support::TestTempDir dir;
  const std::string path =
      dir.Write("plug.toml", "plug = \"VX-PLUG-16\"\ntolerance = 0.02\n").string();
  const Expectations e = LoadExpectFile(path);
  EXPECT_EQ(e.plug, "VX-PLUG-16");
  EXPECT_EQ(e.file, path);
  EXPECT_EQ(e.file_sha256.size(), 64u);
  const Expectations other =
      LoadExpectFile(dir.Write("plug.toml", "plug = \"VX-PLUG-16\"\ntolerance = 0.03\n").string());
  EXPECT_NE(other.file_sha256, e.file_sha256);
  EXPECT_THROW(LoadExpectFile(dir.Write("plug.toml", "plug = 16\n").string()), ExpectFileError);
}

}  // namespace
}  // namespace aiocheck
