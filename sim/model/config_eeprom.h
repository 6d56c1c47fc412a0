// The card's configuration memory: a 93Cxx-family Microwire serial EEPROM of
// 64 locations of 8 bits, addressed with 6 bits. The card drives its chip
// select, clock and data-in lines from REG_DAC writes with bit 7 set and shows
// its data-out line on bit 1 of the REG_TRIAL_LOW read.
//
// This is a device model written from the part's published behaviour, not
// from the program that talks to it, so that it catches a wrong link:
// - Bits are taken on the rising SK edge while CS is high. DI must be set up
//   before the edge: the level it had before the call that raises SK is the
//   one taken, and an edge in the same call that raises CS is no clock.
// - Clocks with DI low before the start bit are ignored; CS low resets the
//   decoder at any point.
// - READ drives the dummy 0 from the edge that takes A0, then D7..D0 one per
//   edge, and goes on with the next location (wrapping 63 to 0) while CS
//   stays high.
// - EWEN and EWDS act once their last address bit is in. WRITE, ERASE, ERAL
//   and WRAL act only when CS falls after exactly their number of clocks and
//   while writing is enabled; the contents change at once and a 4 ms
//   self-timed cycle follows, during which the part ignores its inputs and,
//   with CS high, shows busy (0) on DO.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

class ConfigEeprom {
 public:
  static constexpr int kLocations = 64;
  using Image = std::array<uint8_t, kLocations>;

  explicit ConfigEeprom(const Image& image);

  // The three input lines as the card now drives them, at simulated time
  // now_ns (never earlier than the previous call).
  void SetLines(bool cs, bool sk, bool di, uint64_t now_ns);
  // The data-out line: true (high) whenever the memory does not drive it.
  bool DataOut(uint64_t now_ns) const;

  const Image& contents() const { return contents_; }
  // A faulty part: every write and erase is accepted on the lines but changes
  // nothing.
  void set_ignore_writes(bool ignore) { ignore_writes_ = ignore; }
  // Called after every write or erase cycle that changed the contents, with
  // the new contents (the bench saves its image there).
  std::function<void(const Image&)> on_change;

 private:
  enum class Phase : uint8_t {
    kWaitStart,  // selected or idle, waiting for a 1 on DI
    kCommand,    // taking the opcode and address bits
    kWriteData,  // taking the data bits of WRITE or WRAL
    kReading,    // shifting out the dummy 0, then data
    kComplete,   // all bits taken; further clocks only spoil a write
  };
  // A programming instruction waiting for CS to fall.
  enum class Pending : uint8_t { kNone, kWrite, kErase, kEraseAll, kWriteAll };

  void OnClock(bool di);
  void Decode();
  void ShiftOut();
  void OnDeselect(uint64_t now_ns);
  void Program();
  bool Busy(uint64_t now_ns) const { return now_ns < busy_until_ns_; }

  Image contents_;
  bool ignore_writes_ = false;
  bool cs_ = false;
  bool sk_ = false;
  bool di_ = false;
  bool write_enabled_ = false;  // off at power-up
  bool data_out_ = true;        // DO while selected and not busy
  Phase phase_ = Phase::kWaitStart;
  Pending pending_ = Pending::kNone;
  uint8_t clocks_ = 0;  // clocks after the start bit, saturating
  uint16_t shift_ = 0;  // bits after the start bit, the latest in bit 0
  uint8_t location_ = 0;
  uint8_t out_bit_ = 0;  // data bits of location_ already shifted out
  uint64_t busy_until_ns_ = 0;
};

}  // namespace sim
