// The card's sixteen analog inputs as the converter's track-and-hold takes
// them: bench voltages or signals, the D/A output on the input wired to it,
// open and tied inputs, the D/A output's gain error and non-linearity, and
// the comparator's offset and noise. A card with none of these (a plain one)
// reads fixed codes and needs no time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/model/card_faults.h"
#include "sim/model/dac_transfer.h"
#include "sim/model/floating_input.h"
#include "sim/model/input_signal.h"
#include "sim/model/seeded_random.h"

namespace sim {

class AnalogInputs {
 public:
  static constexpr int kChannels = 16;

  struct Setup {
    // The volts of code 0: 0 V unipolar, -2.5 V bipolar.
    double lowest_volts = 0;
    // Per channel; kConstant: the code set by SetCode.
    std::array<InputSignal, kChannels> signals{};
    std::vector<int> open;             // channels 0..15
    std::vector<LinePair> tied;        // channels 0..15
    DacTransfer dac;                   // what the D/A channel sees of a code
    double comparator_offset_lsb = 0;  // codes
    double noise_lsb = 0;              // standard deviation, codes
    uint64_t seed = 0;
  };

  // Throws std::invalid_argument for a channel outside 0..15.
  explicit AnalogInputs(const Setup& setup);

  // A fixed code on a channel without a signal (a signal set there stays).
  void SetCode(int channel, uint16_t code) { codes_[channel] = code; }
  // The channel the D/A output drives, or -1 for none.
  void SetDacChannel(int channel) { dac_channel_ = channel; }
  int dac_channel() const { return dac_channel_; }

  // No signal, open or tied input, D/A fault, offset or noise: PlainLevel
  // is the level.
  bool plain() const { return plain_; }
  uint16_t PlainLevel(int channel, uint16_t dac_code) const {
    return channel == dac_channel_ ? dac_code : codes_[channel];
  }

  // What the comparator compares the trial code with, in whole codes, for a
  // sample taken at t (ns since the start): the input with its offset and a
  // fresh draw of noise. It may lie outside 0..4095.
  int32_t Sample(int channel, uint16_t dac_code, uint64_t t_ns);
  // The input at t as the multiplexer passes it on, 0..4095, without the
  // comparator's offset and noise.
  uint16_t Code(int channel, uint16_t dac_code, uint64_t t_ns);

 private:
  // The input at t in codes, 0..4095, not rounded.
  double Level(int channel, uint16_t dac_code, uint64_t t_ns);
  double Driven(int channel, uint16_t dac_code, uint64_t t_ns);

  double lowest_volts_;
  std::array<InputSignal, kChannels> signals_;
  std::array<uint16_t, kChannels> codes_{};
  int dac_channel_ = -1;
  uint16_t open_ = 0;                       // mask of open channels
  std::array<uint16_t, kChannels> tied_{};  // per channel: its group, or 0
  std::vector<FloatingInput> floating_;     // one per channel, used where open
  DacTransfer dac_;
  double offset_;
  double noise_;
  SeededRandom noise_random_;
  bool plain_;
};

}  // namespace sim
