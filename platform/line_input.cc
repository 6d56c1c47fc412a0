#include "platform/line_input.h"

#include <algorithm>

#include "platform/key_codes.h"

namespace platform {
namespace {

bool IsBlank(char c) {
  return c == ' ';
}

// Reads one word as a decimal integer within 32 bits, or kInvalidEntry.
int32_t ParseWord(const char* begin, const char* end) {
  bool negative = false;
  if (begin != end && (*begin == '-' || *begin == '+')) negative = *begin++ == '-';
  if (begin == end) return LineInput::kInvalidEntry;
  int64_t value = 0;
  for (const char* p = begin; p != end; ++p) {
    if (*p < '0' || *p > '9') return LineInput::kInvalidEntry;
    value = value * 10 + (*p - '0');
    if (value > int64_t{1} << 31) return LineInput::kInvalidEntry;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return LineInput::kInvalidEntry;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t LineInput::ReadInt() {
  while (!SkipBlanks()) {
    if (cut_) {  // the line ended in blanks where the field was full
      cut_ = false;
      return kInvalidEntry;
    }
    ReadLine();
  }
  int start = pos_;
  while (pos_ < len_ && !IsBlank(line_[pos_])) ++pos_;
  if (pos_ == len_ && cut_) {  // the word went on past the field
    cut_ = false;
    return kInvalidEntry;
  }
  return ParseWord(line_.data() + start, line_.data() + pos_);
}

bool LineInput::SkipBlanks() {
  while (pos_ < len_ && IsBlank(line_[pos_])) ++pos_;
  return pos_ < len_;
}

void LineInput::ReadLine() {
  ScreenBuffer& screen = screen_;
  Reset();
  const int room = std::min(kMaxLine, ScreenBuffer::kColumns + 1 - screen.cursor_x());
  for (;;) {
    uint8_t key = keys_.ReadKey();
    if (key == kEnterKey || key == kLineFeedCode) {
      screen.Put(13);
      screen.Put(10);
      return;
    }
    if (key == kExtendedPrefix) {
      keys_.ReadKey();  // the scan code of a function or cursor key
    } else if (key == kBackspaceKey) {
      cut_ = false;  // the field again shows all that is read
      if (len_ > 0) {
        --len_;
        screen.Put(8);
        screen.Put(' ');
        screen.Put(8);
      }
    } else if (key >= 32 && key < 127) {
      if (len_ >= room) {
        cut_ = true;
        continue;
      }
      line_[len_++] = static_cast<char>(key);
      screen.Put(key);
    }
    // Anything else (control keys, Esc, bytes above 126, a full field) is dropped.
  }
}

}  // namespace platform
