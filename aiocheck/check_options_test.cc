// The command line: what each option sets, and what is refused.
#include "aiocheck/check_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aiocheck {
namespace {

ParseResult Parse(std::vector<std::string> args, bool simulated, CheckOptions& options) {
  args.insert(args.begin(), "aiocheck");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseCommandLine(static_cast<int>(args.size()), argv.data(), simulated, options);
}

TEST(CheckOptions, EveryOptionSetsItsField) {
  CheckOptions o;
  const ParseResult r =
      Parse({"--address", "0x330", "-r", "bipolar", "--dac-input=3", "--no-digital-loopback",
             "--expect", "e.toml", "--json", "r.json", "--plot", "p.svg", "--bench", "b.toml",
             "--port-log", "l.txt", "--vcd", "t.vcd"},
            true, o);
  ASSERT_EQ(r.outcome, ParseOutcome::kRun) << r.message;
  EXPECT_EQ(o.address, 0x330);
  EXPECT_FALSE(o.unipolar);
  EXPECT_EQ(o.dac_input, 3);
  EXPECT_FALSE(o.digital_loopback);
  EXPECT_EQ(o.expect_path, "e.toml");
  EXPECT_EQ(o.json_path, "r.json");
  EXPECT_EQ(o.plot_path, "p.svg");
  EXPECT_EQ(o.bench_path, "b.toml");
  EXPECT_EQ(o.port_log_path, "l.txt");
  EXPECT_EQ(o.vcd_path, "t.vcd");
}

TEST(CheckOptions, EveryCardAddressOfBothProgramsIsTaken) {
  for (const uint16_t address : {0x200, 0x208, 0x238, 0x300, 0x310, 0x320, 0x360, 0x3F8}) {
    CheckOptions o;
    EXPECT_EQ(Parse({"-a", std::to_string(address)}, false, o).outcome, ParseOutcome::kRun)
        << address;
    EXPECT_EQ(o.address, address);
  }
}

struct Refusal {
  std::vector<std::string> args;
  bool simulated;
  const char* message;
};

class CheckOptionRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CheckOptionRefusals, GiveOneLineAndLeaveTheOptionsAlone) {
  CheckOptions o;
  const ParseResult r = Parse(GetParam().args, GetParam().simulated, o);
  EXPECT_EQ(r.outcome, ParseOutcome::kUsageError);
  EXPECT_NE(r.message.find(GetParam().message), std::string::npos) << r.message;
  EXPECT_EQ(r.message.find('\n'), std::string::npos);
  EXPECT_EQ(o.address, 0x200);
  EXPECT_TRUE(o.unipolar);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOptionRefusals,
    ::testing::Values(Refusal{{"--address", "0x318"}, false, "not a card address"},
                      Refusal{{"--address", "0x10200"}, false, "not a card address"},
                      Refusal{{"--address", "2OO"}, false, "not a card address"},
                      Refusal{
                          {"-r", "bipolar", "--range", "both"}, false, "not unipolar or bipolar"},
                      Refusal{{"--dac-input", "17"}, false, "not an input 1 to 16"},
                      Refusal{{"--dac-input", "-1"}, false, "not an input 1 to 16"},
                      Refusal{{"--bench", "b.toml"}, false, "unknown option"},
                      Refusal{{"--json"}, false, "needs a value"},
                      Refusal{{"-r", "bipolar", "extra"}, false, "unexpected argument"}));

TEST(CheckOptions, HelpAndVersionWinOverTheRest) {
  CheckOptions o;
  EXPECT_EQ(Parse({"--help", "--address", "0x318"}, false, o).outcome, ParseOutcome::kHelp);
  EXPECT_EQ(Parse({"-V"}, true, o).outcome, ParseOutcome::kVersion);
  EXPECT_NE(Usage("aiocheck-sim", true).find("--bench"), std::string::npos);
  EXPECT_EQ(Usage("aiocheck", false).find("--bench"), std::string::npos);
}

}  // namespace
}  // namespace aiocheck
