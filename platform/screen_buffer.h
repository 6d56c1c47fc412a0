// The 80 x 25 text screen as the programs see it: cells of code page 437
// characters in PC colours, a cursor and the current colours. Both console
// implementations draw into one of these; the real terminal copies it out.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t fg = 7;  // 0..15
  uint8_t bg = 0;  // 0..7
  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  void Clear();
  void ClearToEol();
  void MoveCursor(int x, int y);
  void SetForeground(int c) { fg_ = static_cast<uint8_t>(c & 15); }
  void SetBackground(int c) { bg_ = static_cast<uint8_t>(c & 7); }
  // One byte: a glyph, or 7 (beep), 8 (back), 10 (down), 13 (column 1).
  void Put(uint8_t c);
  void Put(std::string_view text) {
    for (char c : text) Put(static_cast<uint8_t>(c));
  }

  const Cell& At(int x, int y) const { return cells_[Index(x, y)]; }
  // Column 81 means the row is full: the next glyph goes to the next row.
  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // Raised by every change of a cell or of the cursor, so a drawer can tell
  // cheaply whether anything needs to reach the terminal.
  uint64_t generation() const { return generation_; }
  // Raised by every scroll, so a drawer can scroll the terminal too instead
  // of sending every row again.
  uint64_t scrolls() const { return scrolls_; }
  bool row_dirty(int y) const { return dirty_rows_ & (1u << (y - 1)); }
  void ClearDirty() { dirty_rows_ = 0; }
  void MarkAllDirty() {
    dirty_rows_ = (1u << kRows) - 1;
    ++generation_;
  }
  // The beeps written since the last call: every byte 7 is one.
  uint32_t TakeBeeps() {
    const uint32_t n = beeps_;
    beeps_ = 0;
    return n;
  }

 private:
  static int Index(int x, int y) { return (y - 1) * kColumns + (x - 1); }
  void LineFeed();
  void Scroll();
  void Touch(int y) {
    dirty_rows_ |= 1u << (y - 1);
    ++generation_;
  }

  std::array<Cell, kColumns * kRows> cells_{};
  int x_ = 1;
  int y_ = 1;
  uint8_t fg_ = 7;
  uint8_t bg_ = 0;
  uint64_t generation_ = 0;
  uint64_t scrolls_ = 0;
  uint32_t dirty_rows_ = (1u << kRows) - 1;
  uint32_t beeps_ = 0;
};

}  // namespace platform
