#include "aiocheck/json_report.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace aiocheck {
namespace {

using nlohmann::json;

json Rows(const CheckResults& r) {
  json rows = json::array();
  for (const CheckRow& row : r.rows) {
    rows.push_back({{"number", row.number},
                    {"name", row.name},
                    {"status", StatusName(row.status)},
                    {"evidence", row.evidence}});
  }
  return rows;
}

// What the verdict does not cover: the checks left out or not judged.
json NotComplete(const CheckResults& r) {
  json omissions = json::array();
  for (const Omission& o : r.omissions) {
    omissions.push_back({{"check", o.check}, {"text", o.text}});
  }
  return omissions;
}

json Memory(const CheckResults& r) {
  const MemoryResult& m = r.memory;
  return {{"stored_code", m.stored_code},
          {"stored_address", m.stored_address},
          {"serial", m.serial},
          {"matches", m.matches},
          {"jumper", m.jumper},
          {"erased", m.erased},
          {"bytes", r.measurements.memory}};
}

json Digital(const DigitalResult& d, const Measurements& m) {
  json patterns = json::array();
  for (const DigitalRead& read : m.digital) patterns.push_back({read.written, read.read});
  json faults = json::array();
  for (const DigitalLineFault& f : d.faults) {
    json fault = {{"bit", f.bit}};
    switch (f.kind) {
      case DigitalLineFault::Kind::kStuck:
        fault["kind"] = "stuck";
        fault["level"] = f.level;
        break;
      case DigitalLineFault::Kind::kShorted: {
        fault["kind"] = "shorted";
        json partners = json::array();
        for (int b = 0; b < 8; ++b) {
          if ((f.partners >> b) & 1) partners.push_back(b);
        }
        fault["partners"] = partners;
        break;
      }
      case DigitalLineFault::Kind::kUnexplained:
        fault["kind"] = "unexplained";
        break;
    }
    faults.push_back(fault);
  }
  return {{"patterns", patterns}, {"faults", faults}};
}

json Bits(const std::vector<BitFault>& faults) {
  json bits = json::array();
  for (const BitFault& f : faults) {
    bits.push_back({{"kind", f.kind == BitFault::Kind::kDacBit ? "dac_output" : "trial"},
                    {"bit", f.bit},
                    {"level", f.level}});
  }
  return bits;
}

json Transfer(const TransferResult& t, const Measurements& m) {
  // Every explanation this plug cannot tell apart, the first as stuck_bits.
  json candidates = json::array();
  for (const Explanation& e : t.candidates) {
    candidates.push_back({{"stuck_bits", Bits(e.faults)}, {"offset_codes", e.offset}});
  }
  return {{"follows", t.follows},
          {"noise_codes", t.noise_codes},
          {"noise_limit_codes", t.noise_limit},
          {"noise_within", t.noise_within},
          {"residual_codes", t.residual_codes},
          {"at_most_conversions", t.at_most_conversions},
          {"reconverted_codes", m.reconverted_codes},
          {"conversions_per_code", m.conversions_per_code},
          {"missing_allowed", t.missing_allowed},
          {"candidates", candidates},
          {"ambiguous", t.candidates.size() > 1},
          {"first_code", t.first_code},
          {"last_code", t.last_code},
          {"offset_codes", t.offset_codes},
          {"gain_percent", t.gain_percent},
          {"inl_codes", t.inl_codes},
          {"inl_at", t.inl_at},
          {"dnl_codes", t.dnl_codes},
          {"dnl_at", t.dnl_at},
          {"missing_codes", t.missing_codes},
          {"first_missing", t.first_missing},
          {"non_monotonic", t.non_monotonic},
          {"first_non_monotonic", t.first_non_monotonic},
          {"inl_allowance", t.inl_allowance},
          {"dnl_allowance", t.dnl_allowance},
          {"clipped_low", t.clipped_low},
          {"clipped_high", t.clipped_high},
          {"passed", t.passed},
          {"stuck_bits", Bits(t.explanation)},
          {"explanation_offset", t.explanation_offset}};
}

json Inputs(const CheckResults& r) {
  json inputs = json::array();
  for (int i = 0; i < kInputs; ++i) {
    json input = {{"input", i + 1},
                  {"volts", r.inputs.volts[i]},
                  {"code", r.inputs.mean_codes[i]},
                  {"dac", i + 1 == r.options.dac_input}};
    if (r.expect.inputs) input["expected"] = (*r.expect.inputs)[i];
    inputs.push_back(input);
  }
  json faults = json::array();
  for (const InputFault& f : r.inputs.faults) {
    json fault = {{"input", f.input}, {"volts", f.volts}};
    switch (f.kind) {
      case InputFault::Kind::kOutOfTolerance:
        fault["kind"] = "out_of_tolerance";
        fault["expected"] = f.expected;
        break;
      case InputFault::Kind::kShorted:
        fault["kind"] = "shorted";
        fault["other"] = f.other;
        fault["expected"] = f.expected;
        fault["other_expected"] = f.other_expected;
        break;
      case InputFault::Kind::kMoving:
        fault["kind"] = "moving";
        fault["wander_volts"] = f.wander_volts;
        break;
    }
    faults.push_back(fault);
  }
  return {{"readings", inputs},
          {"faults", faults},
          {"noise_codes", r.inputs.noise_codes},
          {"judged", r.inputs.judged},
          {"through_converter", r.inputs.through_converter},
          {"tolerance", r.expect.tolerance}};
}

json Timing(const TimingResult& t) {
  return {{"conversions", t.conversions},
          {"blocks", t.blocks},
          {"block_conversions", kBlockConversions},
          {"fastest_block_ns", t.fastest_block_ns},
          {"agreeing_blocks", t.agreeing_blocks},
          {"unpreempted_blocks", t.unpreempted_blocks},
          {"undisturbed", t.undisturbed},
          {"warning", t.warning},
          {"microseconds", t.microseconds},
          {"nominal_microseconds", t.nominal_microseconds},
          {"deviation_percent", t.deviation_percent},
          {"passed", t.passed}};
}

// The readings and steps behind the picture, so a stored report draws it
// again (transfer_plot/): to a hundredth of a code, finer than the picture
// shows, and each array on one line (ReportJson), so they add about 20 kB
// on a healthy card.
json Rounded(double value) {
  const double rounded = std::round(value * 100) / 100;
  // Whole codes (one conversion a code) without a fraction.
  if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e6) {
    return static_cast<int>(rounded);
  }
  return rounded;
}

