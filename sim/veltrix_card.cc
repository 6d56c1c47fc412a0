#include "sim/veltrix_card.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace sim {
namespace {

constexpr double kSpanVolts = 5.0;
constexpr double kCodesPerSpan = 4096.0;

// Register offsets from the card's address.
constexpr uint8_t kRegDigital = 0;
constexpr uint8_t kRegTrialLow = 1;
constexpr uint8_t kRegTrialHigh = 2;
constexpr uint8_t kRegDac = 3;

// REG_DAC bits.
constexpr uint8_t kConfigSelect = 0x80;
constexpr uint8_t kDacHighHalf = 0x40;
constexpr uint8_t kDacHalfBits = 0x3F;
constexpr uint8_t kLineCs = 0x01;
constexpr uint8_t kLineSk = 0x02;
constexpr uint8_t kLineDi = 0x04;
constexpr uint8_t kReload = 0x08;

// REG_TRIAL_LOW read bits.
constexpr uint8_t kComparatorBit = 0x01;
constexpr uint8_t kDataOutBit = 0x02;

int ChannelOf(int input) {
  if (input < 1 || input > 16) {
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

std::array<uint8_t, 64> CardSetup::Image(uint16_t address, std::string_view serial) {
  if (serial.size() > 6) throw std::invalid_argument("a VELTRIX serial number has six characters");
  std::array<uint8_t, 64> image;
  image.fill(0xFF);
  image[0] = static_cast<uint8_t>(address >> 3);
  for (size_t i = 0; i < serial.size(); ++i) image[1 + i] = static_cast<uint8_t>(serial[i]);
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
  for (int input = 1; input <= 16; ++input) set_input_volts(input, setup.inputs[input - 1]);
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
      mux_channel_ = value >> 4;
      trial_code_ = static_cast<uint16_t>(((value & 0x0F) << 8) | (trial_code_ & 0x0FF));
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
    dac_code_ = static_cast<uint16_t>((half << 6) | (dac_code_ & 0x03F));
  } else {
    dac_code_ = static_cast<uint16_t>((dac_code_ & 0xFC0) | half);
  }
}

void VeltrixCard::WriteConfigLines(uint8_t value) {
  chip_select_ = value & kLineCs;
  eeprom_.SetLines(chip_select_, value & kLineSk, value & kLineDi, bus_.AccessNs());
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
  if (!chip_select_) [[likely]]
    return comparator | kDataOutBit;
  return comparator | SelectedDataOut();
}

uint8_t VeltrixCard::SelectedDataOut() const {
  return eeprom_.DataOut(bus_.AccessNs()) ? kDataOutBit : 0;
}

uint16_t VeltrixCard::AddressFromMemory() const {
  if (jumper_) return kJumperAddress;
  return (eeprom_.contents()[0] * 8) & IsaBus::kPortMask;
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
