#include "sim/model/veltrix_card.h"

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

// The analog side of a setup, in multiplexer channels 0..15.
AnalogInputs::Setup InputsSetup(const CardSetup& setup) {
  AnalogInputs::Setup inputs;
  inputs.lowest_volts = setup.range == InputRange::kBipolar ? -kSpanVolts / 2 : 0.0;
  inputs.signals = setup.signals;
  for (const int input : setup.faults.input_open) inputs.open.push_back(input - 1);
  for (const LinePair& pair : setup.faults.inputs_shorted) {
    inputs.tied.push_back({pair.a - 1, pair.b - 1});
  }
  inputs.dac = setup.faults.dac_transfer;
  inputs.comparator_offset_lsb = setup.faults.comparator_offset_lsb;
  inputs.noise_lsb = setup.noise_lsb;
  inputs.seed = setup.seed;
  return inputs;
}

constexpr int kDigitalLines = 8;
constexpr int kCodeBits = 12;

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

double VeltrixCard::CodeToVolts(uint16_t code, InputRange range) {
  const double offset = range == InputRange::kBipolar ? kSpanVolts / 2 : 0.0;
  return code * kSpanVolts / kCodesPerSpan - offset;
}

VeltrixCard::VeltrixCard(const CardSetup& setup, IsaBus& bus)
    : bus_(bus),
      eeprom_(setup.eeprom),
      range_(setup.range),
      jumper_(setup.jumper),
      digital_inputs_(setup.digital_inputs),
      inputs_(InputsSetup(setup)),
      output_stuck_(setup.faults.digital_output_stuck, kDigitalLines),
      input_stuck_(setup.faults.digital_input_stuck, kDigitalLines),
      shorted_lines_(TiedGroups(setup.faults.digital_shorted, 0, kDigitalLines)),
      digital_faulty_(output_stuck_.any() || input_stuck_.any() || !shorted_lines_.empty()),
      dac_stuck_(setup.faults.dac_bit_stuck, kCodeBits),
      trial_stuck_(setup.faults.trial_bit_stuck, kCodeBits) {
  set_dac_to_input(setup.dac_to_input);
  for (int input = 1; input <= kInputs; ++input) set_input_volts(input, setup.inputs[input - 1]);
  eeprom_.set_ignore_writes(setup.eeprom_faulty);
  address_ = AddressFromEeprom();
  Sample();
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
      // A trial step: the next conversion's channel writes take a new sample.
      channel_written_last_ = false;
      held_ = false;
      break;
    case kRegTrialHigh: {
      const auto channel = static_cast<uint8_t>(value >> kMuxShift);
      trial_code_ = static_cast<uint16_t>(((value & kTrialHighBits) << 8) | (trial_code_ & 0x0FF));
      // The hold closes at the channel write that starts a conversion: one
      // that selects another channel, or one that follows a channel write
      // (the settling writes; the first of them looks like a trial step's).
      // Its sample stands through the conversion's later writes.
      const bool hold = channel != mux_channel_ || (channel_written_last_ && !held_);
      mux_channel_ = channel;
      channel_written_last_ = true;
      if (hold) {
        Sample();
        held_ = true;
      }
      break;
    }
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
      if (digital_faulty_) [[unlikely]]
        return FaultyDigitalInputs();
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
    address_ = AddressFromEeprom();
    bus_.Move(*this, address_);
  }
}

// The outputs reach the inputs through their held lines (looped back), tied
// inputs pull each other low, and held inputs read their level last.
uint8_t VeltrixCard::FaultyDigitalInputs() const {
  const uint8_t driven = digital_inputs_ ? *digital_inputs_ : digital_output_lines();
  return static_cast<uint8_t>(input_stuck_.Apply(WiredAnd(driven, shorted_lines_)));
}

uint8_t VeltrixCard::digital_input_lines() const {
  return digital_faulty_ ? FaultyDigitalInputs()
                         : (digital_inputs_ ? *digital_inputs_ : digital_outputs_);
}

void VeltrixCard::Sample() {
  if (inputs_.plain()) [[likely]] {
    held_level_ = inputs_.PlainLevel(mux_channel_, dac_output());
  } else {
    held_level_ = inputs_.Sample(mux_channel_, dac_output(), bus_.AccessNs());
  }
}

uint8_t VeltrixCard::ReadStatus() {
  const uint8_t above = comparator() ? kComparatorBit : 0;
  // The memory drives its data-out line only while selected; otherwise the
  // card's pull-up holds it high, and a conversion needs no time or call.
  if (!lines_.cs) [[likely]]
    return above | kDataOutBit;
  return above | SelectedDataOut();
}

uint8_t VeltrixCard::SelectedDataOut() const {
  return eeprom_.DataOut(bus_.AccessNs()) ? kDataOutBit : 0;
}

void VeltrixCard::set_input_volts(int input, double volts) {
  inputs_.SetCode(ChannelOf(input), VoltsToCode(volts, range_));
}

void VeltrixCard::set_input_code(int input, uint16_t code) {
  inputs_.SetCode(ChannelOf(input), code > kCodeMax ? kCodeMax : code);
}

uint16_t VeltrixCard::input_code(int input) {
  const int channel = ChannelOf(input);
  if (inputs_.plain()) return inputs_.PlainLevel(channel, dac_output());
  return inputs_.Code(channel, dac_output(), bus_.AccessNs());
}

void VeltrixCard::set_dac_to_input(int input) {
  inputs_.SetDacChannel(input == 0 ? -1 : ChannelOf(input));
}

}  // namespace sim
