#include "platform/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <vector>

#include "build_settings.h"
#include "platform/exit_status.h"
#include "platform/message.h"

namespace platform {
namespace {

// getopt_long's values for the value options: their index from here on.
constexpr int kFirstValueOption = 256;

// "-a, --address ADDR", "    --bench FILE", "    --quiet".
std::string OptionColumn(const ValueOption& option) {
  std::string column = option.short_name ? std::string("-") + option.short_name + ", " : "    ";
  column += "--" + std::string(option.name);
  if (option.value_name) column += " " + std::string(option.value_name);
  return column;
}

std::optional<int> Refuse(std::ostream& err, const ProgramId& program,
                          std::span<const ValueOption> options, const std::string& why) {
  WriteMessage(err, program.name, why);
  WriteUsage(err, program, options);
  return exit_status::kUsage;
}

// The option getopt_long returned as c.
size_t Index(std::span<const ValueOption> options, int c) {
  if (c >= kFirstValueOption) return static_cast<size_t>(c - kFirstValueOption);
  return static_cast<size_t>(std::find_if(options.begin(), options.end(),
                                          [c](const ValueOption& o) { return o.short_name == c; }) -
                             options.begin());
}

// The status after the help or the version: a script that reads them from a
// full disk or a closed pipe learns that they never arrived.
int Written(std::ostream& out, std::ostream& err, const ProgramId& program) {
  out.flush();
  if (out) return 0;
  WriteMessage(err, program.name, "write error on standard output");
  return exit_status::terminal_program::kFailed;
}

}  // namespace

namespace {

// Where a line of text is broken to fit room: the last blank within it outside
// brackets (so "[--verdict pass|fail]" stays whole), else the last blank
// within it, else the first blank after it; npos where there is none.
size_t BreakAt(std::string_view text, size_t room) {
  constexpr size_t kNone = std::string_view::npos;
  size_t outside = kNone, any = kNone;
  int depth = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    if (text[i] == ']' && depth > 0) --depth;
    if (text[i] != ' ') continue;
    if (i > room) {
      if (any == kNone) return i;
      break;
    }
    any = i;
    if (depth == 0) outside = i;
  }
  return outside != kNone ? outside : any;
}

}  // namespace

void WriteWrapped(std::ostream& to, std::string_view text, size_t column) {
  const size_t room = kUsageColumns > column ? kUsageColumns - column : 1;
  while (text.size() > room) {
    const size_t cut = BreakAt(text, room);
    if (cut == std::string_view::npos) break;
    to << text.substr(0, cut) << "\n" << std::string(column, ' ');
    text.remove_prefix(cut + 1);
  }
  to << text << "\n";
}

void WriteUsage(std::ostream& to, const ProgramId& program, std::span<const ValueOption> options) {
  to << "Usage: " << program.name << (options.empty() ? " [OPTION]\n" : " [OPTION]...\n")
     << program.summary << ".\n\n";
  size_t width = std::string_view("-V, --version").size();
  for (const ValueOption& option : options) width = std::max(width, OptionColumn(option).size());
  const size_t indent = width + 4;
  const auto line = [&to, width, indent](std::string_view left, std::string_view help) {
    to << "  " << left << std::string(width - left.size() + 2, ' ');
    WriteWrapped(to, help, indent);
  };
  for (const ValueOption& option : options) line(OptionColumn(option), option.help);
  line("-h, --help", "show this help and exit");
  line("-V, --version", "show the version and exit");
}

std::string_view PackageVersion() {
  return kPackageVersion;
}

namespace {

std::optional<int64_t> Digits(std::string_view text, int base) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int64_t> ParseDecimal(std::string_view text) {
  // from_chars takes a minus sign but no plus.
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  if (plus && (text.empty() || text[0] < '0' || text[0] > '9')) return std::nullopt;
  return Digits(text, 10);
}

std::optional<int64_t> ParseAddress(std::string_view text) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    // from_chars would take a sign after the prefix.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    return Digits(text, 16);
  }
  return ParseDecimal(text);
}

std::optional<int> ParseCommandLine(int argc, char* const argv[], const ProgramId& program,
                                    std::span<const ValueOption> options, std::ostream& out,
                                    std::ostream& err) {
  std::vector<option> table;
  std::string shorts = "+:hV";  // stop at the first argument; ':' tells a missing value
  for (size_t i = 0; i < options.size(); ++i) {
    const ValueOption& o = options[i];
    const int has_arg = o.value_name ? required_argument : no_argument;
    table.push_back({o.name, has_arg, nullptr,
                     o.short_name ? o.short_name : kFirstValueOption + static_cast<int>(i)});
    if (o.short_name)
      shorts += o.value_name ? std::string{o.short_name, ':'} : std::string{o.short_name};
  }
  table.push_back({"help", no_argument, nullptr, 'h'});
  table.push_back({"version", no_argument, nullptr, 'V'});
  table.push_back({nullptr, 0, nullptr, 0});

  // The messages are the program's own; 0 restarts the scan from argv[1].
  opterr = 0;
  optind = 0;
  for (;;) {
    const int previous = optind == 0 ? 1 : optind;
    const int c = getopt_long(argc, argv, shorts.c_str(), table.data(), nullptr);
    if (c == -1) break;
    const std::string given = previous < argc ? argv[previous] : "";
    switch (c) {
      case 'h':
        WriteUsage(out, program, options);
        return Written(out, err, program);
      case 'V':
        out << program.name << " (VELTRIX service software) " << PackageVersion() << "\n"
            << program.name << " " << program.program_version << "\n";
        return Written(out, err, program);
      case ':':
        return Refuse(err, program, options, "option '" + ShownName(given) + "' needs a value");
      case '?':
        // A short option's letter alone, as "-x" of "-qx"; a long one as given.
        return Refuse(
            err, program, options,
            "invalid option '" +
                ShownName(given.starts_with("--") ? given : std::string{'-', char(optopt)}) + "'");
      default:
        *options[Index(options, c)].value = optarg ? optarg : "";
    }
  }
  if (optind < argc) {
    return Refuse(err, program, options, "unexpected argument '" + ShownName(argv[optind]) + "'");
  }
  return std::nullopt;
}

std::optional<int> ParseCommandLine(int argc, char* const argv[], const ProgramId& program,
                                    std::span<const ValueOption> options) {
  return ParseCommandLine(argc, argv, program, options, std::cout, std::cerr);
}

}  // namespace platform
