// Turns the bytes a terminal sends for typed keys into the PC's key codes:
// characters as themselves, Enter as 13, Backspace as 8, Esc as 27, and
// function and cursor keys as 0 followed by their PC scan code.
//
// The decoder is a pure state machine over the byte stream, so a sequence
// split across reads decodes as if it came whole. An escape sequence it does
// not know is swallowed whole; it never turns into letters or digits. A lone
// Esc can only be told from the start of a sequence by time: the reader calls
// Flush when nothing followed within its Esc delay. A begun sequence keeps
// taking its bytes however they are split, each within the delay of the one
// before (a slow line, SSH), so no part of it reads as typed keys. When the
// delay passes with the sequence unfinished, Flush drops it whole and the
// bytes after it are keys again: an Alt+[ or a stalled link never swallows
// what is typed later. A byte that cannot continue a sequence (a control
// key, Esc) ends it, dropped.
//
// Esc with a printable key right after it is Alt with that key, which no
// prompt takes: both are dropped. Mouse reports (X10 "ESC [ M" with its three
// bytes, SGR and urxvt forms) and bracketed paste markers are swallowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/key_codes.h"
#include "platform/key_queue.h"

namespace terminal {

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8, whose characters become code page 437
  // bytes where the code page has them. Otherwise bytes above 127 are dropped.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  void Feed(uint8_t byte, platform::KeyQueue& keys);
  void Feed(std::span<const uint8_t> bytes, platform::KeyQueue& keys) {
    for (uint8_t b : bytes) Feed(b, keys);
  }
  // Nothing more came in the Esc delay: a lone Esc is the Esc key; an escape
  // sequence or a character cut short is dropped whole.
  void Flush(platform::KeyQueue& keys);
  // True while bytes so far are not yet a key (a lone Esc, part of a
  // sequence or of a character): the reader then calls Flush when its Esc
  // delay passes after the last byte with nothing more.
  bool pending() const {
    return state_ != State::kGround && !(state_ == State::kReportTail && held_count_ == 0);
  }

  // A cursor position report (ESC [ row ; column R) is awaited: while one
  // is, such a report is an answer, taken apart from the keys (another is
  // what it always is, a report or a modified F3), and the rest of one cut
  // by the Esc delay is dropped too, never read as digits.
  void ExpectReport() { ++reports_expected_; }
  void ForgetReports() { reports_expected_ = 0; }
  // The answers decoded since the last call.
  uint32_t TakeReports() {
    const uint32_t n = reports_answered_;
    reports_answered_ = 0;
    return n;
  }

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,
    kCsi,
    kCsiBracket,
    kSs3,
    kMouse,
    kUtf8,
    kReportTail,  // after a cut that may have been an awaited report's start
  };

  void Ground(uint8_t byte, platform::KeyQueue& keys);
  void Sequence(uint8_t byte, platform::KeyQueue& keys);
  bool IsUtf8Lead(uint8_t byte) const;
  void StartCharacter(uint8_t lead, bool drop);
  void StartSequence(State state);
  void FinishCsi(uint8_t final_byte, platform::KeyQueue& keys);
  void FinishSs3(uint8_t final_byte, platform::KeyQueue& keys) const;
  void Utf8Continuation(uint8_t byte, platform::KeyQueue& keys);
  void ReportTail(uint8_t byte, platform::KeyQueue& keys);
  void ReleaseHeld(platform::KeyQueue& keys);
  void Answer();

  bool utf8_;
  State state_ = State::kGround;
  bool after_cr_ = false;  // a line feed right after a carriage return is the same Enter
  // Escape sequence parameters: the first number, which parameter is being
  // read, and whether a private marker or intermediate byte made it odd.
  int first_param_ = -1;  // -1: none given
  int param_index_ = 0;
  bool odd_ = false;
  bool csi_started_ = false;
  int mouse_bytes_left_ = 0;  // of an X10 mouse report
  // UTF-8 character being collected; dropped when it came with Alt.
  bool drop_character_ = false;
  uint32_t code_point_ = 0;
  int continuation_left_ = 0;
  int continuation_count_ = 0;
  // Awaited and decoded position reports; the digits after a cut held until
  // the report's end shows whether they were one.
  uint32_t reports_expected_ = 0;
  uint32_t reports_answered_ = 0;
  uint8_t held_[16] = {};
  int held_count_ = 0;
};

}  // namespace terminal
