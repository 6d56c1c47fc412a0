#include "records/check_record.h"

#include <nlohmann/json.hpp>

#include "platform/utc_time.h"

namespace records {
namespace {

using nlohmann::json;

// A member of an object, or nullptr where the object or the member is
// missing; so a report of another shape gives NULLs, not an error.
const json* Member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<double> Number(const json& object, const char* key) {
  const json* value = Member(object, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<int64_t> Integer(const json& object, const char* key) {
  const json* value = Member(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_integer() || value->is_number_unsigned()) return value->get<int64_t>();
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  return std::nullopt;
}

std::string Text(const json& object, const char* key) {
  const json* value = Member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

const json& Object(const json& object, const char* key) {
  static const json kEmpty = json::object();
  const json* value = Member(object, key);
  return value != nullptr && value->is_object() ? *value : kEmpty;
}

const json& Array(const json& object, const char* key) {
  static const json kEmpty = json::array();
  const json* value = Member(object, key);
  return value != nullptr && value->is_array() ? *value : kEmpty;
}

void AddFigures(CheckItem& item, const json& report) {
  const json& limits = Object(report, "limits");
  if (item.number == 4) {
    const json& t = Object(report, "transfer");
    item.offset_codes = Number(t, "offset_codes");
    item.gain_percent = Number(t, "gain_percent");
    item.inl_codes = Number(t, "inl_codes");
    item.dnl_codes = Number(t, "dnl_codes");
    item.noise_codes = Number(t, "noise_codes");
    item.noise_limit = Number(t, "noise_limit_codes");
    if (!item.noise_limit) item.noise_limit = Number(limits, "noise_codes");
    if (!item.noise_codes) item.noise_codes = Number(Object(report, "inputs"), "noise_codes");
    item.missing_codes = Integer(t, "missing_codes");
    item.non_monotonic = Integer(t, "non_monotonic");
    item.offset_limit = Number(limits, "offset_codes");
    item.gain_limit = Number(limits, "gain_percent");
    item.inl_limit = Number(limits, "inl_codes");
    item.dnl_limit = Number(limits, "dnl_codes");
  } else if (item.number == 6) {
    const json& c = Object(report, "conversion_time");
    item.conversion_us = Number(c, "microseconds");
    item.deviation_percent = Number(c, "deviation_percent");
    item.time_limit_percent = Number(limits, "conversion_time_percent");
  }
}

void AddFaults(CheckRecord& record, const json& report) {
  for (const json& f : Array(Object(report, "digital"), "faults")) {
    NamedFault fault{3, Text(f, "kind"), {}, Integer(f, "bit"), {}, {}, Integer(f, "level"), {}};
    const json& partners = Array(f, "partners");
    if (!partners.empty() && partners[0].is_number_integer()) fault.other = partners[0].get<int>();
    record.faults.push_back(fault);
  }
  for (const json& f : Array(Object(report, "transfer"), "stuck_bits")) {
    record.faults.push_back(
        {4, Text(f, "kind"), Integer(f, "bit"), {}, {}, {}, Integer(f, "level"), {}});
  }
  // Where the plug cannot tell several explanations apart, each one.
  const json& candidates = Array(Object(report, "transfer"), "candidates");
  if (candidates.size() > 1) {
    int64_t number = 0;
    for (const json& candidate : candidates) {
      ++number;
      for (const json& f : Array(candidate, "stuck_bits")) {
        NamedFault fault{4, Text(f, "kind"), Integer(f, "bit"), {}, {}, {}, Integer(f, "level"),
                         {}};
        fault.candidate = number;
        fault.offset_codes = Number(candidate, "offset_codes");
        record.faults.push_back(fault);
      }
    }
  }
  for (const json& f : Array(Object(report, "inputs"), "faults")) {
    record.faults.push_back({5,
                             Text(f, "kind"),
                             {},
                             {},
                             Integer(f, "input"),
                             Integer(f, "other"),
                             {},
                             Number(f, "volts")});
  }
}

// A report's time, read strictly and with its zone (a report is read on
// machines of any zone); the store keeps it in UTC whatever offset the report
// gave.
int64_t ReportTime(const std::string& text, const char* what) {
  std::string why;
  const auto at = platform::ParseTime(text, {}, &why);
  if (!at) throw NotAReport(std::string("a ") + what + " that is no ISO 8601 time: " + why);
  return *at;
}

}  // namespace

CheckRecord RecordFromReport(const std::string& json_text, const std::string& text) {
  const json report = json::parse(json_text, nullptr, false);
  if (report.is_discarded() || !report.is_object()) throw NotAReport("not a JSON object");
  CheckRecord r;
  r.started = Text(report, "started");
  r.station = Text(report, "station");
  r.verdict = Text(report, "verdict");
  if (r.started.empty()) throw NotAReport("no start time (\"started\")");
  if (r.station.empty()) throw NotAReport("no station (\"station\")");
  if (r.verdict != "PASS" && r.verdict != "FAIL") throw NotAReport("no verdict PASS or FAIL");
  if (!Member(report, "checks") || !report["checks"].is_array()) {
    throw NotAReport("no checks (\"checks\")");
  }
  r.started_us = ReportTime(r.started, "start time (\"started\")");
  r.started = platform::FormatUtc(r.started_us);
  r.ended = Text(report, "ended");
  if (!r.ended.empty()) r.ended = platform::FormatUtc(ReportTime(r.ended, "end time (\"ended\")"));
  r.operator_name = Text(report, "operator");
  r.program = Text(report, "program");
  r.version = Text(report, "version");
  r.address = Integer(report, "address");
  r.range = Text(report, "range");
  if (const json* memory = Member(report, "memory"); memory && memory->is_object()) {
    if (const json* serial = Member(*memory, "serial"); serial && serial->is_string()) {
      r.serial = serial->get<std::string>();
    }
    r.stored_address = Integer(*memory, "stored_address");
  }
  for (const json& row : report["checks"]) {
    CheckItem item;
    item.number = static_cast<int>(Integer(row, "number").value_or(0));
    item.name = Text(row, "name");
    item.status = Text(row, "status");
    item.evidence = Text(row, "evidence");
    AddFigures(item, report);
    if (item.status == "FAIL") {
      r.failing += (r.failing.empty() ? "" : ",") + std::to_string(item.number);
    }
    r.items.push_back(item);
  }
  for (const json& reading : Array(Object(report, "inputs"), "readings")) {
    r.readings.push_back({static_cast<int>(Integer(reading, "input").value_or(0)),
                          Number(reading, "volts"), Number(reading, "expected"),
                          Number(reading, "code")});
  }
  AddFaults(r, report);
  r.report_json = json_text;
  r.report_text = text.empty() ? Text(report, "text_report") : text;
  return r;
}

}  // namespace records
