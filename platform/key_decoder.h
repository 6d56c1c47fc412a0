// Turns the bytes a terminal sends for typed keys into the PC's key codes:
// characters as themselves, Enter as 13, Backspace as 8, Esc as 27, and
// function and cursor keys as 0 followed by their PC scan code.
//
// The decoder is a pure state machine over the byte stream, so a sequence
// split across reads decodes as if it came whole. An escape sequence it does
// not know is swallowed whole; it never turns into letters. A lone Esc can
// only be told from the start of a sequence by time: the reader calls Flush
// when nothing followed within its Esc delay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/key_queue.h"

namespace platform {

// PC scan codes of the keys without a character code.
namespace scan {
inline constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
}  // namespace scan

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8, whose characters become code page 437
  // bytes where the code page has them. Otherwise bytes above 127 are dropped.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  void Feed(uint8_t byte, KeyQueue& keys);
  void Feed(std::span<const uint8_t> bytes, KeyQueue& keys) {
    for (uint8_t b : bytes) Feed(b, keys);
  }
  // Nothing more came in time: a lone Esc is the Esc key, an unfinished
  // sequence or character is dropped.
  void Flush(KeyQueue& keys);
  // True while the bytes so far may be the start of a longer sequence.
  bool pending() const { return state_ != State::kGround; }

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };

  void Ground(uint8_t byte, KeyQueue& keys);
  void Sequence(uint8_t byte, KeyQueue& keys);
  void StartSequence(State state);
  void FinishCsi(uint8_t final_byte, KeyQueue& keys) const;
  void FinishSs3(uint8_t final_byte, KeyQueue& keys) const;
  void Utf8Continuation(uint8_t byte, KeyQueue& keys);

  bool utf8_;
  State state_ = State::kGround;
  bool after_cr_ = false;  // a line feed right after a carriage return is the same Enter
  // Escape sequence parameters: the first number, which parameter is being
  // read, and whether a private marker or intermediate byte made it odd.
  int first_param_ = -1;  // -1: none given
  int param_index_ = 0;
  bool odd_ = false;
  bool csi_started_ = false;
  // UTF-8 character being collected.
  uint32_t code_point_ = 0;
  int continuation_left_ = 0;
  int continuation_count_ = 0;
};

}  // namespace platform
