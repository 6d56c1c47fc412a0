// Number entry under arbitrary typing: whatever keys come, ReadLineInt returns
// a number or asks again, echoes only inside its field, and ends a line on
// column 1 of the next row. A small model of the line editor, kept here,
// says what each line shows and which numbers its words spell; the screen and
// the returned values must agree with it. The end of the key script is the
// normal end of a run.
//
// Input: byte 0 % 8 = n prompt positions, then n (column, row) byte pairs
// (column 81: the row is already full), then the keys. Before the k-th entry
// the cursor goes to position k % n, as a program's prompt puts it there.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "testing/test_screen.h"

namespace {

using platform::LineInput;
using platform::ScreenBuffer;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "line_input_fuzz: %s\n", what);
  std::abort();
}

// A word as the operator reads it: a decimal within 32 bits, or invalid.
int32_t Spelled(std::string_view word) {
  std::string_view digits = word;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits[0] < '0' || digits[0] > '9') return LineInput::kInvalidEntry;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return LineInput::kInvalidEntry;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return LineInput::kInvalidEntry;
  return static_cast<int32_t>(value);
}

// The test screen, checking each key read against the model of the line.
class CheckedScreen final : public test_support::TestScreen {
 public:
  using test_support::TestScreen::TestScreen;

  uint8_t ReadKey() override {
    if (!line_open_) StartLine();
    const ScreenBuffer& s = screen();
    Check(s.cursor_y() == y0_, "the cursor left the field's row");
    Check(s.cursor_x() == x0_ + static_cast<int>(line_.size()),
          "the cursor is not behind the echo");
    const uint8_t key = test_support::TestScreen::ReadKey();
    Take(key);
    return key;
  }

  // The values the lines typed so far still owe, in order.
  std::deque<int32_t>& owed() { return owed_; }
  // Whether a line ended since the last call, and on which row it was typed.
  bool TakeLineEnded(int* row) {
    const bool ended = line_ended_;
    line_ended_ = false;
    *row = ended_row_;
    return ended;
  }

 private:
  void StartLine() {
    Check(owed_.empty(), "a new line was read while numbers were still pending");
    const ScreenBuffer& s = screen();
    x0_ = s.cursor_x();
    y0_ = s.cursor_y();
    room_ = std::min(LineInput::kMaxLine, ScreenBuffer::kColumns + 1 - x0_);
    line_.clear();
    cut_ = false;
    for (int y = 1; y <= ScreenBuffer::kRows; ++y) {
      for (int x = 1; x <= ScreenBuffer::kColumns; ++x) before_[Index(x, y)] = s.At(x, y);
    }
    line_open_ = true;
  }

  void Take(uint8_t key) {
    if (scan_code_next_) {
      scan_code_next_ = false;
    } else if (key == 0) {
      scan_code_next_ = true;
    } else if (key == 13 || key == 10) {
      EndLine();
    } else if (key == 8) {
      if (!line_.empty()) line_.pop_back();
      cut_ = false;
    } else if (key >= 32 && key < 127) {
      if (static_cast<int>(line_.size()) < room_) {
        line_ += static_cast<char>(key);
      } else {
        cut_ = true;
      }
    }
  }

  // Before the Enter takes effect: only the field changed, and it shows the line.
  void EndLine() {
    const ScreenBuffer& s = screen();
    for (int y = 1; y <= ScreenBuffer::kRows; ++y) {
      for (int x = 1; x <= ScreenBuffer::kColumns; ++x) {
        const bool in_field = y == y0_ && x >= x0_ && x < x0_ + room_;
        if (!in_field)
          Check(s.At(x, y) == before_[Index(x, y)], "a cell outside the field changed");
      }
    }
    for (int x = x0_; x < x0_ + room_; ++x) {
      const size_t i = static_cast<size_t>(x - x0_);
      const platform::Cell& cell = s.At(x, y0_);
      if (i < line_.size()) {
        Check(cell.ch == static_cast<uint8_t>(line_[i]), "the field does not show the line");
      } else {  // behind the line: as it was, or blanked by a Backspace
        Check(cell == before_[Index(x, y0_)] || cell.ch == ' ',
              "a taken-back character still shows");
      }
    }
    OweWords();
    line_open_ = false;
    line_ended_ = true;
    ended_row_ = y0_;
  }

