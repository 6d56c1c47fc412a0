#include "aiocheck/check_options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "aiosetup/address_scan.h"
#include "aiotest/card_addresses.h"

namespace aiocheck {
namespace {

enum LongOnly {
  kDacInput = 256,
  kNoDigitalLoopback,
  kExpect,
  kJson,
  kPlot,
  kBench,
  kPortLog,
  kVcd,
};

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"address", required_argument, nullptr, 'a'},
    {"range", required_argument, nullptr, 'r'},
    {"dac-input", required_argument, nullptr, kDacInput},
    {"no-digital-loopback", no_argument, nullptr, kNoDigitalLoopback},
    {"expect", required_argument, nullptr, kExpect},
    {"json", required_argument, nullptr, kJson},
    {"plot", required_argument, nullptr, kPlot},
    {"bench", required_argument, nullptr, kBench},
    {"port-log", required_argument, nullptr, kPortLog},
    {"vcd", required_argument, nullptr, kVcd},
    {nullptr, 0, nullptr, 0},
};
// The bench options are the last three before the end marker.
constexpr int kBenchOptionCount = 3;

// A whole number in C notation (0x300, 768); false for anything else.
bool ParseNumber(const char* text, long& value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 0);
  return errno == 0 && *end == '\0';
}

ParseResult Error(std::string message) {
  return {ParseOutcome::kUsageError, std::move(message)};
}

}  // namespace

bool IsCardAddress(uint16_t address) {
  const bool slot = std::any_of(aiosetup::AddressSlots.begin(), aiosetup::AddressSlots.end(),
                                [address](const auto& s) { return s.address == address; });
  return slot || std::find(std::begin(aiotest::kCardAddresses), std::end(aiotest::kCardAddresses),
                           address) != std::end(aiotest::kCardAddresses);
}

ParseResult ParseCommandLine(int argc, char** argv, bool simulated, CheckOptions& options) {
  // The plain program does not know the bench options at all.
  option table[std::size(kOptions)];
  std::copy(std::begin(kOptions), std::end(kOptions), table);
  if (!simulated) table[std::size(kOptions) - 1 - kBenchOptionCount] = {nullptr, 0, nullptr, 0};
  CheckOptions parsed = options;
  opterr = 0;  // the messages are ours
  optind = 0;  // glibc: a full restart, also of a scan cut short before
  for (;;) {
    const int previous = std::max(optind, 1);
    const int c = getopt_long(argc, argv, ":hVa:r:", table, nullptr);
    if (c == -1) break;
    const char* given = argv[std::min(previous, argc - 1)];
    long number = 0;
    switch (c) {
      case 'h':
        return {ParseOutcome::kHelp, {}};
      case 'V':
        return {ParseOutcome::kVersion, {}};
      case 'a':
        if (!ParseNumber(optarg, number) || number < 0 || number > 0xFFFF ||
            !IsCardAddress(static_cast<uint16_t>(number))) {
          return Error(std::string("--address ") + optarg +
                       ": not a card address (0x200 to 0x238 and 0x300 to 0x310 in steps of 8, "
                       "0x320 to 0x360 in steps of 16, or 0x3F8)");
        }
        parsed.address = static_cast<uint16_t>(number);
        break;
      case 'r':
        if (std::string(optarg) == "unipolar") {
          parsed.unipolar = true;
        } else if (std::string(optarg) == "bipolar") {
          parsed.unipolar = false;
        } else {
          return Error(std::string("--range ") + optarg + ": not unipolar or bipolar");
        }
        break;
      case kDacInput:
        if (!ParseNumber(optarg, number) || number < 0 || number > 16) {
          return Error(std::string("--dac-input ") + optarg + ": not an input 1 to 16, or 0");
        }
        parsed.dac_input = static_cast<int>(number);
        break;
      case kNoDigitalLoopback:
        parsed.digital_loopback = false;
        break;
      case kExpect:
        parsed.expect_path = optarg;
        break;
      case kJson:
        parsed.json_path = optarg;
        break;
      case kPlot:
        parsed.plot_path = optarg;
        break;
      case kBench:
        parsed.bench_path = optarg;
        break;
      case kPortLog:
        parsed.port_log_path = optarg;
        break;
      case kVcd:
        parsed.vcd_path = optarg;
        break;
      case ':':
        return Error(std::string(given) + ": needs a value");
      default:
        return Error(std::string(given) + ": unknown option");
    }
  }
  if (optind < argc) return Error(std::string(argv[optind]) + ": unexpected argument");
  options = parsed;
  return {ParseOutcome::kRun, {}};
}

std::string Usage(const char* program, bool simulated) {
  std::string text = std::string("Usage: ") + program + " [OPTION]...\n";
  text += simulated ? "Go/no-go check of a VELTRIX card on the simulated bench, with a report.\n"
                    : "Go/no-go check of a VELTRIX card through a test plug, with a report.\n";
  text +=
      "\n"
      "  -a, --address ADDR       the card's base address (default 0x200)\n"
      "  -r, --range RANGE        unipolar (0 to 5 V, default) or bipolar (-2.5 to +2.5 V)\n"
      "      --dac-input N        the input wired to the D/A output (default 16, 0: none)\n"
      "      --no-digital-loopback  the plug does not wire the outputs back to the inputs\n"
      "      --expect FILE        expected input voltages and limits (TOML)\n"
      "      --json FILE          also write the report as JSON\n"
      "      --plot FILE.svg      draw the D/A transfer and its non-linearity as SVG\n";
  if (simulated) {
    text +=
        "      --bench FILE         the bench file (as VELTRIX_SIM_BENCH)\n"
        "      --port-log FILE      log every port access (as VELTRIX_SIM_PORTLOG)\n"
        "      --vcd FILE           trace the memory lines (as VELTRIX_SIM_VCD)\n";
  }
  text +=
      "  -h, --help               show this help and exit\n"
      "  -V, --version            show the version and exit\n"
      "\n"
      "Exit status: 0 every check passed, 1 a check failed, 2 usage or bench error,\n"
      "3 no access to the ports, 128+N ended by signal N.\n";
  return text;
}

}  // namespace aiocheck
