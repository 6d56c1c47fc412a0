#include "sim/bench_file/bench_faults.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace sim {
namespace {

using toml_file::Entry;
using toml_file::InFileOrder;
using toml_file::LineOf;
using toml_file::Number;
using toml_file::Reporter;
using toml_file::TypeName;
using toml_file::Values;

constexpr int kDigitalLines = 8;
constexpr int kCodeBits = 12;
constexpr int kInputs = 16;
constexpr double kMaxOffsetLsb = 4095;
constexpr double kMaxNoiseLsb = 4095;
constexpr double kMaxHz = 1e6;  // a cycle a microsecond: the bus sees no faster
// A D/A output this far off is no converter any more; the limits keep the
// simulated levels sane.
constexpr double kMaxDacGainPercent = 20;
constexpr double kMaxDacErrorLsb = 256;
constexpr int64_t kTopCode = 4095;

// One element of a fault's array, with its own key ("...[2]") and line.
class Element {
 public:
  Element(const Reporter& reporter, const toml::node& node, std::string key)
      : reporter_(reporter), node_(node), key_(std::move(key)) {}

  [[noreturn]] void Fail(const std::string& what) const {
    reporter_.Fail(LineOf(node_), key_, what);
  }
  // Two integers, as [first, second].
  std::pair<int64_t, int64_t> Pair(const std::string& form) const {
    const auto* array = node_.as_array();
    if (!array || array->size() != 2 || !(*array)[0].is_integer() || !(*array)[1].is_integer()) {
      Fail("expected " + form + ", not " + Described(node_));
    }
    return {(*array)[0].as_integer()->get(), (*array)[1].as_integer()->get()};
  }
  int64_t Integer(const std::string& what) const {
    const auto* v = node_.as_integer();
    if (!v) Fail("expected " + what + ", not " + TypeName(node_));
    return v->get();
  }

 private:
  // An array of the wrong length says so: "an array of 3".
  static std::string Described(const toml::node& node) {
    const auto* array = node.as_array();
    if (array && array->size() != 2) return "an array of " + std::to_string(array->size());
    return TypeName(node);
  }
  const Reporter& reporter_;
  const toml::node& node_;
  std::string key_;
};

// The elements of an array-valued key, each with its key and line.
template <typename Take>
void ForEach(const Values& values, const std::string& form, Take take) {
  const auto* array = values.node().as_array();
  if (!array) values.Expected("[" + form + ", ...]");
  for (size_t i = 0; i < array->size(); ++i) {
    take(Element(values.reporter(), (*array)[i], values.key() + "[" + std::to_string(i + 1) + "]"));
  }
}

std::string Outside(const char* what, int64_t v, int64_t low, int64_t high) {
  return std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(low) +
         " to " + std::to_string(high);
}

// [[bit, level], ...] over bits 0..width-1; a bit held twice does not fit.
std::vector<StuckBit> HeldBits(const Values& values, int width) {
  std::vector<StuckBit> stuck;
  ForEach(values, "[bit, level]", [&](const Element& element) {
    const auto [bit, level] = element.Pair("[bit, level]");
    if (bit < 0 || bit >= width) element.Fail(Outside("bit", bit, 0, width - 1));
    if (level != 0 && level != 1) element.Fail("level " + std::to_string(level) + " is not 0 or 1");
    if (std::any_of(stuck.begin(), stuck.end(),
                    [held = bit](const StuckBit& s) { return s.bit == held; })) {
      element.Fail("bit " + std::to_string(bit) + " is held already");
    }
    stuck.push_back({static_cast<int>(bit), static_cast<int>(level)});
  });
  return stuck;
}

// [[a, b], ...] of lines low..high, none tied to itself.
std::vector<LinePair> Pairs(const Values& values, const char* line, const std::string& form,
                            int low, int high) {
  std::vector<LinePair> pairs;
  ForEach(values, form, [&](const Element& element) {
    const auto [a, b] = element.Pair(form);
    for (const int64_t n : {a, b}) {
      if (n < low || n > high) element.Fail(Outside(line, n, low, high));
    }
    if (a == b)
      element.Fail(std::string(line) + " " + std::to_string(a) + " is shorted with itself");
    pairs.push_back({static_cast<int>(a), static_cast<int>(b)});
  });
  return pairs;
}

std::vector<int> OpenInputs(const Values& values) {
  std::vector<int> open;
  ForEach(values, "input", [&](const Element& element) {
    const int64_t input = element.Integer("an input 1 to 16");
    if (input < 1 || input > kInputs) element.Fail(Outside("input", input, 1, kInputs));
    if (std::find(open.begin(), open.end(), input) != open.end()) {
      element.Fail("input " + std::to_string(input) + " is open already");
    }
    open.push_back(static_cast<int>(input));
  });
  return open;
}

double NumberIn(const Values& values, const char* what, double low, double high) {
  const std::optional<double> v =
      values.node().is_number() ? values.node().value<double>() : std::nullopt;
  if (!v) values.Expected(what);
  if (!(*v >= low && *v <= high)) {
    values.Fail(Number(*v) + " is outside " + Number(low) + " to " + Number(high));
  }
  return *v;
}

double Codes(const Values& values, double low, double high) {
  return NumberIn(values, "a number of codes", low, high);
}

// { code = 2048, lsb = 1.5 }: the step up to that code 1 + lsb codes wide.
void ReadDacStep(const Values& values, DacTransfer& dac) {
  const auto* table = values.node().as_table();
  if (!table) values.Expected("{ code = ..., lsb = ... }");
  bool code = false, lsb = false;
  for (const Entry& entry : InFileOrder(*table)) {
    const Values value(values.reporter(), entry, values.key() + "." + entry.name);
    if (entry.name == "code") {
      dac.step_code = static_cast<int>(value.Integer(1, kTopCode));
      code = true;
    } else if (entry.name == "lsb") {
      dac.step_lsb = Codes(value, -kMaxDacErrorLsb, kMaxDacErrorLsb);
      lsb = true;
    } else {
      value.Fail("unknown key");
    }
  }
  if (!code) values.Fail("code is missing");
  if (!lsb) values.Fail("lsb is missing");
}

struct Shape {
  const char* name;
  // cppcheck-suppress unusedStructMember ; read through the find_if result
  SignalShape shape;
};
constexpr std::array<Shape, 3> kShapes = {{
    {"sine", SignalShape::kSine},
    {"triangle", SignalShape::kTriangle},
    {"square", SignalShape::kSquare},
}};

}  // namespace