  // One value per blank-separated word; a word cut short by the end of the
  // field is invalid, and a cut between words is one invalid entry of its own.
  void OweWords() {
    size_t pos = 0;
    for (;;) {
      while (pos < line_.size() && line_[pos] == ' ') ++pos;
      if (pos == line_.size()) break;
      const size_t end = std::min(line_.find(' ', pos), line_.size());
      owed_.push_back(Spelled(std::string_view(line_).substr(pos, end - pos)));
      pos = end;
    }
    if (!cut_) return;
    if (!line_.empty() && line_.back() != ' ') {
      owed_.back() = LineInput::kInvalidEntry;
    } else {
      owed_.push_back(LineInput::kInvalidEntry);
    }
  }

  static int Index(int x, int y) { return (y - 1) * ScreenBuffer::kColumns + (x - 1); }

  bool line_open_ = false;
  bool scan_code_next_ = false;
  int x0_ = 1;
  int y0_ = 1;
  int room_ = 0;
  std::string line_;
  bool cut_ = false;
  std::array<platform::Cell, ScreenBuffer::kColumns * ScreenBuffer::kRows> before_{};
  std::deque<int32_t> owed_;
  bool line_ended_ = false;
  int ended_row_ = 0;
};

struct Position {
  int x;  // 1..81
  int y;
};

void GoTo(const Position& p) {
  if (p.x <= ScreenBuffer::kColumns) {
    MoveCursor(p.x, p.y);
  } else {  // a prompt that filled its row
    MoveCursor(ScreenBuffer::kColumns, p.y);
    WriteChar('>');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t prompts = data[0] % 8;
  if (size < 1 + 2 * prompts) return 0;
  std::array<Position, 8> positions{};
  for (size_t i = 0; i < prompts; ++i) {
    positions[i] = {1 + data[1 + 2 * i] % (ScreenBuffer::kColumns + 1),
                    1 + data[2 + 2 * i] % ScreenBuffer::kRows};
  }
  const size_t keys_at = 1 + 2 * prompts;

  platform::VirtualClock clock;
  CheckedScreen screen(clock);
  platform::InstallConsole(&screen);
  // Every cell marked, so a stray write shows.
  for (int y = 1; y <= ScreenBuffer::kRows; ++y) {
    MoveCursor(1, y);
    for (int x = 1; x <= ScreenBuffer::kColumns; ++x) WriteChar(static_cast<uint8_t>('A' + y));
  }
  MoveCursor(1, 1);
  screen.Type(std::string_view(reinterpret_cast<const char*>(data + keys_at), size - keys_at));

  for (size_t entry = 0;; ++entry) {
    if (prompts > 0) GoTo(positions[entry % prompts]);
    const int x = screen.screen().cursor_x();
    const int y = screen.screen().cursor_y();
    int32_t value;
    try {
      value = ReadLineInt();
    } catch (const test_support::KeyScriptEnded&) {
      break;
    }
    Check(!screen.owed().empty(), "a number came back that no typed word spells");
    Check(value == screen.owed().front(), "the number is not the one the word spells");
    screen.owed().pop_front();
    int row = 0;
    if (screen.TakeLineEnded(&row)) {
      Check(screen.screen().cursor_x() == 1, "Enter did not go to column 1");
      Check(screen.screen().cursor_y() == std::min(row + 1, ScreenBuffer::kRows),
            "Enter did not go to the next row");
    } else {
      Check(screen.screen().cursor_x() == x && screen.screen().cursor_y() == y,
            "a pending number moved the cursor");
    }
  }
  platform::InstallConsole(nullptr);
  return 0;
}
