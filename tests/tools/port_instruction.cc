#include "tests/tools/port_instruction.h"

namespace tracer {

std::optional<PortInstruction> DecodePortInstruction(const uint8_t* code, size_t size) {
  size_t at = 0;
  // The operand-size prefix makes the wide forms 16-bit; the byte forms
  // ignore it, as the processor does.
  const bool word = size > 0 && code[0] == 0x66;
  if (word) ++at;
  if (at >= size) return std::nullopt;
  const uint8_t opcode = code[at++];
  // E4..E7: port as imm8; EC..EF: port in DX. Bit 0: AL or the wider
  // accumulator; bit 1: out.
  const bool immediate = (opcode & 0xFC) == 0xE4;
  if (!immediate && (opcode & 0xFC) != 0xEC) return std::nullopt;
  PortInstruction instruction{};
  instruction.is_in = (opcode & 0x02) == 0;
  instruction.width = (opcode & 0x01) == 0 ? 1 : word ? 2 : 4;
  instruction.port_in_dx = !immediate;
  if (immediate) {
    if (at >= size) return std::nullopt;
    instruction.port_imm = code[at++];
  }
  instruction.length = at;
  return instruction;
}

}  // namespace tracer
