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

#include "sim/config_eeprom.h"
#include "sim/isa_bus.h"
#include "sim/veltrix_card_registers.h"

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
  // there; detaches when destroyed.
  VeltrixCard(const CardSetup& setup, IsaBus& bus);
  ~VeltrixCard() override;
  VeltrixCard(const VeltrixCard&) = delete;
  VeltrixCard& operator=(const VeltrixCard&) = delete;

  void Write(uint8_t offset, uint8_t value) override;
  uint8_t Read(uint8_t offset) override;

  // Where the card answers now.
  uint16_t address() const { return address_; }
  uint16_t dac_code() const { return dac_code_; }
  uint8_t digital_outputs() const { return digital_outputs_; }
  uint16_t trial_code() const { return trial_code_; }
  uint8_t mux_channel() const { return mux_channel_; }
  InputRange range() const { return range_; }
  // The configuration lines as the card drives them now, and the data-out
  // line as it shows at simulated time now_ns.
  card::ConfigLines config_lines(uint64_t now_ns) const {
    return {lines_.cs, lines_.sk, lines_.di, eeprom_.DataOut(now_ns)};
  }

  // input 1..16. Volts are converted in the card's range and clamped.
  void set_input_volts(int input, double volts);
  void set_input_code(int input, uint16_t code);
  // The code the comparator sees on input 1..16 (the D/A code if wired to it).
  uint16_t input_code(int input) const;
  void set_digital_inputs(std::optional<uint8_t> inputs) { digital_inputs_ = inputs; }
  // The input wired to the D/A output, 1..16, or 0 for none.
  void set_dac_to_input(int input);
  void set_jumper(bool jumper) { jumper_ = jumper; }

  const std::array<uint8_t, card::kImageSize>& eeprom() const { return eeprom_.contents(); }
  ConfigEeprom& config_memory() { return eeprom_; }
  void set_eeprom_faulty(bool faulty) { eeprom_.set_ignore_writes(faulty); }

  // The code of volts in a range: rounded to the nearest code, clamped to 0..4095.
  static uint16_t VoltsToCode(double volts, InputRange range);

 private:
  uint16_t AddressFromMemory() const {
    return card::PowerUpAddress(eeprom_.contents()[card::kAddressLocation], jumper_);
  }
  void WriteDac(uint8_t value);
  void WriteConfigLines(uint8_t value);
  uint8_t ReadStatus();
  [[gnu::noinline]] uint8_t SelectedDataOut() const;

  IsaBus& bus_;
  ConfigEeprom eeprom_;
  InputRange range_;
  bool jumper_;
  std::optional<uint8_t> digital_inputs_;
  // Channel 0..15; the D/A-wired one is read from dac_code_, not from here.
  std::array<uint16_t, 16> input_codes_{};
  int dac_channel_;  // 0..15, or -1 for none
  uint16_t address_ = 0;
  uint16_t trial_code_ = 0;
  uint16_t dac_code_ = 0;
  uint8_t mux_channel_ = 0;
  uint8_t digital_outputs_ = 0;
  card::ConfigLines lines_;  // dout unused: the memory drives it
};

}  // namespace sim
