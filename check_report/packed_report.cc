#include "check_report/packed_report.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "check_report/report.h"
#include "check_report/report_json.h"

namespace check_report {
namespace {

// The compact form's first line; no JSON text begins with "#".
constexpr std::string_view kMark = "#veltrix packed report 1\n";

// The longest list a compact form holds: four times a 16 MiB report's.
constexpr size_t kLongestList = size_t{1} << 26;

// A plot value is a number written to a hundredth (plot codes: a whole
// code without a fraction). Its hundredths, where the text is exactly what
// Hundredths writes back; a whole part of at most 15 digits.
std::string HundredthsText(int64_t hundredths) {
  const bool negative = hundredths < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(hundredths) : hundredths;
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 100);
  const unsigned fraction = magnitude % 100;
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

std::optional<int64_t> TextHundredths(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view digits = whole.substr(!whole.empty() && whole[0] == '-' ? 1 : 0);
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  int64_t value = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ptr !=
      digits.data() + digits.size()) {
    return std::nullopt;
  }
  value *= 100;
  if (point != std::string_view::npos) {
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.size() > 2) return std::nullopt;
    for (size_t i = 0; i < 2; ++i) {
      const char digit = i < fraction.size() ? fraction[i] : '0';
      if (digit < '0' || digit > '9') return std::nullopt;
      value += (digit - '0') * (i == 0 ? 10 : 1);
    }
  }
  if (whole[0] == '-') value = -value;
  if (HundredthsText(value) != text) return std::nullopt;  // not as written back
  return value;
}

// "0,1,2.5" as hundredths; nullopt where an element is not written as
// HundredthsText writes it.
std::optional<std::vector<int64_t>> ListHundredths(std::string_view elements) {
  std::vector<int64_t> values;
  while (!elements.empty()) {
    const size_t comma = elements.find(',');
    const std::optional<int64_t> value = TextHundredths(elements.substr(0, comma));
    if (!value || values.size() == kLongestList) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string_view::npos) break;
    elements.remove_prefix(comma + 1);
    if (elements.empty()) return std::nullopt;  // a trailing comma
  }
  return values;
}

std::string ListText(const std::vector<int64_t>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i != 0) text += ',';
    text += HundredthsText(values[i]);
  }
  return text;
}

// Bits, first bit the highest of the first byte.
class BitWriter {
 public:
  void Put(uint64_t value, int bits) {
    for (int b = bits - 1; b >= 0; --b) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> b) & 1U) bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_ % 8));
      ++used_;
    }
  }
  // Exponential-Golomb of order k: small values in few bits, any in some.
  void Golomb(uint64_t value, int k) {
    const uint64_t high = (value >> k) + 1;
    const int width = static_cast<int>(std::bit_width(high));
    Put(0, width - 1);
    Put(high, width);
    Put(value, k);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  size_t used_ = 0;
};

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  std::optional<uint64_t> Get(int bits) {
    uint64_t value = 0;
    for (int b = 0; b < bits; ++b) {
      if (at_ / 8 >= bytes_.size()) return std::nullopt;
      const unsigned byte = static_cast<unsigned char>(bytes_[at_ / 8]);
      value = value << 1 | ((byte >> (7 - at_ % 8)) & 1U);
      ++at_;
    }
    return value;
  }
  std::optional<uint64_t> Golomb(int k) {
    int zeros = 0;
    for (;;) {
      const std::optional<uint64_t> bit = Get(1);
      if (!bit) return std::nullopt;
      if (*bit == 1) break;
      if (++zeros > 62) return std::nullopt;
    }
    const std::optional<uint64_t> rest = Get(zeros);
    const std::optional<uint64_t> low = Get(k);
    if (!rest || !low) return std::nullopt;
    const uint64_t high = (uint64_t{1} << zeros | *rest) - 1;
    if (k > 0 && high >> (64 - k) != 0) return std::nullopt;
    return high << k | *low;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

uint64_t Zigzag(int64_t value) {
  return (static_cast<uint64_t>(value) << 1) ^ (value < 0 ? ~uint64_t{0} : 0);
}
int64_t Unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

int GolombBits(uint64_t value, int k) {
  return 2 * static_cast<int>(std::bit_width((value >> k) + 1)) - 1 + k;
}

constexpr int kLargestOrder = 24;

// Residuals, mostly 0 where the prediction holds: each run of zeros as its
// length, each other value by its zigzag code less one, in the order k that
// takes fewest bits. Written "k bits" (the bits in base64).
std::string Base64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

std::string Residuals(const std::vector<int64_t>& residuals) {
  uint64_t cost[kLargestOrder + 1] = {};
  for (const int64_t r : residuals) {
    if (r == 0) continue;
    for (int k = 0; k <= kLargestOrder; ++k) cost[k] += GolombBits(Zigzag(r) - 1, k);
  }
  const int k = static_cast<int>(std::min_element(std::begin(cost), std::end(cost)) - cost);
  BitWriter bits;
  uint64_t run = 0;
  for (const int64_t r : residuals) {
    if (r == 0) {
      ++run;
      continue;
    }
    bits.Golomb(run, 0);
    bits.Golomb(Zigzag(r) - 1, k);
    run = 0;
  }
  bits.Golomb(run, 0);
  return std::to_string(k) + " " + Base64(bits.bytes());
}

std::optional<std::vector<int64_t>> ReadResiduals(int k, std::string_view code, size_t count) {
  const std::optional<std::string> bytes = FromBase64(code);
  if (!bytes || k < 0 || k > kLargestOrder || count > kLongestList) return std::nullopt;
  BitReader bits(*bytes);
  std::vector<int64_t> residuals;
  residuals.reserve(count);
  for (;;) {
    const std::optional<uint64_t> run = bits.Golomb(0);
    if (!run || *run > count - residuals.size()) return std::nullopt;
    residuals.insert(residuals.end(), *run, 0);
    if (residuals.size() == count) return residuals;
    const std::optional<uint64_t> value = bits.Golomb(k);
    if (!value || *value == ~uint64_t{0}) return std::nullopt;
    residuals.push_back(Unzigzag(*value + 1));
  }
}

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    for (size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0U);
    }
    for (size_t j = 0; j < 4; ++j) {
      text += j <= n ? kDigits[(group >> (18 - 6 * j)) & 63U] : '=';
    }
  }
  return text;
}

