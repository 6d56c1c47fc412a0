#include "records/record_limits.h"

#include <cmath>
#include <optional>
#include <utility>

namespace records {
namespace {

constexpr size_t kMostItems = 64;
constexpr size_t kMostReadings = 256;
constexpr size_t kMostFaults = 4096;

std::string TooLong(const std::string& field, const std::string& text, size_t most) {
  const size_t length = Characters(text);
  if (length <= most) return "";
  return field + ": " + std::to_string(length) + " characters, more than " + std::to_string(most);
}

std::string TooMany(const char* what, size_t count, size_t most) {
  if (count <= most) return "";
  return std::to_string(count) + " " + what + ", more than " + std::to_string(most);
}

// A serial as aiocheck writes the card's six bytes (platform::ShownBytes):
// printable ASCII but the backslash, or \xNN with upper-case digits.
bool SixCardBytes(const std::string& serial) {
  size_t bytes = 0;
  for (size_t i = 0; i < serial.size(); ++bytes) {
    const auto c = static_cast<unsigned char>(serial[i]);
    if (c == '\\') {
      const auto hex = [&](size_t k) {
        return k < serial.size() &&
               ((serial[k] >= '0' && serial[k] <= '9') || (serial[k] >= 'A' && serial[k] <= 'F'));
      };
      if (i + 1 >= serial.size() || serial[i + 1] != 'x' || !hex(i + 2) || !hex(i + 3)) {
        return false;
      }
      i += 4;
    } else if (c >= 0x20 && c < 0x7F) {
      ++i;
    } else {
      return false;
    }
  }
  return bytes == 6;
}

std::string NotFinite(const char* field, const std::optional<double>& value) {
  return value && !std::isfinite(*value) ? std::string(field) + ": not a finite number" : "";
}

}  // namespace

std::string TextTooLong(const std::string& field, const std::string& text) {
  return TooLong(field, text, kLongestText);
}

std::string FirstCharacters(const std::string& text, size_t most) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == most) {
      return text.substr(0, i);
    }
  }
  return text;
}

std::string ReportTextBroken(const check_report::Report& report) {
  std::string why;
  const auto first = [&why](std::string reason) {
    if (why.empty()) why = std::move(reason);
  };
  if (report.operator_full_name) {
    first(TextTooLong("operator_full_name", *report.operator_full_name));
  }
  if (const auto& w = report.workshop) {
    first(TextTooLong("workshop name", w->name));
    first(TextTooLong("workshop contact", w->contact));
    first(TextTooLong("workshop station", w->station));
    first(TooMany("workshop address lines", w->address.size(), kMostAddressLines));
    for (const std::string& line : w->address) first(TextTooLong("a workshop address line", line));
  }
  if (const auto& e = report.expect_file) {
    first(TextTooLong("expect_file file", e->file));
    first(TextTooLong("expect_file sha256", e->sha256));
    first(TextTooLong("expect_file plug", e->plug));
  }
  return why;
}

size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::string OutOfRange(const char* field, int64_t value, int64_t lowest, int64_t highest) {
  if (value >= lowest && value <= highest) return "";
  return std::string(field) + " " + std::to_string(value) + ": not " + std::to_string(lowest) +
         " to " + std::to_string(highest);
}

std::string LimitBroken(const CheckRecord& r) {
  std::string why;
  const auto first = [&why](std::string reason) {
    if (why.empty()) why = std::move(reason);
  };
  first(TooLong("station", r.station, kLongestText));
  first(TooLong("operator", r.operator_name, kLongestText));
  first(TooLong("program", r.program, kLongestText));
  first(TooLong("version", r.version, kLongestText));
  first(TooLong("range", r.range, kLongestText));
  for (const auto& [field, text] :
       {std::pair{"order", &r.terms.order}, std::pair{"customer", &r.terms.customer},
        std::pair{"note", &r.terms.note}}) {
    if (*text) first(TooLong(field, **text, kLongestText));
  }
  if (r.terms.not_complete) {
    first(TooLong("not_complete", *r.terms.not_complete, kLongestEvidence));
  }
  if (r.serial && !SixCardBytes(*r.serial)) {
    first("serial: not six bytes as aiocheck writes them (printable ASCII or \\xNN)");
  }
  first(TooLong("text report", r.report_text, kLongestTextReport));
  first(TooMany("checks", r.items.size(), kMostItems));
  first(TooMany("input readings", r.readings.size(), kMostReadings));
  first(TooMany("faults", r.faults.size(), kMostFaults));
  for (const CheckItem& item : r.items) {
    first(TooLong("a check's name", item.name, kLongestText));
    first(TooLong("a check's status", item.status, kLongestText));
    first(TooLong("a check's evidence", item.evidence, kLongestEvidence));
    for (const auto& value :
         {item.offset_codes, item.gain_percent, item.inl_codes, item.dnl_codes, item.noise_codes,
          item.noise_limit, item.conversion_us, item.deviation_percent, item.offset_limit,
          item.gain_limit, item.inl_limit, item.dnl_limit, item.time_limit_percent,
          item.offset_acceptance, item.gain_acceptance, item.inl_acceptance, item.dnl_acceptance,
          item.noise_acceptance, item.time_acceptance_percent}) {
      first(NotFinite("a check's figure", value));
    }
  }
  for (const InputReading& reading : r.readings) {
    for (const auto& value : {reading.volts, reading.expected, reading.code}) {
      first(NotFinite("an input's reading", value));
    }
  }
  for (const NamedFault& fault : r.faults) {
    first(TooLong("a fault's kind", fault.kind, kLongestText));
    first(NotFinite("a fault's volts", fault.volts));
    first(NotFinite("a fault's offset", fault.offset_codes));
  }
  return why;
}

}  // namespace records
