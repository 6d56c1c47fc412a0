// The x86 port instructions a traced program may execute: in and out with the
// port as an 8-bit immediate or in DX, on AL, AX or EAX, with at most an
// operand-size prefix before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tracer {

struct PortInstruction {
  bool is_in;        // in: the port's bytes go to the accumulator
  int width;         // bytes: 1 (AL), 2 (AX), 4 (EAX)
  bool port_in_dx;   // else the immediate below
  uint8_t port_imm;  // the port, when given as an immediate
  size_t length;     // bytes of the instruction, prefix included
};

// The instruction at code (size bytes read there), or none when it is no
// port instruction.
std::optional<PortInstruction> DecodePortInstruction(const uint8_t* code, size_t size);

}  // namespace tracer
