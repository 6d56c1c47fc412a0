/*
 * Formats each bus access straight into the log file's buffer, without a temporary string;
 * FormatLine runs the same PutLine on a local array, so both give identical text.
 */
#include "sim/recording/port_log.h"

namespace sim {
namespace {

constexpr char kHex[] = "0123456789abcdef";

char* PutDecimal(char* out, uint64_t v) {
  // Digits come out lowest first and are copied back reversed; 20 hold any uint64_t, and zero
  // still yields one.
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *out++ = digits[--n];
  return out;
}

// Lower-case hex with at least min_digits digits.
char* PutHex(char* out, unsigned v, int min_digits) {
  // Stops at four digits, enough for a 16-bit port: 0x1302 keeps all four, 0x5 with min_digits 3
  // becomes 0x005.
  int digits = 1;
  while (digits < 4 && (v >> (4 * digits))) ++digits;
  if (digits < min_digits) digits = min_digits;
  *out++ = '0';
  *out++ = 'x';
  for (int i = digits - 1; i >= 0; --i) *out++ = kHex[(v >> (4 * i)) & 0xF];
  return out;
}

// Formats one line (without the line end) at out; returns its end. At most
// 20 + 1 + 3 + 1 + 3 + 6 + 1 + 4 characters.
char* PutLine(char* out, bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) {
  out = PutDecimal(out, now_ns / 1000);
  *out++ = '.';
  // Keeps leading zeros: 5 ns ends as "0.005".
  const unsigned fraction = static_cast<unsigned>(now_ns % 1000);
  *out++ = static_cast<char>('0' + fraction / 100);
  *out++ = static_cast<char>('0' + fraction / 10 % 10);
  *out++ = static_cast<char>('0' + fraction % 10);
  *out++ = ' ';
  if (is_write) {
    *out++ = 'o';
    *out++ = 'u';
    *out++ = 't';
  } else {
    *out++ = 'i';
    *out++ = 'n';
  }
  *out++ = ' ';
  out = PutHex(out, port, 3);
  *out++ = ' ';
  return PutHex(out, value, 2);
}

}  // namespace

void PortLog::OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) {
  // Covers the longest line, 37 characters plus its end; reserving it whole keeps it in one
  // buffer, so the limit cuts between lines.
  char* const start = file_.Reserve(64);
  char* end = PutLine(start, is_write, port, value, now_ns);
  *end++ = '\n';
  file_.Commit(static_cast<size_t>(end - start));
}

void PortLog::Limit(uint64_t bytes) {
  // At most 60 characters, within kMaxCutLine.
  file_.Limit(bytes, "cut: the log reached its limit of " + std::to_string(bytes) + " bytes");
}

std::string PortLog::FormatLine(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) {
  char line[64];
  return std::string(line, PutLine(line, is_write, port, value, now_ns));
}

}  // namespace sim
