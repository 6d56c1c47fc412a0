#include "records/check_identity.h"

#include <cctype>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "check_report/report_json.h"
#include "records/sha1.h"

namespace records {
namespace {

// The namespace of derived check ids (itself a random UUID, fixed here for
// good: changing it would give every old report another id).
constexpr std::string_view kReportNamespace(
    "\x5b\x0e\x61\x2c\x94\x3d\x4f\x8a\xa7\x12\xd6\x4e\x0b\x7f\x39\xc1", 16);

std::string Formatted(const std::array<uint8_t, 16>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

// The report as JSON without the store-given fields, or none.
std::string Canonical(std::string_view report_json) {
  return check_report::CanonicalJson(report_json);
}

}  // namespace

std::string NewCheckId() {
  std::array<uint8_t, 16> bytes{};
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("no random numbers for a check id");
    got += static_cast<size_t>(n);
  }
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Formatted(bytes);
}

std::string DerivedCheckId(std::string_view report_json) {
  const std::string canonical = Canonical(report_json);
  if (canonical.empty()) return "";
  const Sha1Digest digest = Sha1({kReportNamespace, canonical});
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = digest[i];
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x50);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Formatted(bytes);
}

bool IsCheckId(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

std::string ReportCheckId(std::string_view report_json) {
  return ReportCheckId(check_report::ReadReport(report_json), report_json);
}

std::string CheckIdOf(std::string_view id) {
  std::string lower(id);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string ReportCheckId(const check_report::Report& report, std::string_view report_json) {
  const std::optional<std::string>& own = report.check_id;
  return own && IsCheckId(*own) ? CheckIdOf(*own) : DerivedCheckId(report_json);
}

bool SameReport(std::string_view a, std::string_view b) {
  const std::string first = Canonical(a);
  return !first.empty() && first == Canonical(b);
}

}  // namespace records
