// The command line: what each option sets, and what is refused.
#include "aiocheck/check_options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "sim/entry/bench_options.h"

namespace aiocheck {
namespace {

struct Parsed {
  std::optional<int> status;
  std::string out, err;
};

// simulated: as aiocheck-sim, with the bench rows filling bench.
Parsed Parse(std::vector<std::string> args, bool simulated, CheckOptions& options,
             sim::SimOptions& bench) {
  args.insert(args.begin(), "aiocheck");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::ostringstream out, err;
  const auto rows = sim::BenchOptionRows(bench);
  const auto status = ParseCommandLine(
      static_cast<int>(args.size()), argv.data(),
      simulated ? std::span(rows) : std::span<const platform::ValueOption>(), options, out, err);
  return {status, out.str(), err.str()};
}

Parsed Parse(std::vector<std::string> args, bool simulated, CheckOptions& options) {
  sim::SimOptions bench;
  return Parse(std::move(args), simulated, options, bench);
}

TEST(CheckOptions, EveryOptionSetsItsField) {
  CheckOptions o;
  sim::SimOptions bench;
  const Parsed r =
      Parse({"--address", "0x330", "-r", "bipolar", "--dac-input=3", "--no-digital-loopback",
             "--expect", "e.toml", "--json", "r.json", "--plot", "p.svg", "--bench", "b.toml",
             "--port-log", "l.txt", "--vcd", "t.vcd"},
            true, o, bench);
  ASSERT_FALSE(r.status) << r.err;
  EXPECT_EQ(o.address, 0x330);
  EXPECT_FALSE(o.unipolar);
  EXPECT_EQ(o.dac_input, 3);
  EXPECT_FALSE(o.digital_loopback);
  EXPECT_EQ(o.expect_path, "e.toml");
  EXPECT_EQ(o.json_path, "r.json");
  EXPECT_EQ(o.plot_path, "p.svg");
  EXPECT_EQ(bench.bench, "b.toml");
  EXPECT_EQ(bench.port_log, "l.txt");
  EXPECT_EQ(bench.vcd, "t.vcd");
}

// Only an address may be hexadecimal, and a leading 0 is never octal.
TEST(CheckOptions, NumbersAreDecimalAndAnAddressMayBeHexadecimal) {
  struct Case {
    std::vector<std::string> args;
    uint16_t address;
    int dac_input;
  };
  const Case cases[] = {
      {{"--dac-input", "016"}, 0x200, 16}, {{"--dac-input", "08"}, 0x200, 8},
      {{"--address", "768"}, 0x300, 16},   {{"--address", "0X330"}, 0x330, 16},
      {{"--address", "0816"}, 0x330, 16},
  };
  for (const Case& c : cases) {
    CheckOptions o;
    const Parsed r = Parse(c.args, false, o);
    EXPECT_FALSE(r.status) << c.args[1] << ": " << r.err;
    EXPECT_EQ(o.address, c.address) << c.args[1];
    EXPECT_EQ(o.dac_input, c.dac_input) << c.args[1];
  }
}

TEST(CheckOptions, EveryCardAddressOfBothProgramsIsTaken) {
  for (const uint16_t address : {0x200, 0x208, 0x238, 0x300, 0x310, 0x320, 0x360, 0x3F8}) {
    CheckOptions o;
    EXPECT_FALSE(Parse({"-a", std::to_string(address)}, false, o).status) << address;
    EXPECT_EQ(o.address, address);
  }
}

struct Refusal {
  std::vector<std::string> args;
  bool simulated;
  const char* message;
};

class CheckOptionRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CheckOptionRefusals, GiveTheReasonAndTheUsageAndLeaveTheOptionsAlone) {
  CheckOptions o;
  const Parsed r = Parse(GetParam().args, GetParam().simulated, o);
  EXPECT_EQ(r.status, 2);
  const std::string first_line = r.err.substr(0, r.err.find('\n'));
  EXPECT_NE(first_line.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Usage: aiocheck"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(o.address, 0x200);
  EXPECT_TRUE(o.unipolar);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOptionRefusals,
    ::testing::Values(
        Refusal{{"--address", "0x318"}, false, "not a card address"},
        Refusal{{"--address", "0x10200"}, false, "not a card address"},
        Refusal{{"--address", "2OO"}, false, "not a card address"},
        Refusal{{"-r", "bipolar", "--range", "both"}, false, "not unipolar or bipolar"},
        Refusal{{"--dac-input", "17"}, false, "not an input 1 to 16"},
        Refusal{{"--dac-input", "-1"}, false, "not an input 1 to 16"},
        Refusal{{"--dac-input", "0x10"}, false, "--dac-input 0x10: not an input"},
        Refusal{{"--address", "0x-200"}, false, "not a card address"},
        Refusal{
            {"--address", "\x1b]2;x\x07"}, false, "--address \\x1B]2;x\\x07: not a card address"},
        Refusal{{"--bench", "b.toml"}, false, "invalid option"},
        Refusal{{"--json"}, false, "needs a value"},
        Refusal{{"-r", "bipolar", "extra"}, false, "unexpected argument"}));

// n copies of one character (ASCII, or UTF-8 of two, three or four bytes).
std::string Repeated(const std::string& character, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += character;
  return text;
}

// A text that goes into the report is refused when a store would refuse it
// in an import, counted in characters, not bytes, before anything is done.
TEST(CheckOptions, TextsForTheReportAreTakenUpTo200Characters) {
  const struct {
    std::string character;
    int count;
    bool taken;
  } lengths[] = {
      {"x", 199, true},
      {"x", 200, true},
      {"x", 201, false},
      {"\xc3\xa9", 200, true},
      {"\xc3\xa9", 201, false},
      {"\xe6\x97\xa5", 200, true},
      {"\xe6\x97\xa5", 201, false},
      {"\xf0\x9f\x94\xa7", 200, true},
      {"\xf0\x9f\x94\xa7", 201, false},
  };
  for (const char* option : {"--order", "--customer", "--note", "--expect"}) {
    for (const auto& length : lengths) {
      SCOPED_TRACE(std::string(option) + " " + std::to_string(length.count) + " x " +
                   std::to_string(length.character.size()) + " bytes");
      const std::string text = Repeated(length.character, length.count);
      for (const bool simulated : {false, true}) {
        CheckOptions o;
        const Parsed r = Parse({option, text, "--no-record"}, simulated, o);
        if (length.taken) {
          EXPECT_EQ(r.status, std::nullopt) << r.err;
          const std::string name(option);
          const std::string taken = name == "--expect"     ? o.expect_path
                                    : name == "--order"    ? o.order.value_or("")
                                    : name == "--customer" ? o.customer.value_or("")
                                                           : o.note.value_or("");
          EXPECT_EQ(taken, text);
        } else {
          EXPECT_EQ(r.status, 2);
          EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                    std::string(simulated ? "aiocheck-sim: " : "aiocheck: ") + option +
                        ": 201 characters, more than 200");
          EXPECT_EQ(o.expect_path, "");
          EXPECT_FALSE(o.order || o.customer || o.note);
        }
      }
    }
  }
}

TEST(CheckOptions, HelpWinsOverAValueItWouldRefuse) {
  CheckOptions o;
  for (const bool simulated : {false, true}) {
    const Parsed r = Parse({"--address", "0x318", "--help"}, simulated, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Only the simulated program knows the bench's options.
    EXPECT_EQ(r.out.find("--bench FILE") != std::string::npos, simulated) << r.out;
    EXPECT_NE(r.out.find("--no-digital-loopback"), std::string::npos) << r.out;
  }
  EXPECT_EQ(o.address, 0x200);
}

// Takes nothing, as standard output on a full disk.
class FullDisk : public std::streambuf {
 protected:
  int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

// Status 1 means a check failed; the help or version that never arrived is
// not one.
TEST(CheckOptions, HelpOrVersionThatCannotBeWrittenEndsAsAUsageError) {
  for (const char* arg : {"--help", "-h", "--version", "-V"}) {
    for (const bool simulated : {false, true}) {
      SCOPED_TRACE(std::string(arg) + (simulated ? " simulated" : ""));
      std::vector<std::string> args = {simulated ? "aiocheck-sim" : "aiocheck", arg};
      std::vector<char*> argv;
      argv.reserve(args.size() + 1);
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      FullDisk full;
      std::ostream out(&full);
      std::ostringstream err;
      CheckOptions o;
      sim::SimOptions bench;
      const auto rows = sim::BenchOptionRows(bench);
      const auto status = ParseCommandLine(
          2, argv.data(), simulated ? std::span(rows) : std::span<const platform::ValueOption>(), o,
          out, err);
      EXPECT_EQ(status, 2);
      EXPECT_EQ(err.str(), args[0] + ": write error on standard output\n");
    }
  }
}

}  // namespace
}  // namespace aiocheck
