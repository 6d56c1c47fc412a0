#include "sim/veltrix_card.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace sim {
namespace {

using namespace card;

constexpr double kCodesPerSpan = kCodeMax + 1.0;

int ChannelOf(int input) {
  if (input < 1 || input > kInputs) {
    throw std::out_of_range("VELTRIX input " + std::to_string(input) + " is not 1..16");
  }
  return input - 1;
}

}  // namespace

std::array<double, 16> CardSetup::DefaultInputVolts() {
  // Half-volt steps over the whole range, then four odd values; 5 V lies above
  // the top code and reads 4095. Input 16 carries the D/A output.
  return {0.000, 0.500, 1.000, 1.500, 2.000, 2.500, 3.000, 3.500,
          4.000, 4.500, 5.000, 0.100, 1.234, 3.300, 4.750, 0.000};
}

CardSetup CardSetup::Default() {
  CardSetup setup;
  setup.eeprom = Image(0x200, "VX0001");
  setup.inputs = DefaultInputVolts();
  return setup;
}

std::array<uint8_t, kImageSize> CardSetup::Image(uint16_t address, std::string_view serial) {
  if (serial.size() > kSerialLength) {
    throw std::invalid_argument("a VELTRIX serial number has six characters");
  }
  std::array<uint8_t, kImageSize> image;
  image.fill(kErased);
  image[kAddressLocation] = AddressCode(address);
  for (size_t i = 0; i < serial.size(); ++i) {
    image[kSerialLocation + i] = static_cast<uint8_t>(serial[i]);
  }
  return image;
}

uint16_t VeltrixCard::VoltsToCode(double volts, InputRange range) {
  const double offset = range == InputRange::kBipolar ? kSpanVolts / 2 : 0.0;
  const double code = std::floor((volts + offset) * kCodesPerSpan / kSpanVolts + 0.5);
  if (!(code > 0)) return 0;  // also NaN
  if (code > kCodeMax) return kCodeMax;
  return static_cast<uint16_t>(code);
}

VeltrixCard::VeltrixCard(const CardSetup& setup, IsaBus& bus)
    : bus_(bus),
      eeprom_(setup.eeprom),
      range_(setup.range),
      jumper_(setup.jumper),
      digital_inputs_(setup.digital_inputs) {
  set_dac_to_input(setup.dac_to_input);
  for (int input = 1; input <= kInputs; ++input) set_input_volts(input, setup.inputs[input - 1]);
  eeprom_.set_ignore_writes(setup.eeprom_faulty);
  address_ = AddressFromMemory();
  bus_.Attach(*this, address_);
}

VeltrixCard::~VeltrixCard() {
  bus_.Detach(*this);
}

void VeltrixCard::Write(uint8_t offset, uint8_t value) {
  switch (offset) {
    case kRegDigital:
      digital_outputs_ = value;
      break;
    case kRegTrialLow:
      trial_code_ = static_cast<uint16_t>((trial_code_ & 0xF00) | value);
      break;
    case kRegTrialHigh:
      mux_channel_ = value >> kMuxShift;
      trial_code_ = static_cast<uint16_t>(((value & kTrialHighBits) << 8) | (trial_code_ & 0x0FF));
      break;
    case kRegDac:
      if (value & kConfigSelect) {
        WriteConfigLines(value);
      } else {
        WriteDac(value);
      }
      break;
  }
}

uint8_t VeltrixCard::Read(uint8_t offset) {
  switch (offset) {
    case kRegDigital:
      return digital_inputs_ ? *digital_inputs_ : digital_outputs_;
    case kRegTrialLow:
      return ReadStatus();
    default:
      return 0xFF;  // no register: nothing drives the bus
  }
}

void VeltrixCard::WriteDac(uint8_t value) {
  const uint16_t half = value & kDacHalfBits;
  if (value & kDacHighHalf) {
    dac_code_ = static_cast<uint16_t>((half << kDacHalfShift) | (dac_code_ & kDacHalfBits));
  } else {
    dac_code_ = static_cast<uint16_t>((dac_code_ & (kDacHalfBits << kDacHalfShift)) | half);
  }
}

void VeltrixCard::WriteConfigLines(uint8_t value) {
  lines_.cs = value & kLineCs;
  lines_.sk = value & kLineSk;
  lines_.di = value & kLineDi;
  eeprom_.SetLines(lines_.cs, lines_.sk, lines_.di, bus_.AccessNs());
  if (value & kReload) {
    address_ = AddressFromMemory();
    bus_.Move(*this, address_);
  }
}

uint8_t VeltrixCard::ReadStatus() {
  const uint16_t input = mux_channel_ == dac_channel_ ? dac_code_ : input_codes_[mux_channel_];
  const uint8_t comparator = trial_code_ > input ? kComparatorBit : 0;
  // The memory drives its data-out line only while selected; otherwise the
  // card's pull-up holds it high, and a conversion needs no time or call.
  if (!lines_.cs) [[likely]]
    return comparator | kDataOutBit;
  return comparator | SelectedDataOut();
}

uint8_t VeltrixCard::SelectedDataOut() const {
  return eeprom_.DataOut(bus_.AccessNs()) ? kDataOutBit : 0;
}

void VeltrixCard::set_input_volts(int input, double volts) {
  input_codes_[ChannelOf(input)] = VoltsToCode(volts, range_);
}

void VeltrixCard::set_input_code(int input, uint16_t code) {
  input_codes_[ChannelOf(input)] = code > kCodeMax ? kCodeMax : code;
}

uint16_t VeltrixCard::input_code(int input) const {
  const int channel = ChannelOf(input);
  return channel == dac_channel_ ? dac_code_ : input_codes_[channel];
}

void VeltrixCard::set_dac_to_input(int input) {
  dac_channel_ = input == 0 ? -1 : ChannelOf(input);
}

}  // namespace sim
