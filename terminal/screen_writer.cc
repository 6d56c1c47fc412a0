#include "terminal/screen_writer.h"

#include <algorithm>
#include <cstdlib>

#include "terminal/terminfo.h"

namespace terminal {
namespace {

// A step left costs no more than this in all, or a column move is sent.
constexpr size_t kFewBytes = 3;

}  // namespace

ScreenWriter::ScreenWriter(const Capabilities& capabilities, Palette& palette)
    : caps_(capabilities), palette_(palette) {
  out_.reserve(16384);
}

void ScreenWriter::Fill(const std::string& capability, int p1, int p2) {
  terminfo::Fill(capability.c_str(), p1, p2, &out_);
}

void ScreenWriter::SetStyle(uint32_t attr, int16_t pair) {
  if (attr == style_attr_ && pair == style_pair_) return;
  caps_.set_style(attr, pair, &out_);
  style_attr_ = attr;
  style_pair_ = pair;
}

// sgr0 and op put the terminal's own attributes in force; the terminal
// library's record of them follows.
void ScreenWriter::ResetStyle() {
  Append(caps_.attributes_off);
  Append(caps_.colours_off);
  caps_.set_style(0, 0, nullptr);
  style_attr_ = 0;
  style_pair_ = 0;
}

void ScreenWriter::Move(int row, int col) {
  Fill(caps_.move_to, row, col);
}

// The cheapest way there of a few: nothing, writing again the few cells in
// between when they show in the colours in force, a step or two left, a
// column move, a move.
void ScreenWriter::MoveTo(int row, int col) {
  if (row == cursor_row_ && col == cursor_col_) return;
  if (row == cursor_row_ && col < cursor_col_ && !caps_.move_left.empty() &&
      static_cast<size_t>(cursor_col_ - col) * caps_.move_left.size() <= kFewBytes) {
    for (int x = col; x < cursor_col_; ++x) Append(caps_.move_left);
    cursor_col_ = col;
    return;
  }
  if (row == cursor_row_ && row < kRows && col > cursor_col_ && col - cursor_col_ <= 4) {
    bool same = true;
    for (int x = cursor_col_; x < col; ++x) {
      const Look& cell = shown_[row][x];
      same = same && cell.known && cell.attr == style_attr_ && cell.pair == style_pair_;
    }
    if (same) {
      for (int x = cursor_col_; x < col; ++x) Put(row, x, shown_[row][x]);
      return;
    }
  }
  if (row == cursor_row_ && !caps_.move_to_column.empty()) {
    Fill(caps_.move_to_column, col);
  } else {
    Move(row, col);
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

void ScreenWriter::Put(int row, int col, const Look& cell) {
  SetStyle(cell.attr, cell.pair);
  const auto c = static_cast<uint32_t>(cell.ch);
  if (c < 0x80) {
    out_.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out_.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out_.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  shown_[row][col] = cell;
  // Past the last column the terminal waits to wrap: the position is unsure.
  cursor_col_ = col + 1 < kColumns ? col + 1 : -1;
  if (cursor_col_ < 0) cursor_row_ = -1;
}

// Everything erased, in the programs' light grey on black where an erase
// paints the background: the cells the terminal then shows are known.
void ScreenWriter::ClearAll(bool in_grey) {
  ResetStyle();
  if (!caps_.set_region.empty()) Fill(caps_.set_region, 0, size_.rows - 1);
  Look blank{U' ', 0, 0, true};
  if (in_grey && caps_.erase_in_colour) {
    blank = palette_.For(platform::Cell{});
    SetStyle(blank.attr, blank.pair);
  }
  Append(caps_.clear_all);
  for (auto& row : shown_) row.fill(blank);
  cursor_row_ = cursor_col_ = 0;
  if (size_.rows > kRows && blank.pair != 0) {  // below the screen the terminal's own colours
    SetStyle(0, 0);
    MoveTo(kRows, 0);
    Append(caps_.erase_below);
  }
}

// The terminal's content moves up by shift rows (down when negative), as the
// screen's did, so only the rows that came in are sent.
void ScreenWriter::ScrollShown(int shift, int rows) {
  if (shift == 0) return;
  const std::string& step = shift > 0 ? caps_.lines_up : caps_.lines_down;
  if (std::abs(shift) >= rows || step.empty()) {
    for (auto& row : shown_) row.fill(Look{});
    return;
  }
  MoveTo(shift > 0 ? size_.rows - 1 : 0, 0);
  for (int i = 0; i < std::abs(shift); ++i) Append(step);
  if (shift > 0) {
    for (int r = 0; r < rows; ++r)
      shown_[r] = r + shift < rows ? shown_[r + shift] : decltype(shown_)::value_type{};
  } else {
    for (int r = rows - 1; r >= 0; --r)
      shown_[r] = r + shift >= 0 ? shown_[r + shift] : decltype(shown_)::value_type{};
  }
}

// What an erase leaves when the writer erases: blanks in the programs'
// light grey on black where the terminal paints erases in the colours in
// force, otherwise blanks in the terminal's own colours.
Look ScreenWriter::ErasedLook() {
  if (caps_.erase_in_colour) {
    const Look grey = palette_.For(platform::Cell{});
    if (grey.ch == U' ' && grey.attr == 0) return {U' ', 0, grey.pair, true};
  }
  return {U' ', 0, 0, true};
}

// Where erases paint the colours in force, an erase to the end of a row
// leaves blanks in whatever colours are set: those of the blanks the row
// ends in, when they have no attribute that would show on a blank.
Look ScreenWriter::RowErasedLook(int row, const Look& erased) const {
  const Look& tail = wanted_[row][kColumns - 1];
  if (caps_.erase_in_colour && tail.ch == U' ' && (tail.attr & ~caps_.blank_attributes) == 0) {
    return tail;
  }
  return erased;
}

bool ScreenWriter::Skipped(int row, int col) const {
  return caps_.last_cell_scrolls && row == size_.rows - 1 && col == kColumns - 1;
}

// The first cell of the row that the terminal does not show as wanted, or
// kColumns.
int ScreenWriter::FirstChange(int row) const {
  for (int x = 0; x < kColumns; ++x) {
    if (!Skipped(row, x) && shown_[row][x] != wanted_[row][x]) return x;
  }
  return kColumns;
}

// The cells from col on that must be written: those that differ from what
// the terminal shows, or (after an erase) from what the erase leaves.
int ScreenWriter::ToWrite(int row, int col, const Look* erased, int end) const {
  int n = 0;
  for (int x = col; x < end; ++x) {
    const Look& now = erased != nullptr ? *erased : shown_[row][x];
    n += !Skipped(row, x) && now != wanted_[row][x];
  }
  return n;
}

// The first column of the blanks in look that the row ends in (kColumns:
// it ends in another cell).
int ScreenWriter::TailStart(int row, const Look& look) const {
  int x = kColumns;
  while (x > 0 && wanted_[row][x - 1] == look) --x;
  return x;
}

// The row, drawn or not, is blanks in look all along.
bool ScreenWriter::BlankRow(int row, bool drawn, const Look& look) const {
  const auto& cells = drawn ? wanted_[row] : shown_[row];
  for (const Look& cell : cells) {
    if (cell != look) return false;
  }
  return true;
}

void ScreenWriter::Erase(int row, int col, const Look& erased, const std::string& how,
                         int last_row) {
  MoveTo(row, col);
  SetStyle(erased.attr, erased.pair);
  Append(how);
  for (int r = row; r <= last_row; ++r) {
    for (int x = r == row ? col : 0; x < kColumns; ++x) shown_[r][x] = erased;
  }
}

void ScreenWriter::Frame(platform::ScreenBuffer& screen, bool whole_screen) {
  const int rows = std::min(kRows, size_.rows);
  const int new_top = FirstShownRow(size_.rows, kRows, screen.cursor_y());
  const bool whole = whole_screen || screen.scrolls() != shown_scrolls_ || new_top != top_;
  if (whole_screen) {
    ClearAll(true);
  } else {
    ScrollShown(static_cast<int>(screen.scrolls() - shown_scrolls_) + (new_top - top_), rows);
  }
  top_ = new_top;
  shown_scrolls_ = screen.scrolls();
  std::array<bool, kRows> drawn{};
  for (int r = 0; r < rows; ++r) {
    drawn[r] = whole || screen.row_dirty(r + top_);
    if (!drawn[r]) continue;
    for (int x = 0; x < kColumns; ++x) wanted_[r][x] = palette_.For(screen.At(x + 1, r + top_));
  }
  // A row's changed cells from its first change on, or the terminal's own
  // erase to the end of the row and the cells it does not leave right,
  // whichever sends fewer bytes: an erase from the first change, or one
  // where the row's trailing blanks begin, the cells before them written.
  // The same for the rest of the screen at once, from the first changed row
  // or from the trailing blanks of a row below which every row is blank.
  const Look erased = ErasedLook();
  const int erase_line = static_cast<int>(caps_.erase_line.size());
  std::array<int, kRows> first{};
  std::array<int, kRows> cost{};
  std::array<Look, kRows> row_erased{};
  std::array<int, kRows> erase_at{};  // the column erased from; kColumns: none
  int by_rows = 0;                    // what the rows cost, each its cheaper way
  int below_from = -1;
  for (int r = 0; r < rows; ++r) {
    first[r] = drawn[r] ? FirstChange(r) : kColumns;
    erase_at[r] = kColumns;
    cost[r] = 0;
    if (first[r] == kColumns) continue;
    if (below_from < 0) below_from = r;
    cost[r] = ToWrite(r, first[r], nullptr);
    row_erased[r] = RowErasedLook(r, erased);
    if (caps_.erase_line.empty()) {
      by_rows += cost[r];
      continue;
    }
    const int from_first = erase_line + ToWrite(r, first[r], &row_erased[r]);
    if (from_first < cost[r]) {
      cost[r] = from_first;
      erase_at[r] = first[r];
    }
    const int tail = TailStart(r, row_erased[r]);
    if (tail > first[r] && tail < kColumns) {
      const int from_tail = ToWrite(r, first[r], nullptr, tail) + erase_line;
      // On a tie with an erase from the first change, the one that leaves
      // the cells before it in their own colours sets colours once less.
      const bool better = from_tail < cost[r] || (from_tail == cost[r] && erase_at[r] == first[r]);
      if (better && ToWrite(r, tail, nullptr) > 0) {
        cost[r] = from_tail;
        erase_at[r] = tail;
      }
    }
    by_rows += cost[r];
  }
  // Below the screen the terminal's own colours stay.
  const bool may_erase_below = !caps_.erase_below.empty() && below_from >= 0;
  bool erase_below = may_erase_below && (size_.rows <= kRows || erased.pair == 0);
  if (erase_below) {
    int below = static_cast<int>(caps_.erase_below.size());
    for (int r = below_from; r < rows && erase_below; ++r) {
      erase_below = drawn[r] || r == below_from;
      below += ToWrite(r, r == below_from ? first[r] : 0, &erased);
    }
    erase_below = erase_below && below < by_rows;
  }
  // The other way: the row whose trailing blanks the erase starts at, with
  // nothing but such blanks below it; the rows above it go their own way.
  int tail_row = -1;
  int tail_col = kColumns;
  if (may_erase_below && !erase_below) {
    int saved = 0;
    int rows_cost = 0;
    for (int r = rows - 1; r >= below_from; --r) {
      rows_cost += cost[r];
      if (first[r] == kColumns) {
        continue;
      }
      const Look& look = row_erased[r];
      if (size_.rows > kRows && look.pair != 0) break;
      const int tail = TailStart(r, look);
      bool blank_below = tail < kColumns;
      for (int b = r + 1; b < rows && blank_below; ++b) blank_below = BlankRow(b, drawn[b], look);
      if (!blank_below) continue;
      const int erasing = ToWrite(r, first[r], nullptr, std::max(tail, first[r])) +
                          static_cast<int>(caps_.erase_below.size());
      if (rows_cost - erasing > saved) {
        saved = rows_cost - erasing;
        tail_row = r;
        tail_col = std::max(tail, first[r]);
      }
    }
  }
  for (int r = 0; r < rows; ++r) {
    if (first[r] == kColumns) continue;
    if (erase_below && r == below_from) {
      Erase(r, first[r], erased, caps_.erase_below, rows - 1);
    } else if (erase_below && r > below_from) {
      // erased with the rest of the screen
    } else if (r == tail_row) {
      WriteCells(r, first[r], tail_col);
      Erase(r, tail_col, row_erased[r], caps_.erase_below, rows - 1);
      break;  // every row below is the blanks just erased
    } else if (erase_at[r] == first[r]) {
      Erase(r, first[r], row_erased[r], caps_.erase_line, r);
    } else if (erase_at[r] < kColumns) {
      WriteCells(r, first[r], erase_at[r]);
      Erase(r, erase_at[r], row_erased[r], caps_.erase_line, r);
    }
    WriteCells(r, first[r], kColumns);
  }
  screen.ClearDirty();
  MoveTo(screen.cursor_y() - top_, std::min(screen.cursor_x(), kColumns) - 1);
}

// The cells from col to end that the terminal does not show as wanted.
void ScreenWriter::WriteCells(int row, int col, int end) {
  for (int x = col; x < end; ++x) {
    if (Skipped(row, x) || shown_[row][x] == wanted_[row][x]) continue;
    MoveTo(row, x);
    Put(row, x, wanted_[row][x]);
  }
}

void ScreenWriter::Notice(const char* const* lines, int count) {
  ClearAll(false);
  for (int i = 0; i < count && i < size_.rows; ++i) {
    Move(i, 0);
    for (const char* c = lines[i]; *c != '\0' && c - lines[i] < size_.cols; ++c) out_.push_back(*c);
  }
  for (auto& row : shown_) row.fill(Look{});
  cursor_row_ = cursor_col_ = -1;
}

void ScreenWriter::Bell() {
  Append(caps_.bell_sound);
}

}  // namespace terminal
