#include "aiocheck/expect_file.h"

#include <toml++/toml.h>

#include <charconv>
#include <cmath>

#include "records/record_limits.h"
#include "toml_file/file_digest.h"
#include "toml_file/guarded_read.h"
#include "toml_file/toml_values.h"

#include "aiocheck/measurements.h"

namespace aiocheck {
namespace {

// A number as the file would give it: 65, 0.01, -2.5, not 65.000000.
std::string Shown(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

class Reader {
 public:
  explicit Reader(const toml_file::Reporter& reporter) : reporter_(reporter) {}

  [[noreturn]] void Fail(const toml::node& node, const std::string& key,
                         const std::string& what) const {
    reporter_.Fail(toml_file::LineOf(node), key, what);
  }

  double Number(const toml::node& node, const std::string& key, double low, double high) const {
    std::optional<double> value;
    if (node.is_floating_point() || node.is_integer()) value = node.value<double>();
    if (!value || !std::isfinite(*value)) Fail(node, key, "not a number");
    if (*value < low || *value > high) {
      Fail(node, key, Shown(*value) + " is outside " + Shown(low) + " to " + Shown(high));
    }
    return *value;
  }

  void Inputs(const toml::node& node, Expectations& expect) const {
    const toml::array* list = node.as_array();
    if (!list || list->size() != 16) Fail(node, "inputs", "not a list of sixteen voltages");
    std::array<double, 16> volts{};
    for (size_t i = 0; i < 16; ++i) {
      volts[i] = Number(*list->get(i), "inputs[" + std::to_string(i + 1) + "]", -2.5, 5.0);
    }
    expect.inputs = volts;
  }

  void LimitsTable(const toml::node& node, Limits& limits) const {
    const toml::table* table = node.as_table();
    if (!table) Fail(node, "limits", "not a table");
    for (const auto& [name, value] : *table) {
      const std::string key = "limits." + std::string(name.str());
      if (name == "offset_codes") {
        limits.offset_codes = Number(value, key, 0, 4095);
      } else if (name == "gain_percent") {
        limits.gain_percent = Number(value, key, 0, 100);
      } else if (name == "inl_codes") {
        limits.inl_codes = Number(value, key, 0, 4095);
      } else if (name == "dnl_codes") {
        limits.dnl_codes = Number(value, key, 0, 4095);
      } else if (name == "noise_codes") {
        limits.noise_codes = Number(value, key, 0, 4095);
      } else if (name == "conversion_time_percent") {
        limits.conversion_time_percent = Number(value, key, 0, 1000);
      } else if (name == "bus_cycle_us") {
        limits.bus_cycle_us = Number(value, key, 0.001, 1000);
      } else if (name == "decision") {
        const std::optional<std::string> rule = value.value<std::string>();
        if (rule == "simple") {
          limits.decision = DecisionRule::kSimple;
        } else if (rule == "guarded") {
          limits.decision = DecisionRule::kGuarded;
        } else {
          Fail(value, key, "not \"simple\" or \"guarded\"");
        }
      } else {
        Fail(value, key, "unknown key");
      }
    }
  }

  Expectations Read(const toml::table& top) const {
    Expectations expect;
    for (const auto& [name, value] : top) {
      const std::string key(name.str());
      if (name == "inputs") {
        Inputs(value, expect);
      } else if (name == "tolerance") {
        expect.tolerance = Number(value, key, 0, 5);
      } else if (name == "conversions_per_code") {
        if (!value.is_integer()) Fail(value, key, "not a whole number");
        expect.conversions_per_code =
            static_cast<int>(Number(value, key, 1, kMaxConversionsPerCode));
      } else if (name == "limits") {
        LimitsTable(value, expect.limits);
      } else if (name == "plug") {
        const std::optional<std::string> plug = value.value<std::string>();
        if (!plug) Fail(value, key, "not a text");
        // No longer than a store takes in an import.
        if (records::Characters(*plug) > records::kLongestText) {
          Fail(value, key, "more than " + std::to_string(records::kLongestText) + " characters");
        }
        expect.plug = *plug;
      } else {
        Fail(value, key, "unknown key");
      }
    }
    return expect;
  }

 private:
  const toml_file::Reporter& reporter_;
};

}  // namespace

Expectations LoadExpectFile(const std::string& path) {
  const toml_file::Reporter reporter(path);
  const std::string text = toml_file::ReadText(reporter, "an expectations file");
  toml_file::CheckNesting(reporter, text);
  Expectations expect = Reader(reporter).Read(toml_file::Parse(reporter, text));
  expect.file = path;
  expect.file_sha256 = toml_file::Sha256Hex(text);
  return expect;
}

}  // namespace aiocheck
