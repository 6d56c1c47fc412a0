#include "sim/model/config_eeprom.h"

namespace sim {
namespace {

// Opcode and address bits after the start bit, then the data bits.
constexpr uint8_t kCommandClocks = 8;
constexpr uint8_t kDataClocks = 8;
constexpr uint8_t kMaxClocks = 255;
constexpr uint8_t kAddressMask = ConfigEeprom::kLocations - 1;
// Self-timed write or erase cycle: a few ms, as the family's datasheets give.
constexpr uint64_t kWriteCycleNs = 4'000'000;

constexpr uint8_t kOpRead = 0b10;
constexpr uint8_t kOpWrite = 0b01;
constexpr uint8_t kOpErase = 0b11;
// Opcode 00 takes its meaning from the two top address bits.
constexpr uint8_t kSubWriteDisable = 0b00;
constexpr uint8_t kSubWriteAll = 0b01;
constexpr uint8_t kSubEraseAll = 0b10;
constexpr uint8_t kSubWriteEnable = 0b11;

}  // namespace

ConfigEeprom::ConfigEeprom(const Image& image) : contents_(image) {}

void ConfigEeprom::SetLines(bool cs, bool sk, bool di, uint64_t now_ns) {
  // An edge counts only with CS already high, and takes DI as it was set up
  // before the edge.
  const bool rising = cs_ && cs && !sk_ && sk;
  const bool deselected = cs_ && !cs;
  const bool taken_di = di_;
  cs_ = cs;
  sk_ = sk;
  di_ = di;
  if (Busy(now_ns)) return;  // the decoder was reset when the cycle began
  if (deselected) {
    OnDeselect(now_ns);
  } else if (rising) {
    OnClock(taken_di);
  }
}

bool ConfigEeprom::DataOut(uint64_t now_ns) const {
  if (!cs_) return true;
  if (Busy(now_ns)) return false;
  return data_out_;
}

void ConfigEeprom::OnClock(bool di) {
  switch (phase_) {
    case Phase::kWaitStart:
      if (di) {
        phase_ = Phase::kCommand;
        clocks_ = 0;
        shift_ = 0;
      }
      return;
    case Phase::kReading:
      ShiftOut();
      return;
    case Phase::kCommand:
    case Phase::kWriteData:
      shift_ = static_cast<uint16_t>((shift_ << 1) | (di ? 1 : 0));
      break;
    case Phase::kComplete:
      break;
  }
  if (clocks_ < kMaxClocks) ++clocks_;
  if (phase_ == Phase::kCommand && clocks_ == kCommandClocks) {
    Decode();
  } else if (phase_ == Phase::kWriteData && clocks_ == kCommandClocks + kDataClocks) {
    phase_ = Phase::kComplete;
  }
}

void ConfigEeprom::Decode() {
  const uint8_t opcode = (shift_ >> 6) & 0b11;
  location_ = shift_ & kAddressMask;
  phase_ = Phase::kComplete;
  switch (opcode) {
    case kOpRead:
      phase_ = Phase::kReading;
      out_bit_ = 0;
      data_out_ = false;  // the dummy zero before the data
      return;
    case kOpWrite:
      pending_ = Pending::kWrite;
      phase_ = Phase::kWriteData;
      return;
    case kOpErase:
      pending_ = Pending::kErase;
      return;
    default:
      break;
  }
  switch (location_ >> 4) {
    case kSubWriteEnable:
      write_enabled_ = true;
      return;
    case kSubWriteDisable:
      write_enabled_ = false;
      return;
    case kSubEraseAll:
      pending_ = Pending::kEraseAll;
      return;
    case kSubWriteAll:
      pending_ = Pending::kWriteAll;
      phase_ = Phase::kWriteData;
      return;
  }
}

void ConfigEeprom::ShiftOut() {
  data_out_ = ((contents_[location_] >> (7 - out_bit_)) & 1) != 0;
  if (++out_bit_ == 8) {
    out_bit_ = 0;
    location_ = (location_ + 1) & kAddressMask;  // sequential read
  }
}

void ConfigEeprom::OnDeselect(uint64_t now_ns) {
  uint8_t needed = kCommandClocks;
  if (pending_ == Pending::kWrite || pending_ == Pending::kWriteAll) needed += kDataClocks;
  const bool execute = pending_ != Pending::kNone && phase_ == Phase::kComplete &&
                       clocks_ == needed && write_enabled_;
  if (execute) {
    busy_until_ns_ = now_ns + kWriteCycleNs;
    if (!ignore_writes_) Program();
  }
  phase_ = Phase::kWaitStart;
  pending_ = Pending::kNone;
  data_out_ = true;
}

void ConfigEeprom::Program() {
  const uint8_t data = shift_ & 0xFF;
  bool changed = false;
  auto store = [&changed](uint8_t& cell, uint8_t value) {
    changed = changed || cell != value;
    cell = value;
  };
  switch (pending_) {
    case Pending::kWrite:
      store(contents_[location_], data);
      break;
    case Pending::kErase:
      store(contents_[location_], 0xFF);
      break;
    case Pending::kEraseAll:
      for (uint8_t& cell : contents_) store(cell, 0xFF);
      break;
    case Pending::kWriteAll:
      for (uint8_t& cell : contents_) store(cell, data);
      break;
    case Pending::kNone:
      return;
  }
  if (changed && on_change) on_change(contents_);
}

}  // namespace sim