std::optional<std::string> FromBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      const char* digit = c == '=' ? nullptr : std::find(kDigits, kDigits + 64, c);
      if (c == '=') {
        if (i + 4 != text.size() || j < 2) return std::nullopt;
        ++pad;
      } else if (digit == kDigits + 64 || pad != 0) {
        return std::nullopt;
      }
      group = group << 6 | (digit ? static_cast<uint32_t>(digit - kDigits) : 0U);
    }
    for (int j = 0; j < 3 - pad; ++j) bytes += static_cast<char>((group >> (16 - 8 * j)) & 0xFFU);
  }
  return bytes;
}

// The DNL at plot position i as the writer gives it, from the sweep's step
// at code from + i and the line's slope: the step in codes over the slope,
// less one, held as a float and written to a hundredth. 0 where there is
// no step or the figure is no plot number.
int64_t PredictedDnl(const std::vector<int64_t>& sweep, int64_t from, double slope, size_t i) {
  const int64_t code = from + static_cast<int64_t>(i);
  if (code < 0 || code + 1 >= static_cast<int64_t>(sweep.size())) return 0;
  // In doubles: a damaged form's readings may be any two numbers.
  const double step =
      (static_cast<double>(sweep[code + 1]) - static_cast<double>(sweep[code])) / 100;
  const double dnl = slope > 0 ? step / slope - 1 : step - 1;
  if (!(std::abs(dnl) < 1e12)) return 0;
  const double hundredths = std::round(static_cast<double>(static_cast<float>(dnl)) * 100);
  return static_cast<int64_t>(hundredths);
}

// Reads "a b c ..." words from a line.
class Words {
 public:
  explicit Words(std::string_view line) : line_(line) {}
  std::string_view Next() {
    const size_t end = std::min(line_.find(' '), line_.size());
    const std::string_view word = line_.substr(0, end);
    line_.remove_prefix(std::min(end + 1, line_.size()));
    return word;
  }
  template <class T>
  bool Number(T& value, int base = 10) {
    const std::string_view word = Next();
    return !word.empty() &&
           std::from_chars(word.data(), word.data() + word.size(), value, base).ptr ==
               word.data() + word.size();
  }
  bool AtEnd() const { return line_.empty(); }

 private:
  std::string_view line_;
};

// The sweep: "count first step k bits", each reading the one before plus
// the step (the commonest), plus its residual.
std::string SweepCode(const std::vector<int64_t>& sweep) {
  if (sweep.empty()) return "0 0 0 0 ";
  std::vector<int64_t> steps;
  for (size_t i = 1; i < sweep.size(); ++i) steps.push_back(sweep[i] - sweep[i - 1]);
  int64_t step = 0;
  if (!steps.empty()) {
    std::vector<int64_t> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    size_t best = 0;
    for (size_t i = 0, run = 1; i < sorted.size(); ++i, ++run) {
      if (i + 1 < sorted.size() && sorted[i + 1] == sorted[i]) continue;
      if (run > best) best = run, step = sorted[i];
      run = 0;
    }
  }
  for (int64_t& s : steps) s -= step;
  return std::to_string(sweep.size()) + " " + std::to_string(sweep[0]) + " " +
         std::to_string(step) + " " + Residuals(steps);
}

