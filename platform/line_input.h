// Number entry from an echoed typed line: the console's ReadLineInt.
//
// A line is typed at the cursor with echo; Backspace takes back the last
// character, Enter ends the line and moves the cursor to column 1 of the next
// row. Only printable characters are taken, and no more than fit on the
// cursor's row (at most kMaxLine), so an entry never writes outside its field.
// What is typed beyond the field is dropped, and the word it cut short (or,
// when the cut fell between words, the cut part alone) reads as invalid:
// 40 digits with leading zeros must not read as the zeros that fit.
// Numbers are read from the line one blank-separated word at a time; the rest
// of the line stays pending for the next call.
//
// A word that is not a decimal integer (an optional sign and digits) or does
// not fit in 32 bits reads as kInvalidEntry, -1: every prompt of the programs
// refuses it and asks again, as it does for a number outside its range.
#pragma once

#include <array>
#include <cstdint>

#include "platform/key_source.h"
#include "platform/screen_buffer.h"

namespace platform {

class LineInput {
 public:
  static constexpr int kMaxLine = 20;
  static constexpr int32_t kInvalidEntry = -1;

  // Keys come from keys; the echo goes to screen at its cursor.
  LineInput(KeySource& keys, ScreenBuffer& screen) : keys_(keys), screen_(screen) {}

  int32_t ReadInt();
  // Forgets a pending rest of line.
  void Reset() {
    pos_ = len_ = 0;
    cut_ = false;
  }

 private:
  void ReadLine();
  bool SkipBlanks();

  KeySource& keys_;
  ScreenBuffer& screen_;
  std::array<char, kMaxLine> line_{};
  int len_ = 0;
  int pos_ = 0;
  bool cut_ = false;  // keys were dropped at the end of the field
};

}  // namespace platform
