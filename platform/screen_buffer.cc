/*
 * Applies written bytes to the cell grid while keeping cursor and change marks in step. Put sends
 * line feeds and wraps through LineFeed, which scrolls on the last row. Cell changes mark rows
 * dirty and raise the generation; cursor moves raise only the generation.
 */
#include "platform/screen_buffer.h"

#include <algorithm>

#include "platform/key_codes.h"

namespace platform {

void ScreenBuffer::Clear() {
  cells_.fill(Cell{' ', fg_, bg_});
  x_ = y_ = 1;
  MarkAllDirty();
}

void ScreenBuffer::ClearToEol() {
  // A full row has the cursor at 81, which makes the fill range empty.
  int x = std::min(x_, kColumns + 1);
  std::fill(cells_.begin() + Index(1, y_) + (x - 1), cells_.begin() + Index(1, y_) + kColumns,
            Cell{' ', fg_, bg_});
  Touch(y_);
}

void ScreenBuffer::MoveCursor(int x, int y) {
  x_ = std::clamp(x, 1, kColumns);
  y_ = std::clamp(y, 1, kRows);
  ++generation_;
}

void ScreenBuffer::Put(uint8_t c) {
  switch (c) {
    case kBellCode:
      ++beeps_;
      ++generation_;
      return;
    case kBackCode:
      if (x_ > 1) x_ = std::min(x_, kColumns + 1) - 1;
      ++generation_;
      return;
    case kLineFeedCode:
      LineFeed();
      return;
    case kReturnCode:
      x_ = 1;
      ++generation_;
      return;
    default:
      break;
  }
  // Wrapping waits for the next glyph, so filling column 80 of row 25 does not scroll yet.
  if (x_ > kColumns) {  // the row is full: go on in the next one
    x_ = 1;
    LineFeed();
  }
  cells_[Index(x_, y_)] = Cell{c, fg_, bg_};
  ++x_;
  Touch(y_);
}

void ScreenBuffer::LineFeed() {
  if (y_ == kRows) {
    Scroll();
  } else {
    ++y_;
    ++generation_;
  }
}

void ScreenBuffer::Scroll() {
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', fg_, bg_});
  ++scrolls_;
  MarkAllDirty();
}

}  // namespace platform