std::optional<std::vector<int64_t>> ReadSweep(std::string_view line) {
  Words words(line);
  size_t count = 0;
  int64_t first = 0, step = 0;
  int k = 0;
  if (!words.Number(count) || !words.Number(first) || !words.Number(step) || !words.Number(k)) {
    return std::nullopt;
  }
  const std::string_view bits = words.Next();
  if (!words.AtEnd()) return std::nullopt;
  if (count == 0) return std::vector<int64_t>{};
  std::optional<std::vector<int64_t>> sweep = ReadResiduals(k, bits, count - 1);
  if (!sweep) return std::nullopt;
  sweep->insert(sweep->begin(), first);
  for (size_t i = 1; i < sweep->size(); ++i) {
    (*sweep)[i] =
        static_cast<int64_t>(static_cast<uint64_t>((*sweep)[i]) +
                             static_cast<uint64_t>((*sweep)[i - 1]) + static_cast<uint64_t>(step));
  }
  return sweep;
}

// The DNL: "count from slope k bits", each the step recomputed from the
// sweep plus its residual; the slope as the bits of the double.
std::string DnlCode(const std::vector<int64_t>& dnl, const std::vector<int64_t>& sweep,
                    int64_t from, double slope) {
  std::vector<int64_t> residuals;
  residuals.reserve(dnl.size());
  for (size_t i = 0; i < dnl.size(); ++i) {
    residuals.push_back(
        static_cast<int64_t>(static_cast<uint64_t>(dnl[i]) -
                             static_cast<uint64_t>(PredictedDnl(sweep, from, slope, i))));
  }
  char bits[17];
  const auto end = std::to_chars(bits, bits + 16, std::bit_cast<uint64_t>(slope), 16).ptr;
  return std::to_string(dnl.size()) + " " + std::to_string(from) + " " + std::string(bits, end) +
         " " + Residuals(residuals);
}

std::optional<std::vector<int64_t>> ReadDnl(std::string_view line,
                                            const std::vector<int64_t>& sweep) {
  Words words(line);
  size_t count = 0;
  int64_t from = 0;
  uint64_t slope_bits = 0;
  int k = 0;
  if (!words.Number(count) || !words.Number(from) || !words.Number(slope_bits, 16) ||
      !words.Number(k)) {
    return std::nullopt;
  }
  const std::string_view bits = words.Next();
  if (!words.AtEnd() || from < 0 || from > static_cast<int64_t>(sweep.size())) return std::nullopt;
  std::optional<std::vector<int64_t>> dnl = ReadResiduals(k, bits, count);
  if (!dnl) return std::nullopt;
  const auto slope = std::bit_cast<double>(slope_bits);
  for (size_t i = 0; i < dnl->size(); ++i) {
    (*dnl)[i] = static_cast<int64_t>(static_cast<uint64_t>((*dnl)[i]) +
                                     static_cast<uint64_t>(PredictedDnl(sweep, from, slope, i)));
  }
  return dnl;
}

// The line from at on, and at moved past its end.
std::optional<std::string_view> Line(std::string_view text, size_t& at) {
  const size_t end = text.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(at, end - at);
  at = end + 1;
  return line;
}

}  // namespace

bool IsPackedReport(std::string_view stored) {
  return stored.substr(0, kMark.size()) == kMark;
}

std::string PackedReport(std::string_view report_json) {
  const std::optional<ReportParts> parts = SplitReport(report_json);
  if (!parts) return std::string(report_json);
  const std::optional<std::vector<int64_t>> sweep = ListHundredths(parts->sweep);
  const std::optional<std::vector<int64_t>> dnl = ListHundredths(parts->dnl);
  if (!sweep || !dnl) return std::string(report_json);
  // The line the DNL was figured against: the gain's, from the first code
  // (read from the document without the arrays: a sixth of the text).
  const Report report = ReadReport(parts->document);
  int64_t from = 0;
  double slope = 1;
  if (report.transfer) {
    const int64_t first = report.transfer->first_code.value_or(0);
    if (first >= 0 && first <= static_cast<int64_t>(sweep->size())) from = first;
    const double gain = report.transfer->gain_percent.value_or(0);
    if (std::isfinite(gain)) slope = 1 + gain / 100;
  }
  std::string packed(kMark);
  packed += SweepCode(*sweep) + "\n" + DnlCode(*dnl, *sweep, from, slope) + "\n" + parts->document;
  if (packed.size() >= report_json.size() || UnpackedReport(packed) != report_json) {
    return std::string(report_json);
  }
  return packed;
}

std::string UnpackedReport(std::string_view stored) {
  if (!IsPackedReport(stored)) return std::string(stored);
  size_t at = kMark.size();
  const std::optional<std::string_view> sweep_line = Line(stored, at);
  const std::optional<std::string_view> dnl_line = Line(stored, at);
  if (!sweep_line || !dnl_line) return std::string(stored);
  const std::optional<std::vector<int64_t>> sweep = ReadSweep(*sweep_line);
  if (!sweep) return std::string(stored);
  const std::optional<std::vector<int64_t>> dnl = ReadDnl(*dnl_line, *sweep);
  if (!dnl) return std::string(stored);
  ReportParts parts;
  parts.document = stored.substr(at);
  parts.sweep = ListText(*sweep);
  parts.dnl = ListText(*dnl);
  std::string report = JoinReport(parts);
  return report.empty() ? std::string(stored) : report;
}

}  // namespace check_report
