// A living analog input: a periodic signal on the simulated bus clock,
// offset + volts x shape(hz x t), t in seconds since the bench started. The
// three shapes share peak and phase: each starts at the offset rising, is at
// its top a quarter period in and at its bottom three quarters in.
#pragma once

#include <cstdint>

namespace sim {

enum class SignalShape {
  kConstant,  // no signal: the input's bench voltage holds
  kSine,
  kTriangle,
  kSquare,  // 50 % duty: the top for the first half period, the bottom after
};

struct InputSignal {
  SignalShape shape = SignalShape::kConstant;
  double volts = 0;  // peak, from the offset
  double offset = 0;
  double hz = 0;

  double VoltsAt(uint64_t t_ns) const;
  double Lowest() const { return offset - volts; }
  double Highest() const { return offset + volts; }
  bool operator==(const InputSignal&) const = default;
};

}  // namespace sim
