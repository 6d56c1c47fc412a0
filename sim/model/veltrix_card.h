// The VELTRIX card on the simulated bus: four byte registers, sixteen analog
// inputs behind a multiplexer and a comparator against a 12-bit trial D/A, a
// 12-bit D/A output, eight digital outputs and inputs, and the configuration
// memory whose location 0 gives the card its address.
//
// Its register map, memory layout and address rule: sim/veltrix_card_registers.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/model/analog_inputs.h"
#include "sim/model/card_faults.h"
#include "sim/model/config_eeprom.h"
#include "sim/model/input_signal.h"
#include "sim/model/isa_bus.h"
#include "sim/model/veltrix_card_registers.h"

namespace sim {

// 0..5 V, or -2.5..+2.5 V with code 2048 at 0 V.
enum class InputRange { kUnipolar, kBipolar };

struct CardSetup {
  // Location 0: the address / 8; 1..6: the serial number.
  std::array<uint8_t, card::kImageSize> eeprom{};
  // The address jumper: the card answers at 0x200 whatever location 0 holds.
  bool jumper = false;
  InputRange range = InputRange::kUnipolar;
  // Volts on the analog inputs, input 1 first.
  std::array<double, 16> inputs{};
  // The input (1..16) wired to the D/A output; 0 for none.
  int dac_to_input = 16;
  // A fixed byte on the digital inputs; nullopt: the outputs looped back.
  std::optional<uint8_t> digital_inputs;
  // A memory that accepts writes and erases on its lines but keeps its contents.
  bool eeprom_faulty = false;
  // Faults of the card; none by default.
  CardFaults faults;
  // Per input, a signal in place of its voltage in inputs (kConstant: none).
  std::array<InputSignal, 16> signals{};
  // The converter's noise: its standard deviation in codes, drawn per sample.
  double noise_lsb = 0;
  // Of the noise and the open inputs' wandering: the same seed, the same run.
  uint64_t seed = 0;

  bool operator==(const CardSetup&) const = default;

  // At 0x200, serial "VX0001", unipolar, the inputs at DefaultInputVolts().
  static CardSetup Default();
  // Location 0 = address / 8, locations 1..6 the serial number (at most six
  // characters; unused ones stay erased), the rest erased (0xFF).
  static std::array<uint8_t, card::kImageSize> Image(uint16_t address, std::string_view serial);
  // The voltages of the default inputs 1..15 (input 16 carries the D/A).
  static std::array<double, 16> DefaultInputVolts();
};

class VeltrixCard : public BusDevice {
 public:
  // Powers up at the address its memory (or the jumper) gives and attaches
  // there; detaches when destroyed. Throws std::invalid_argument for a fault
  // that does not fit the card (bit 12, input 17, an input tied to itself).
  VeltrixCard(const CardSetup& setup, IsaBus& bus);
  ~VeltrixCard() override;
  VeltrixCard(const VeltrixCard&) = delete;
  VeltrixCard& operator=(const VeltrixCard&) = delete;

  void Write(uint8_t offset, uint8_t value) override;
  uint8_t Read(uint8_t offset) override;

  // Where the card answers now.
  uint16_t address() const { return address_; }
  // The registers as written.
  uint16_t dac_code() const { return dac_code_; }
  uint8_t digital_outputs() const { return digital_outputs_; }
  uint16_t trial_code() const { return trial_code_; }
  uint8_t mux_channel() const { return mux_channel_; }
  // What the faults make of them: the D/A output's code, the comparison
  // D/A's code, the output lines' levels, and the comparator bit and digital
  // inputs as a read would give them now.
  uint16_t dac_output() const { return dac_stuck_.Apply(dac_code_); }
  uint16_t comparison_code() const { return trial_stuck_.Apply(trial_code_); }
  uint8_t digital_output_lines() const {
    return static_cast<uint8_t>(output_stuck_.Apply(digital_outputs_));
  }
  uint8_t digital_input_lines() const;
  bool comparator() const { return comparison_code() > held_level_; }
  InputRange range() const { return range_; }
  // The configuration lines as the card drives them now, and the data-out
  // line as it shows at simulated time now_ns.
  card::ConfigLines config_lines(uint64_t now_ns) const {
    return {lines_.cs, lines_.sk, lines_.di, eeprom_.DataOut(now_ns)};
  }

  // input 1..16. Volts are converted in the card's range and clamped.
  void set_input_volts(int input, double volts);
  void set_input_code(int input, uint16_t code);
  // The code on input 1..16 now (the D/A output's if wired to it), without
  // the comparator's offset and noise.
  uint16_t input_code(int input);
  void set_digital_inputs(std::optional<uint8_t> inputs) { digital_inputs_ = inputs; }
  // The input wired to the D/A output, 1..16, or 0 for none.
  void set_dac_to_input(int input);
  void set_jumper(bool jumper) { jumper_ = jumper; }

  const std::array<uint8_t, card::kImageSize>& eeprom() const { return eeprom_.contents(); }
  ConfigEeprom& config_eeprom() { return eeprom_; }
  void set_eeprom_faulty(bool faulty) { eeprom_.set_ignore_writes(faulty); }

  // The code of volts in a range: rounded to the nearest code, clamped to 0..4095.
  static uint16_t VoltsToCode(double volts, InputRange range);
  // The volts a code stands for in a range (code 2048 is 0 V bipolar): the
  // D/A output's voltage, which an input wired to it reads as that code.
  static double CodeToVolts(uint16_t code, InputRange range);

 private:
  uint16_t AddressFromEeprom() const {
    return card::PowerUpAddress(eeprom_.contents()[card::kAddressLocation], jumper_);
  }
  void WriteDac(uint8_t value);
  void WriteConfigLines(uint8_t value);
  uint8_t ReadStatus();
  [[gnu::noinline]] uint8_t SelectedDataOut() const;
  [[gnu::noinline]] uint8_t FaultyDigitalInputs() const;
  // The track-and-hold takes the selected input: the one clock read and
  // noise draw of a conversion.
  void Sample();

  IsaBus& bus_;
  ConfigEeprom eeprom_;
  InputRange range_;
  bool jumper_;
  std::optional<uint8_t> digital_inputs_;
  AnalogInputs inputs_;
  StuckBits output_stuck_;
  StuckBits input_stuck_;
  std::vector<uint16_t> shorted_lines_;  // groups of digital inputs tied
  bool digital_faulty_;
  StuckBits dac_stuck_;
  StuckBits trial_stuck_;
  // What the comparator compares with: the input as last sampled, with the
  // comparator's offset and noise, in codes (may lie outside 0..4095).
  int32_t held_level_ = 0;
  // The last write to the trial registers was a channel write (no trial
  // step since), and a sample was taken since the last trial step: one
  // sample a conversion, at its hold. At power-up no step has run, so the
  // first channel write starts a conversion.
  bool channel_written_last_ = true;
  bool held_ = false;
  uint16_t address_ = 0;
  uint16_t trial_code_ = 0;
  uint16_t dac_code_ = 0;
  uint8_t mux_channel_ = 0;
  uint8_t digital_outputs_ = 0;
  card::ConfigLines lines_;  // dout unused: the memory drives it
};

}  // namespace sim
