#include "terminal/terminal_size.h"

#include <algorithm>
#include <cstdlib>

#include "platform/screen_buffer.h"

namespace terminal {
namespace {

// A whole positive number of at most four digits, or fallback.
int SizeFromVariable(const char* value, int fallback) {
  if (value == nullptr || *value == '\0') return fallback;
  char* end = nullptr;
  const long n = std::strtol(value, &end, 10);
  if (*end != '\0' || value[0] < '0' || value[0] > '9' || n <= 0 || n > 9999) return fallback;
  return static_cast<int>(n);
}

}  // namespace

TerminalSize EffectiveSize(TerminalSize reported, const char* lines_variable,
                           const char* columns_variable) {
  TerminalSize size = reported;
  if (size.rows <= 0) size.rows = SizeFromVariable(lines_variable, kUnknownRows);
  if (size.cols <= 0) size.cols = SizeFromVariable(columns_variable, kUnknownColumns);
  return size;
}

TerminalSize DrawnSize(TerminalSize terminal) {
  constexpr int kDrawnRows = platform::ScreenBuffer::kRows + 1;
  constexpr int kDrawnColumns = platform::ScreenBuffer::kColumns + 1;
  return {std::min(terminal.rows, kDrawnRows), std::min(terminal.cols, kDrawnColumns)};
}

int FirstShownRow(int terminal_rows, int screen_rows, int cursor_y) {
  if (terminal_rows <= 0 || terminal_rows >= screen_rows || cursor_y <= terminal_rows) return 1;
  return screen_rows - terminal_rows + 1;
}

}  // namespace terminal
