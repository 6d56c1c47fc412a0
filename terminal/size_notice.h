// The notice that stands in place of the screen on a terminal too small to
// show it: when it stands, what it says, and what becomes of the keys typed
// meanwhile (the operator cannot see what they would do).
#pragma once

#include <array>

#include "platform/key_queue.h"
#include "terminal/terminal_size.h"

namespace terminal {

inline constexpr int kMinimumRows = 24;
inline constexpr int kMinimumColumns = 80;

// Too small to show the screen: the size notice stands in its place.
inline bool TooSmall(TerminalSize size) {
  return size.rows < kMinimumRows || size.cols < kMinimumColumns;
}

// The notice's lines for a terminal of that size.
struct SizeNotice {
  static constexpr int kLines = 4;
  std::array<std::array<char, 48>, kLines> text{};
  const char* line(int i) const { return text[i].data(); }
};
SizeNotice NoticeFor(TerminalSize size);

// What the terminal side makes of the keys waiting in keys, in place: keys
// typed while the notice stands (blind) are dropped whole, a key without a
// character code with its scan code; Ctrl+L is never a key, it asks for a
// redraw. scan_code_first: the program took the 0 of a key without a
// character code, so the first key waiting is its scan code, kept even
// behind the notice (the 0 was not typed blind). Returns whether Ctrl+L came.
bool SiftKeys(platform::KeyQueue& keys, bool blind, bool scan_code_first);

}  // namespace terminal
