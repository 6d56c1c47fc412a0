#include "aiocheck/check_options.h"

#include <algorithm>
#include <ostream>
#include <span>
#include <tuple>
#include <vector>

#include "card/card_addresses.h"
#include "platform/exit_status.h"
#include "platform/message.h"
#include "records/record_limits.h"

namespace aiocheck {
namespace {

constexpr const char* kSummary = "Go/no-go check of a VELTRIX card through a test plug";

// The options as given, before their values are judged.
struct Given {
  std::optional<std::string> address, range, dac_input, no_loopback, expect, complete, json, plot,
      html;
  std::optional<std::string> records, no_record;
  std::optional<std::string> order, customer, note;
};

std::vector<platform::ValueOption> Table(std::span<const platform::ValueOption> bench_rows,
                                         Given& g) {
  std::vector<platform::ValueOption> table = {
      {"address", "ADDR", "the card's base address (default 0x200)", &g.address, 'a'},
      {"range", "RANGE", "unipolar (0 to 5 V, default) or bipolar (-2.5 to +2.5 V)", &g.range, 'r'},
      {"dac-input", "N", "the input wired to the D/A output (default 16, 0: none)", &g.dac_input},
      {"no-digital-loopback", nullptr, "the plug does not wire the outputs back to the inputs",
       &g.no_loopback},
      {"expect", "FILE", "expected input voltages and limits (TOML)", &g.expect},
      {"complete", nullptr, "fail (status 1) a run that left a check out or unjudged", &g.complete},
      {"json", "FILE", "also write the report as JSON (-: standard output)", &g.json},
      {"plot", "FILE.svg", "draw the D/A transfer and its non-linearity as SVG", &g.plot},
      {"html", "FILE", "write the service report, a page to print and sign", &g.html},
      {"records", "TARGET",
       "record the check in TARGET: sqlite:PATH, a file path, a postgresql:// URI or "
       "libpq's key=value form",
       &g.records},
      {"no-record", nullptr, "do not record the check", &g.no_record},
      {"order", "TEXT", "the order or job the check is for (on the report)", &g.order},
      {"customer", "TEXT", "the customer's reference (on the report)", &g.customer},
      {"note", "TEXT", "a note for the report", &g.note},
  };
  table.insert(table.end(), bench_rows.begin(), bench_rows.end());
  return table;
}

// The reason a value is refused, or "" when all are taken into parsed.
std::string Judge(const Given& g, bool simulated, CheckOptions& parsed) {
  if (g.address) {
    const auto address = platform::ParseAddress(*g.address);
    if (!address || *address < 0 || *address > 0xFFFF ||
        !IsCardAddress(static_cast<uint16_t>(*address))) {
      return "--address " + platform::ShownValue(*g.address) +
             ": not a card address (0x200 to 0x238 and 0x300 to 0x310 in steps of 8, 0x320 to "
             "0x360 in steps of 16, or 0x3F8)";
    }
    parsed.address = static_cast<uint16_t>(*address);
  }
  if (g.range) {
    if (*g.range != "unipolar" && *g.range != "bipolar") {
      return "--range " + platform::ShownValue(*g.range) + ": not unipolar or bipolar";
    }
    parsed.unipolar = *g.range == "unipolar";
  }
  if (g.dac_input) {
    const auto input = platform::ParseDecimal(*g.dac_input);
    if (!input || *input < 0 || *input > 16) {
      return "--dac-input " + platform::ShownValue(*g.dac_input) + ": not an input 1 to 16, or 0";
    }
    parsed.dac_input = static_cast<int>(*input);
  }
  if (g.no_loopback) parsed.digital_loopback = false;
  if (g.complete) parsed.require_complete = true;
  const auto take = [](const std::optional<std::string>& value, std::string& into) {
    if (value) into = *value;
  };
  // The texts the report carries, each a line no longer than a store
  // takes in an import.
  for (const auto& [name, given, into] : {std::tuple{"--order", &g.order, &parsed.order},
                                          std::tuple{"--customer", &g.customer, &parsed.customer},
                                          std::tuple{"--note", &g.note, &parsed.note}}) {
    if (!*given) continue;
    if (std::string why = records::TextTooLong(name, **given); !why.empty()) return why;
    if ((*given)->find_first_of("\n\r") != std::string::npos) {
      return std::string(name) + ": more than one line";
    }
    *into = **given;
  }
  // The report names the expect file as given.
  if (g.expect) {
    if (std::string why = records::TextTooLong("--expect", *g.expect); !why.empty()) return why;
  }
  take(g.expect, parsed.expect_path);
  take(g.json, parsed.json_path);
  take(g.plot, parsed.plot_path);
  take(g.html, parsed.html_path);
  parsed.simulated = simulated;
  parsed.store.reset();
  if (!g.no_record) {
    return records::ChooseTarget(g.records, !simulated, simulated ? "" : records::kDefaultStore,
                                 parsed.store);
  }
  return "";
}

}  // namespace

bool IsCardAddress(uint16_t address) {
  const bool slot = std::any_of(card::AddressSlots.begin(), card::AddressSlots.end(),
                                [address](const auto& s) { return s.address == address; });
  return slot || std::find(std::begin(card::kCardAddresses), std::end(card::kCardAddresses),
                           address) != std::end(card::kCardAddresses);
}

std::optional<int> ParseCommandLine(int argc, char** argv,
                                    std::span<const platform::ValueOption> bench_rows,
                                    CheckOptions& options, std::ostream& out, std::ostream& err) {
  const bool simulated = !bench_rows.empty();
  const platform::ProgramId id{
      simulated ? "aiocheck-sim" : "aiocheck",
      simulated ? "Go/no-go check of a VELTRIX card on a simulated bench" : kSummary,
      platform::PackageVersion()};
  Given given;
  const std::vector<platform::ValueOption> table = Table(bench_rows, given);
  if (const auto status = platform::ParseCommandLine(argc, argv, id, table, out, err)) {
    // Only a failed check may end with 1: help or a version that could not
    // be written ends like any other write that fails before a check.
    return *status == 0 ? 0 : platform::exit_status::card_check::kError;
  }
  CheckOptions parsed = options;
  const std::string refusal = Judge(given, simulated, parsed);
  if (!refusal.empty()) {
    platform::WriteMessage(err, id.name, refusal);
    platform::WriteUsage(err, id, table);
    return platform::exit_status::kUsage;
  }
  options = parsed;
  return std::nullopt;
}

}  // namespace aiocheck
