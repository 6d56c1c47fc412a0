#include "aiocheck/digital_analysis.h"

namespace aiocheck {
namespace {

bool Bit(uint8_t value, int bit) {
  return (value >> bit) & 1u;
}

// The patterns where bit is written `level` and read otherwise.
uint32_t Errors(std::span<const DigitalRead> reads, int bit, bool level) {
  uint32_t set = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    if (Bit(reads[i].written, bit) == level && Bit(reads[i].read, bit) != level) set |= 1u << i;
  }
  return set;
}

uint32_t Written(std::span<const DigitalRead> reads, int bit, bool level) {
  uint32_t set = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    if (Bit(reads[i].written, bit) == level) set |= 1u << i;
  }
  return set;
}

// The AND of bit with partners differs from bit exactly where bit is 1 and
// some partner is 0.
uint32_t ShortErrors(std::span<const DigitalRead> reads, int bit, uint8_t partners) {
  uint32_t set = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    const uint8_t w = reads[i].written;
    if (Bit(w, bit) && (w & partners) != partners) set |= 1u << i;
  }
  return set;
}

DigitalLineFault Explain(std::span<const DigitalRead> reads, int bit, uint32_t low_errors,
                         uint32_t high_errors) {
  using Kind = DigitalLineFault::Kind;
  if (high_errors == 0 && low_errors == Written(reads, bit, true)) return {Kind::kStuck, bit, 0};
  if (low_errors == 0 && high_errors == Written(reads, bit, false)) return {Kind::kStuck, bit, 1};
  if (high_errors == 0) {
    // The partners: bits whose lone 0 (all other lines 1) pulls this one down.
    uint8_t partners = 0;
    for (size_t i = 0; i < reads.size(); ++i) {
      const uint8_t zeros = static_cast<uint8_t>(~reads[i].written);
      if (((low_errors >> i) & 1u) && zeros != 0 && (zeros & (zeros - 1)) == 0 &&
          !Bit(zeros, bit)) {
        partners |= zeros;
      }
    }
    if (partners != 0 && ShortErrors(reads, bit, partners) == low_errors) {
      return {Kind::kShorted, bit, -1, partners};
    }
  }
  return {Kind::kUnexplained, bit};
}

}  // namespace

DigitalResult AnalyseDigital(std::span<const DigitalRead> reads) {
  DigitalResult result;
  for (const DigitalRead& r : reads) result.failing_patterns += r.written != r.read;
  uint8_t reported_shorts = 0;
  for (int bit = 0; bit < 8; ++bit) {
    const uint32_t low_errors = Errors(reads, bit, true);    // written 1, read 0
    const uint32_t high_errors = Errors(reads, bit, false);  // written 0, read 1
    if (low_errors == 0 && high_errors == 0) continue;
    const DigitalLineFault fault = Explain(reads, bit, low_errors, high_errors);
    if (fault.kind == DigitalLineFault::Kind::kShorted) {
      // Its partners name this bit too; one entry per short.
      if (Bit(reported_shorts, bit)) continue;
      reported_shorts |= fault.partners;
    }
    result.faults.push_back(fault);
  }
  return result;
}

}  // namespace aiocheck
