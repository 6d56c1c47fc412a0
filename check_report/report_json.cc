#include "check_report/report_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/utc_time.h"

namespace check_report {
namespace {

using nlohmann::json;

// Accepts every member of a Members list: tells which types have one.
struct AnyMember {
  template <class M>
  void operator()(const char* /*key*/, M& /*member*/, int /*since*/ = kFirstFormat) const {}
};

template <class T>
concept Described = requires(AnyMember& visit, T& value) {
  Members(visit, value);
};

// Writing: each type's JSON value.
json ToJson(const std::string& text, int format);
json ToJson(bool flag, int format);
json ToJson(int number, int format);
json ToJson(int64_t number, int format);
json ToJson(double number, int format);
json ToJson(const PlotCodes& plot, int format);
template <class T, size_t N>
json ToJson(const std::array<T, N>& values, int format);
template <class T>
json ToJson(const std::vector<T>& values, int format);
template <Described T>
json ToJson(const T& value, int format);

// Reading, leniently: false (the value left as it was) where the JSON is of
// another type.
bool FromJson(const json& in, std::string& text);
bool FromJson(const json& in, bool& flag);
bool FromJson(const json& in, int& number);
bool FromJson(const json& in, int64_t& number);
bool FromJson(const json& in, double& number);
bool FromJson(const json& in, PlotCodes& plot);
template <class T>
bool FromJson(const json& in, std::optional<T>& value);
template <class T, size_t N>
bool FromJson(const json& in, std::array<T, N>& values);
template <class T>
bool FromJson(const json& in, std::vector<T>& values);
template <Described T>
bool FromJson(const json& in, T& value);

json ToJson(const std::string& text, int /*format*/) {
  return text;
}
json ToJson(bool flag, int /*format*/) {
  return flag;
}
json ToJson(int number, int /*format*/) {
  return number;
}
json ToJson(int64_t number, int /*format*/) {
  return number;
}
json ToJson(double number, int /*format*/) {
  return number;
}

// To a hundredth of a code, finer than the picture shows; whole codes (one
// conversion a code) without a fraction. A code so large that a hundred of
// it is no number (only a report from elsewhere holds one) stays as it is.
json ToJson(const PlotCodes& plot, int /*format*/) {
  json codes = json::array();
  for (const double code : plot.codes) {
    const double rounded = std::round(code * 100) / 100;
    if (!std::isfinite(rounded)) {
      codes.push_back(code);
    } else if (rounded == std::trunc(rounded) && std::abs(rounded) < 1e6) {
      codes.push_back(static_cast<int>(rounded));
    } else {
      codes.push_back(rounded);
    }
  }
  return codes;
}

template <class T, size_t N>
json ToJson(const std::array<T, N>& values, int format) {
  json array = json::array();
  for (const T& value : values) array.push_back(ToJson(value, format));
  return array;
}

template <class T>
json ToJson(const std::vector<T>& values, int format) {
  json array = json::array();
  for (const T& value : values) array.push_back(ToJson(value, format));
  return array;
}

// An object of the members a value has in the report's form: a number or an
// object it lacks (none) is left out, and so is a member of a later form.
template <Described T>
json ToJson(const T& value, int format) {
  json object = json::object();
  const auto put = [&object, format](const char* key, const auto& member,
                                     int since = kFirstFormat) {
    if (since > format) return;  // a member of a later form
    if constexpr (requires { member.has_value(); }) {
      if (member) object[key] = ToJson(*member, format);
    } else {
      object[key] = ToJson(member, format);
    }
  };
  Members(put, value);
  return object;
}

bool FromJson(const json& in, std::string& text) {
  if (!in.is_string()) return false;
  text = in.get<std::string>();
  return true;
}

bool FromJson(const json& in, bool& flag) {
  if (!in.is_boolean()) return false;
  flag = in.get<bool>();
  return true;
}

bool FromJson(const json& in, int& number) {
  int64_t wide = 0;
  if (!FromJson(in, wide) || wide < std::numeric_limits<int>::min() ||
      wide > std::numeric_limits<int>::max()) {
    return false;
  }
  number = static_cast<int>(wide);
  return true;
}

// A whole number beyond int64_t (an unsigned one from elsewhere) is none.
bool FromJson(const json& in, int64_t& number) {
  if (in.is_number_unsigned()) {
    const auto value = in.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    number = static_cast<int64_t>(value);
    return true;
  }
  if (!in.is_number_integer()) return false;
  number = in.get<int64_t>();
  return true;
}

bool FromJson(const json& in, double& number) {
  if (!in.is_number()) return false;
  number = in.get<double>();
  return true;
}

// A code that is no number reads as 0, so the others keep their places.
bool FromJson(const json& in, PlotCodes& plot) {
  if (!in.is_array()) return false;
  plot.codes.reserve(in.size());
  for (const json& code : in) plot.codes.push_back(code.is_number() ? code.get<double>() : 0.0);
  return true;
}

template <class T>
bool FromJson(const json& in, std::optional<T>& value) {
  T read{};
  if (!FromJson(in, read)) return false;
  value = std::move(read);
  return true;
}

template <class T, size_t N>
bool FromJson(const json& in, std::array<T, N>& values) {
  if (!in.is_array() || in.size() != N) return false;
  for (size_t i = 0; i < N; ++i) FromJson(in[i], values[i]);
  return true;
}

// An element of another type reads as the element's default, so the others
// keep their places.
template <class T>
bool FromJson(const json& in, std::vector<T>& values) {
  if (!in.is_array()) return false;
  values.reserve(in.size());
  for (const json& element : in) {
    T read{};
    FromJson(element, read);
    values.push_back(std::move(read));
  }
  return true;
}

template <Described T>
bool FromJson(const json& in, T& value) {
  if (!in.is_object()) return false;
  const auto get = [&in](const char* key, auto& member, int /*since*/ = kFirstFormat) {
    const auto it = in.find(key);
    if (it != in.end()) FromJson(*it, member);
  };
  Members(get, value);
  return true;
}

// The picture's arrays, each written on one line after the rest is
// indented: the transfer's members "sweep" and "dnl" are written as ""
// first and put in after, found as members of the top-level "transfer"
// by their indent (a text holds no raw line end, so no value can look so).
constexpr const char* kOneLineArrays[] = {"dnl", "sweep"};

// The document indented by two, each picture array (its elements as text,
// in the order of kOneLineArrays) put in on one line where the transfer
// holds it as "" (none: a document without them).
std::string LaidOut(const json& document, const std::string* elements) {
  std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  const size_t transfer = text.find("\n  \"transfer\": {");
  for (size_t i = 0; elements != nullptr && i < std::size(kOneLineArrays); ++i) {
    const std::string key = kOneLineArrays[i];
    const std::string empty = "\n    \"" + key + "\": \"\"";
    const size_t at = transfer == std::string::npos ? transfer : text.find(empty, transfer);
    if (at != std::string::npos) {
      text.replace(at, empty.size(), "\n    \"" + key + "\": [" + elements[i] + "]");
    }
  }
  return text;
}

// An array's elements as the writer puts them, without the brackets.
std::string Elements(const json& array) {
  const std::string text = array.dump();
  return text.substr(1, text.size() - 2);
}

// A report laid out as this program writes it: where its transfer holds
// both picture arrays, each on one line; otherwise simply indented.
std::string ReportLayout(json document) {
  const auto transfer = document.find("transfer");
  json* arrays[std::size(kOneLineArrays)] = {};
  for (size_t i = 0; i < std::size(kOneLineArrays); ++i) {
    if (transfer == document.end() || !transfer->is_object()) break;
    const auto array = transfer->find(kOneLineArrays[i]);
    if (array != transfer->end() && array->is_array()) arrays[i] = &*array;
  }
  if (std::find(std::begin(arrays), std::end(arrays), nullptr) != std::end(arrays)) {
    return LaidOut(document, nullptr);
  }
  std::string elements[std::size(kOneLineArrays)];
  for (size_t i = 0; i < std::size(kOneLineArrays); ++i) {
    elements[i] = Elements(*arrays[i]);
    *arrays[i] = "";
  }
  return LaidOut(document, elements);
}

// A report's time, read strictly and with its zone.
void ReportTime(const std::string& text, const char* what) {
  std::string why;
  if (!platform::ParseTime(text, {}, &why)) {
    throw NotAReport(std::string("a ") + what + " that is no ISO 8601 time: " + why);
  }
}

Report FromObject(const json& object) {
  Report report;
  report.format = kFirstFormat;  // what a report without "format" is
  FromJson(object, report);
  return report;
}

}  // namespace

std::string ReportJson(const Report& report) {
  return ReportLayout(ToJson(report, report.format));
}

std::optional<ReportParts> SplitReport(std::string_view json_text) {
  json document = json::parse(json_text.begin(), json_text.end(), nullptr, false);
  if (!document.is_object()) return std::nullopt;
  const auto transfer = document.find("transfer");
  if (transfer == document.end() || !transfer->is_object()) return std::nullopt;
  ReportParts parts;
  std::string* elements[] = {&parts.dnl, &parts.sweep};
  static_assert(std::size(elements) == std::size(kOneLineArrays));
  for (size_t i = 0; i < std::size(kOneLineArrays); ++i) {
    const auto array = transfer->find(kOneLineArrays[i]);
    if (array == transfer->end() || !array->is_array()) return std::nullopt;
    *elements[i] = Elements(*array);
    *array = "";
  }
  parts.document = document.dump(-1, ' ', false, json::error_handler_t::replace);
  return parts;
}

std::string JoinReport(const ReportParts& parts) {
  const json document = json::parse(parts.document, nullptr, false);
  if (!document.is_object()) return "";
  const std::string elements[] = {parts.dnl, parts.sweep};
  static_assert(std::size(elements) == std::size(kOneLineArrays));
  return LaidOut(document, elements);
}

Report ReadReport(std::string_view json_text) {
  const json object = json::parse(json_text.begin(), json_text.end(), nullptr, false);
  return FromObject(object.is_object() ? object : json::object());
}

Report ParseReport(std::string_view json_text) {
  json object;
  try {
    object = json::parse(json_text.begin(), json_text.end());
  } catch (const json::exception& error) {
    // "[json.exception.parse_error.101] parse error at line 1, ...": the
    // library's tag says nothing to a reader; where and what does.
    const std::string what = error.what();
    const size_t tag = what.find("] ");
    throw NotAReport("not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
  }
  if (!object.is_object()) throw NotAReport("not a JSON object");
  if (const auto format = object.find("format"); format != object.end()) {
    int form = 0;
    if (!FromJson(*format, form) || form < kFirstFormat) {
      throw NotAReport("a format (\"format\") that is no whole number from 1 up");
    }
  }
  Report report = FromObject(object);
  if (report.started.empty()) throw NotAReport("no start time (\"started\")");
  if (report.station.empty()) throw NotAReport("no station (\"station\")");
  if (report.verdict != kPass && report.verdict != kFail) {
    throw NotAReport("no verdict PASS or FAIL");
  }
  if (const auto checks = object.find("checks"); checks == object.end() || !checks->is_array()) {
    throw NotAReport("no checks (\"checks\")");
  }
  // Read on machines of any zone: a time says its own.
  ReportTime(report.started, "start time (\"started\")");
  if (!report.ended.empty()) ReportTime(report.ended, "end time (\"ended\")");
  return report;
}

std::string CanonicalJson(std::string_view json_text) {
  json report = json::parse(json_text, nullptr, false);
  if (!report.is_object()) return "";
  report.erase("record_id");
  report.erase("check_id");
  return report.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string WithoutCustomerAndNote(std::string_view json_text) {
  Report report = ParseReport(json_text);
  if (!report.customer && !report.note) return std::string(json_text);
  report.customer.reset();
  report.note.reset();
  return ReportJson(report);
}

std::string WithRecordId(std::string_view stored_json, int64_t id) {
  json report = json::parse(stored_json.begin(), stored_json.end(), nullptr, false);
  if (!report.is_object()) report = json::object();
  report["record_id"] = id;
  return report.dump();
}

ReportsToImport ReportsInFile(std::string_view text) {
  const json parsed = json::parse(text.begin(), text.end(), nullptr, false);
  // Laid out as aiocheck writes a report, so that the report an export
  // carried is stored again as it was written.
  const auto without_id = [](json report) {
    if (!report.is_object()) return report.dump(2) + "\n";
    report.erase("record_id");
    return ReportLayout(std::move(report));
  };
  ReportsToImport file;
  if (parsed.is_array()) {
    file.from_array = true;
    for (const json& element : parsed) file.reports.push_back(without_id(element));
  } else if (parsed.is_object() && parsed.contains("record_id")) {
    file.reports.push_back(without_id(parsed));
  } else {
    file.reports.emplace_back(text);
  }
  return file;
}

}  // namespace check_report
