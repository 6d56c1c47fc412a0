#include "sim/model/analog_inputs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sim {
namespace {

constexpr double kCodesPerVolt = 4096 / 5.0;
constexpr double kTopCode = 4095;

void CheckChannel(int channel) {
  if (channel < 0 || channel >= AnalogInputs::kChannels) {
    throw std::invalid_argument("channel " + std::to_string(channel) + " is not 0..15");
  }
}

std::vector<FloatingInput> FloatingInputs(uint64_t seed) {
  std::vector<FloatingInput> inputs;
  for (uint64_t channel = 0; channel < AnalogInputs::kChannels; ++channel) {
    inputs.emplace_back(SeededRandom::Derive(seed, 1 + channel));
  }
  return inputs;
}

}  // namespace

AnalogInputs::AnalogInputs(const Setup& setup)
    : lowest_volts_(setup.lowest_volts),
      signals_(setup.signals),
      floating_(FloatingInputs(setup.seed)),
      dac_(setup.dac),
      offset_(setup.comparator_offset_lsb),
      noise_(setup.noise_lsb),
      noise_random_(SeededRandom::Derive(setup.seed, 0)) {
  for (const int channel : setup.open) {
    CheckChannel(channel);
    open_ = static_cast<uint16_t>(open_ | (1u << channel));
  }
  for (const uint16_t group : TiedGroups(setup.tied, 0, kChannels)) {
    for (int channel = 0; channel < kChannels; ++channel) {
      if (group & (1u << channel)) tied_[channel] = group;
    }
  }
  const bool signals = std::any_of(signals_.begin(), signals_.end(), [](const InputSignal& s) {
    return s.shape != SignalShape::kConstant;
  });
  const bool tied = !setup.tied.empty();
  plain_ = !signals && open_ == 0 && !tied && dac_.ideal() && offset_ == 0 && noise_ == 0;
}

double AnalogInputs::Driven(int channel, uint16_t dac_code, uint64_t t_ns) {
  // An open input floats whatever would drive it, the D/A included.
  if (open_ & (1u << channel)) return floating_[static_cast<size_t>(channel)].CodeAt(t_ns);
  if (channel == dac_channel_) return std::clamp(dac_.Level(dac_code), 0.0, kTopCode);
  const InputSignal& signal = signals_[static_cast<size_t>(channel)];
  if (signal.shape == SignalShape::kConstant) return codes_[static_cast<size_t>(channel)];
  const double level = (signal.VoltsAt(t_ns) - lowest_volts_) * kCodesPerVolt;
  return std::clamp(level, 0.0, kTopCode);
}

double AnalogInputs::Level(int channel, uint16_t dac_code, uint64_t t_ns) {
  const uint16_t group = tied_[static_cast<size_t>(channel)];
  if (group == 0) return Driven(channel, dac_code, t_ns);
  // Tied inputs settle at the mean of what drives them.
  double sum = 0;
  int members = 0;
  for (int other = 0; other < kChannels; ++other) {
    if (group & (1u << other)) {
      sum += Driven(other, dac_code, t_ns);
      ++members;
    }
  }
  return sum / members;
}

int32_t AnalogInputs::Sample(int channel, uint16_t dac_code, uint64_t t_ns) {
  double level = Level(channel, dac_code, t_ns) + offset_;
  if (noise_ > 0) level += noise_ * noise_random_.Gaussian();
  return static_cast<int32_t>(std::floor(level + 0.5));
}

uint16_t AnalogInputs::Code(int channel, uint16_t dac_code, uint64_t t_ns) {
  return static_cast<uint16_t>(std::floor(Level(channel, dac_code, t_ns) + 0.5));
}

}  // namespace sim