json PlotArrays(const TransferResult& t, const Measurements& m) {
  json sweep = json::array();
  for (const double reading : m.sweep) sweep.push_back(Rounded(reading));
  json dnl = json::array();
  for (int c = t.first_code; c < t.last_code; ++c) dnl.push_back(Rounded(t.dnl[c]));
  return {{"sweep", std::move(sweep)}, {"dnl", std::move(dnl)}};
}

// The report indented, but the plot's long arrays each on one line: their
// members are written as "" first and put in after. A text from outside
// cannot hold the key with its empty value, since its quotes are escaped.
std::string Indented(json& report, const json& arrays) {
  json* transfer = report.contains("transfer") ? &report["transfer"] : nullptr;
  if (transfer) {
    for (const auto& [key, value] : arrays.items()) (*transfer)[key] = "";
  }
  std::string text = report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (!transfer) return text;
  for (const auto& [key, value] : arrays.items()) {
    const std::string empty = "\"" + key + "\": \"\"";
    const size_t at = text.find(empty);
    if (at != std::string::npos) {
      text.replace(at, empty.size(), "\"" + key + "\": " + value.dump());
    }
  }
  return text;
}

}  // namespace

std::string ReportJson(const CheckResults& r, const std::string& program, const RunFacts& facts) {
  json report = {{"program", program},
                 {"version", facts.version},
                 {"started", facts.started},
                 {"ended", facts.ended},
                 {"station", facts.station},
                 {"operator", facts.operator_name},
                 {"address", r.options.address},
                 {"range", r.options.unipolar ? "unipolar" : "bipolar"},
                 {"dac_input", r.options.dac_input},
                 {"digital_loopback", r.options.digital_loopback},
                 {"verdict", r.passed ? "PASS" : "FAIL"},
                 {"complete", r.Complete()},
                 {"not_complete", NotComplete(r)},
                 {"checks", Rows(r)}};
  if (r.measurements.card_answers) {
    report["memory"] = Memory(r);
    if (r.digital) report["digital"] = Digital(*r.digital, r.measurements);
    if (r.transfer) report["transfer"] = Transfer(*r.transfer, r.measurements);
    report["inputs"] = Inputs(r);
    report["conversion_time"] = Timing(r.timing);
  }
  const Limits& l = r.expect.limits;
  report["limits"] = {
      {"offset_codes", l.offset_codes}, {"gain_percent", l.gain_percent},
      {"inl_codes", l.inl_codes},       {"dnl_codes", l.dnl_codes},
      {"noise_codes", l.noise_codes},   {"conversion_time_percent", l.conversion_time_percent},
      {"bus_cycle_us", l.bus_cycle_us}};
  report["text_report"] = facts.text_report;
  if (facts.record_id) report["record_id"] = *facts.record_id;
  // A name that is no UTF-8 (a host or login name) must not stop the report.
  return Indented(report, r.transfer ? PlotArrays(*r.transfer, r.measurements) : json::object());
}

}  // namespace aiocheck
