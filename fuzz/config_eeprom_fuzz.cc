// The simulated configuration memory under arbitrary line changes: its
// contents change only through a WRITE, ERASE, ERAL or WRAL that an EWEN
// enabled, and exactly as a small reference decoder of the 93Cxx protocol
// here says. The reference reads each chip-select period as a whole (start
// bit, then the bits clocked in) instead of as the part's bit-by-bit state
// machine, so the two share no code and few ways to be wrong alike.
//
// Input: byte 0 bit 0 = a faulty part that ignores writes; then one byte per
// line change: bits 0..2 = CS, SK, DI, bits 3..7 = the time since the last
// change (0..15 us, or 0.5..8 ms to reach past a write cycle).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sim/model/config_eeprom.h"

namespace {

using Image = sim::ConfigEeprom::Image;

constexpr uint64_t kWriteCycleNs = 4'000'000;  // the part's self-timed cycle

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "config_eeprom_fuzz: %s\n", what);
  std::abort();
}

class ReferenceEeprom {
 public:
  ReferenceEeprom(const Image& image, bool faulty) : contents_(image), faulty_(faulty) {}

  void SetLines(bool cs, bool sk, bool di, uint64_t now_ns) {
    const bool rising = cs_ && cs && !sk_ && sk;  // DI as it was before the edge
    const bool falling = cs_ && !cs;
    const bool taken = di_;
    cs_ = cs;
    sk_ = sk;
    di_ = di;
    if (Busy(now_ns)) return;  // a write cycle: inputs ignored
    if (falling) {
      EndSession(now_ns);
    } else if (rising) {
      Clock(taken);
    }
  }
  bool Busy(uint64_t now_ns) const { return now_ns < busy_until_ns_; }
  const Image& contents() const { return contents_; }

 private:
  void Clock(bool di) {
    if (!started_) {
      started_ = di;  // zeros before the start bit are ignored
      return;
    }
    if (clocks_ < 16) bits_ = (bits_ << 1) | (di ? 1u : 0u);
    if (clocks_ < 1000) ++clocks_;
    if (clocks_ == 8 && (bits_ >> 6 & 0b11) == 0b00) {
      const uint32_t sub = (bits_ >> 4) & 0b11;
      if (sub == 0b11) enabled_ = true;   // EWEN
      if (sub == 0b00) enabled_ = false;  // EWDS
    }
  }
  void EndSession(uint64_t now_ns) {
    if (started_ && enabled_ && (clocks_ == 8 || clocks_ == 16)) Program(now_ns);
    started_ = false;
    clocks_ = 0;
    bits_ = 0;
  }

  void Program(uint64_t now_ns) {
    const uint32_t command = clocks_ == 16 ? bits_ >> 8 : bits_;
    const uint32_t op = command >> 6 & 0b11;
    const uint32_t sub = command >> 4 & 0b11;
    const size_t location = command & 0x3F;
    const uint8_t data = bits_ & 0xFF;
    bool acts = false;
    Image after = contents_;
    if (op == 0b01 && clocks_ == 16) {  // WRITE
      after[location] = data;
      acts = true;
    } else if (op == 0b11 && clocks_ == 8) {  // ERASE
      after[location] = 0xFF;
      acts = true;
    } else if (op == 0b00 && sub == 0b10 && clocks_ == 8) {  // ERAL
      after.fill(0xFF);
      acts = true;
    } else if (op == 0b00 && sub == 0b01 && clocks_ == 16) {  // WRAL
      after.fill(data);
      acts = true;
    }
    if (!acts) return;
    busy_until_ns_ = now_ns + kWriteCycleNs;
    if (!faulty_) contents_ = after;
  }

  Image contents_;
  bool faulty_;
  bool cs_ = false;
  bool sk_ = false;
  bool di_ = false;
  bool enabled_ = false;
  uint64_t busy_until_ns_ = 0;
  bool started_ = false;
  int clocks_ = 0;     // after the start bit, up to 1000
  uint32_t bits_ = 0;  // the first 16 of them, the latest in bit 0
};

uint64_t StepNs(uint8_t code) {
  return code < 16 ? code * uint64_t{1'000} : (code - 15) * uint64_t{500'000};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool faulty = (data[0] & 1) != 0;
  Image image;
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 37 + 11);

  sim::ConfigEeprom part(image);
  part.set_ignore_writes(faulty);
  int changes = 0;
  part.on_change = [&](const Image& now) {
    Check(now == part.contents(), "on_change was not given the contents");
    ++changes;
  };
  ReferenceEeprom reference(image, faulty);

  uint64_t now_ns = 0;
  for (size_t i = 1; i < size; ++i) {
    const uint8_t byte = data[i];
    const bool cs = byte & 1;
    const bool sk = byte & 2;
    const bool di = byte & 4;
    now_ns += StepNs(byte >> 3);
    const Image before = reference.contents();
    part.SetLines(cs, sk, di, now_ns);
    reference.SetLines(cs, sk, di, now_ns);
    Check(part.contents() == reference.contents(), "the contents differ from the reference's");
    const int expected_changes = reference.contents() != before ? 1 : 0;
    Check(changes == expected_changes, "on_change was not called once per change");
    changes = 0;
    if (!cs) Check(part.DataOut(now_ns), "data out driven while not selected");
    if (cs && reference.Busy(now_ns)) Check(!part.DataOut(now_ns), "not busy during a write cycle");
  }
  return 0;
}