CardFaults ReadFaults(const Values& faults) {
  const auto* table = faults.node().as_table();
  if (!table) faults.Expected("a [card.faults] table");
  CardFaults read;
  for (const Entry& entry : InFileOrder(*table)) {
    const Values values(faults.reporter(), entry, faults.key() + "." + entry.name);
    const std::string& name = entry.name;
    if (name == "digital_output_stuck") {
      read.digital_output_stuck = HeldBits(values, kDigitalLines);
    } else if (name == "digital_input_stuck") {
      read.digital_input_stuck = HeldBits(values, kDigitalLines);
    } else if (name == "digital_shorted") {
      read.digital_shorted = Pairs(values, "bit", "[bit_a, bit_b]", 0, kDigitalLines - 1);
    } else if (name == "dac_bit_stuck") {
      read.dac_bit_stuck = HeldBits(values, kCodeBits);
    } else if (name == "dac_gain_percent") {
      read.dac_transfer.gain_percent =
          NumberIn(values, "a number (percent)", -kMaxDacGainPercent, kMaxDacGainPercent);
    } else if (name == "dac_bow_lsb") {
      read.dac_transfer.bow_lsb = Codes(values, -kMaxDacErrorLsb, kMaxDacErrorLsb);
    } else if (name == "dac_step") {
      ReadDacStep(values, read.dac_transfer);
    } else if (name == "input_open") {
      read.input_open = OpenInputs(values);
    } else if (name == "inputs_shorted") {
      read.inputs_shorted = Pairs(values, "input", "[input, input]", 1, kInputs);
    } else if (name == "comparator_offset_lsb") {
      read.comparator_offset_lsb = Codes(values, -kMaxOffsetLsb, kMaxOffsetLsb);
    } else if (name == "trial_bit_stuck") {
      read.trial_bit_stuck = HeldBits(values, kCodeBits);
    } else {
      values.Fail("unknown key");
    }
  }
  return read;
}

double ReadNoise(const Values& noise) {
  return Codes(noise, 0, kMaxNoiseLsb);
}

InputSignal ReadSignal(const toml_file::Reporter& reporter, const toml::node& element,
                       const std::string& key, double low, double high) {
  const auto* table = element.as_table();
  if (!table || table->size() != 1) {
    reporter.Fail(
        LineOf(element), key,
        "expected a voltage or one signal such as { sine = { volts = 1, offset = 2.5, hz = 0.5 "
        "} }, not " +
            (table ? "a table of " + std::to_string(table->size()) + " keys" : TypeName(element)));
  }
  // The iterator owns the pair it points at: it must outlive the names.
  const auto first = table->begin();
  const auto& [shape_key, parameters] = *first;
  const std::string shape_name(shape_key.str());
  const std::string at = key + "." + shape_name;
  const uint32_t line = shape_key.source().begin.line;
  const auto* shape = std::find_if(kShapes.begin(), kShapes.end(),
                                   [&](const Shape& s) { return shape_name == s.name; });
  if (shape == kShapes.end()) reporter.Fail(line, at, "unknown signal: sine, triangle or square");
  const auto* values = parameters.as_table();
  if (!values)
    reporter.Fail(line, at,
                  "expected { volts = ..., offset = ..., hz = ... }, not " + TypeName(parameters));

  InputSignal signal;
  signal.shape = shape->shape;
  std::array<std::pair<const char*, double*>, 3> wanted = {
      {{"volts", &signal.volts}, {"offset", &signal.offset}, {"hz", &signal.hz}}};
  for (const Entry& entry : InFileOrder(*values)) {
    const auto found = std::find_if(wanted.begin(), wanted.end(),
                                    [&](const auto& w) { return entry.name == w.first; });
    const Values value(reporter, entry, at + "." + entry.name);
    if (found == wanted.end()) value.Fail("unknown key");
    const std::optional<double> v =
        entry.node->is_number() ? entry.node->value<double>() : std::nullopt;
    if (!v) value.Expected("a number");
    *found->second = *v;
    found->second = nullptr;  // given
  }
  for (const auto& [name, target] : wanted) {
    if (target) reporter.Fail(line, at, std::string(name) + " is missing");
  }
  if (!(signal.volts >= 0 && signal.volts <= high - low)) {
    reporter.Fail(line, at + ".volts",
                  Number(signal.volts) + " is outside 0 to " + Number(high - low));
  }
  if (!(signal.hz >= 0 && signal.hz <= kMaxHz)) {
    reporter.Fail(
        line, at + ".hz",
        Number(signal.hz) + " is outside 0 to " + std::to_string(static_cast<int64_t>(kMaxHz)));
  }
  if (!(signal.Lowest() >= low && signal.Highest() <= high)) {
    reporter.Fail(line, at,
                  "runs from " + Number(signal.Lowest()) + " to " + Number(signal.Highest()) +
                      " V, outside " + Number(low) + " to " + Number(high) + " V");
  }
  return signal;
}

}  // namespace sim
