#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "build_settings.h"

namespace platform {
namespace {

constexpr ProgramId kProgram{"demo", "do a demonstration", "V1.23  4.5.1996"};

struct Parsed {
  std::optional<int> status;
  std::string out, err;
  std::optional<std::string> file, log, quiet;
};

Parsed Parse(std::vector<std::string> args, bool with_options) {
  args.insert(args.begin(), "demo");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed parsed;
  const ValueOption options[] = {{"file", "FILE", "read FILE", &parsed.file},
                                 {"log", "PATH", "log to PATH", &parsed.log, 'l'},
                                 {"quiet", nullptr, "say less", &parsed.quiet, 'q'}};
  std::ostringstream out, err;
  parsed.status = ParseCommandLine(
      static_cast<int>(args.size()), argv.data(), kProgram,
      with_options ? std::span<const ValueOption>(options) : std::span<const ValueOption>(), out,
      err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(CommandLine, TakesHelpVersionAndValueOptionsRefusesTheRest) {
  const std::string usage = "Usage: demo [OPTION]...\ndo a demonstration.\n";
  const std::string version = std::string("demo (VELTRIX service software) ") + kPackageVersion +
                              "\ndemo V1.23  4.5.1996\n";
  struct Case {
    std::vector<std::string> args;
    bool with_options;
    std::optional<int> status;
    std::string out;  // the start of standard output
    std::string err;  // the first line of standard error
    std::optional<std::string> file, log, quiet;
  };
  const Case cases[] = {
      {{}, true, std::nullopt, "", "", {}, {}, {}},
      {{"--"}, true, std::nullopt, "", "", {}, {}, {}},
      {{"-h"}, true, 0, usage, "", {}, {}, {}},
      {{"--help"}, true, 0, usage, "", {}, {}, {}},
      {{"--help"}, false, 0, "Usage: demo [OPTION]\n", "", {}, {}, {}},
      {{"-V"}, true, 0, version, "", {}, {}, {}},
      {{"--version"}, false, 0, version, "", {}, {}, {}},
      {{"--file", "a.toml"}, true, std::nullopt, "", "", "a.toml", {}, {}},
      {{"--file=a.toml", "--log", "p.log"}, true, std::nullopt, "", "", "a.toml", "p.log", {}},
      {{"--file", "a", "--file", "b"}, true, std::nullopt, "", "", "b", {}, {}},
      {{"--file", ""}, true, std::nullopt, "", "", "", {}, {}},
      // Help wins over what follows it, whatever that is.
      {{"--file", "a", "--help", "junk"}, true, 0, usage, "", "a", {}, {}},
      {{"--file"}, true, 2, "", "demo: option '--file' needs a value", {}, {}, {}},
      {{"--file"}, false, 2, "", "demo: invalid option '--file'", {}, {}, {}},
      {{"-x"}, true, 2, "", "demo: invalid option '-x'", {}, {}, {}},
      {{"--bogus"}, true, 2, "", "demo: invalid option '--bogus'", {}, {}, {}},
      {{"--help=yes"}, true, 2, "", "demo: invalid option '--help=yes'", {}, {}, {}},
      {{"-l", "p.log"}, true, std::nullopt, "", "", {}, "p.log", {}},
      {{"-lp.log", "--quiet"}, true, std::nullopt, "", "", {}, "p.log", ""},
      {{"-ql", "p.log"}, true, std::nullopt, "", "", {}, "p.log", ""},
      {{"-q", "--", "-x"}, true, 2, "", "demo: unexpected argument '-x'", {}, {}, ""},
      {{"-qx"}, true, 2, "", "demo: invalid option '-x'", {}, {}, ""},
      {{"-l"}, true, 2, "", "demo: option '-l' needs a value", {}, {}, {}},
      {{"--quiet=yes"}, true, 2, "", "demo: invalid option '--quiet=yes'", {}, {}, {}},
      {{"-q"}, false, 2, "", "demo: invalid option '-q'", {}, {}, {}},
      {{"extra"}, true, 2, "", "demo: unexpected argument 'extra'", {}, {}, {}},
      // Options end at the first argument: a later --help is an argument too.
      {{"extra", "--help"}, true, 2, "", "demo: unexpected argument 'extra'", {}, {}, {}},
      {{"--", "--help"}, true, 2, "", "demo: unexpected argument '--help'", {}, {}, {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.args) trace += "[" + a + "] ";
    SCOPED_TRACE(trace);
    const Parsed p = Parse(c.args, c.with_options);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(p.out, "");
    }
    if (c.err.empty()) {
      EXPECT_EQ(p.err, "");
    } else {
      // One line saying why, then the usage.
      EXPECT_EQ(p.err.substr(0, p.err.find('\n')), c.err);
      EXPECT_NE(p.err.find("\nUsage: demo [OPTION]"), std::string::npos) << p.err;
    }
    EXPECT_EQ(p.file, c.file);
    EXPECT_EQ(p.log, c.log);
    EXPECT_EQ(p.quiet, c.quiet);
  }
}

// Standard output on a full disk: every byte is refused.
class FullDisk : public std::streambuf {
 protected:
  int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

// The help and the version that never arrived end with 1 and say so; a run
// that writes nothing is not affected.
TEST(CommandLine, HelpOrVersionThatCannotBeWrittenFails) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> status;
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 1, "demo: write error on standard output\n"},
      {{"-V"}, 1, "demo: write error on standard output\n"},
      {{"--file", "a.toml"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "demo");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::optional<std::string> file;
    const ValueOption options[] = {{"file", "FILE", "read FILE", &file}};
    FullDisk full;
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(
        ParseCommandLine(static_cast<int>(args.size()), argv.data(), kProgram, options, out, err),
        c.status);
    EXPECT_EQ(err.str(), c.err);
  }
}

TEST(CommandLine, HelpListsEveryOption) {
  const Parsed p = Parse({"--help"}, true);
  EXPECT_EQ(p.out,
            "Usage: demo [OPTION]...\n"
            "do a demonstration.\n"
            "\n"
            "      --file FILE  read FILE\n"
            "  -l, --log PATH   log to PATH\n"
            "  -q, --quiet      say less\n"
            "  -h, --help       show this help and exit\n"
            "  -V, --version    show the version and exit\n");
}

// A help longer than the room beside the option column goes on under
// itself, broken at blanks outside brackets where it can, so the usage fits
// an 80-column console; a word too long for the room stands alone on its line.
TEST(CommandLine, HelpWrapsWithinEightyColumns) {
  std::optional<std::string> value;
  const ValueOption options[] = {
      {"records", "TARGET",
       "record the check in TARGET: a path, sqlite:PATH or a postgresql:// URI (as "
       "VELTRIX_RECORDS)",
       &value},
      {"long", nullptr,
       "x https://example.invalid/a-word-far-longer-than-the-room-beside-the-option-column-is y",
       &value, 'L'},
      {"list", "S", "[--serial S] [--station H] [--since DATE] [--verdict pass|fail]", &value}};
  std::ostringstream out;
  WriteUsage(out, kProgram, options);
  EXPECT_EQ(out.str(),
            "Usage: demo [OPTION]...\n"
            "do a demonstration.\n"
            "\n"
            "      --records TARGET  record the check in TARGET: a path, sqlite:PATH or a\n"
            "                        postgresql:// URI (as VELTRIX_RECORDS)\n"
            "  -L, --long            x\n"
            "                        "
            "https://example.invalid/a-word-far-longer-than-the-room-beside-the-option-column-is\n"
            "                        y\n"
            "      --list S          [--serial S] [--station H] [--since DATE]\n"
            "                        [--verdict pass|fail]\n"
            "  -h, --help            show this help and exit\n"
            "  -V, --version         show the version and exit\n");
}

// Numbers on the command line are decimal, never octal: "016" is 16. Only an
// address may also be hexadecimal, and only after "0x".
TEST(CommandLineNumbers, DecimalEverywhereHexadecimalOnlyForAnAddress) {
  struct Case {
    const char* text;
    std::optional<int64_t> decimal;
    std::optional<int64_t> address;
  };
  const Case cases[] = {
      {"16", 16, 16},
      {"016", 16, 16},
      {"08", 8, 8},
      {"-1", -1, -1},
      {"+5", 5, 5},
      {"0x10", std::nullopt, 16},
      {"0X3f8", std::nullopt, 0x3F8},
      {"0x", std::nullopt, std::nullopt},
      {"0x-10", std::nullopt, std::nullopt},
      {"0x+10", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" 5", std::nullopt, std::nullopt},
      {"5 ", std::nullopt, std::nullopt},
      {"5k", std::nullopt, std::nullopt},
      {"+", std::nullopt, std::nullopt},
      {"+-5", std::nullopt, std::nullopt},
      {"--5", std::nullopt, std::nullopt},
      {"1e3", std::nullopt, std::nullopt},
      {"9223372036854775807", INT64_MAX, INT64_MAX},
      {"9223372036854775808", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.decimal) << '"' << c.text << '"';
    EXPECT_EQ(ParseAddress(c.text), c.address) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace platform
