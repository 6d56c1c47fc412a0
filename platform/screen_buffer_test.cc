/*
 * Drives a fresh ScreenBuffer in each test through its public calls and checks cells, cursor and
 * change marks. Coordinates are 1-based, column before row. The cases centre on the edges: column
 * 1, the full-row position 81, and the last row, where a line feed or a wrap scrolls.
 */
#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Takes the row before the column, unlike At. A range past column 80 would read on into the next
// row.
std::string RowText(const ScreenBuffer& s, int y, int from, int length) {
  std::string text;
  for (int x = from; x < from + length; ++x) text += static_cast<char>(s.At(x, y).ch);
  return text;
}

TEST(ScreenBufferTest, WritesInCurrentColoursAndLeavesCursorBehind) {
  ScreenBuffer s;
  s.SetForeground(15);
  s.SetBackground(1);
  s.MoveCursor(24, 5);
  s.Put(" : ");
  EXPECT_EQ(RowText(s, 5, 24, 3), " : ");
  EXPECT_EQ(s.At(25, 5), (Cell{':', 15, 1}));
  EXPECT_EQ(s.cursor_x(), 27);
  EXPECT_EQ(s.cursor_y(), 5);
}

TEST(ScreenBufferTest, ColoursAreCutToThePalette) {
  ScreenBuffer s;
  // Masking keeps the low bits: 0x1F & 15 is 15, and 9 & 7 is 1.
  s.SetForeground(0x1F);
  s.SetBackground(9);  // backgrounds have eight colours
  s.Put('x');
  EXPECT_EQ(s.At(1, 1), (Cell{'x', 15, 1}));
}

TEST(ScreenBufferTest, ClearUsesCurrentBackgroundAndHomesCursor) {
  ScreenBuffer s;
  s.MoveCursor(10, 10);
  s.Put("abc");
  s.SetBackground(1);
  s.Clear();
  // The foreground is still the default 7, as only the background was changed.
  EXPECT_EQ(s.At(10, 10), (Cell{' ', 7, 1}));
  EXPECT_EQ(s.At(80, 25).bg, 1);
  EXPECT_EQ(s.cursor_x(), 1);
  EXPECT_EQ(s.cursor_y(), 1);
}

TEST(ScreenBufferTest, ClearToEolBlanksFromCursorAndKeepsIt) {
  ScreenBuffer s;
  s.MoveCursor(1, 3);
  s.Put("Polarita : Unipolar");
  s.MoveCursor(5, 3);
  s.SetBackground(1);
  s.ClearToEol();
  // The cursor's own column is blanked too: columns 5 to 80 are cleared, 1 to 4 keep text and
  // colour.
  EXPECT_EQ(RowText(s, 3, 1, 6), "Pola  ");
  EXPECT_EQ(s.At(4, 3).bg, 0);
  EXPECT_EQ(s.At(5, 3).bg, 1);
  EXPECT_EQ(s.At(80, 3).bg, 1);
  EXPECT_EQ(s.At(1, 4).bg, 0);
  EXPECT_EQ(s.cursor_x(), 5);
}

TEST(ScreenBufferTest, ControlCodesMoveTheCursorWithoutDrawing) {
  ScreenBuffer s;
  s.MoveCursor(10, 4);
  s.Put("ab");
  // The cursor goes from 12 back to 11, so the X replaces the b.
  s.Put(8);  // one column back
  s.Put('X');
  s.Put(13);  // column 1
  s.Put('Y');
  // Y left the cursor in column 2, so Z lands in column 2 of row 5.
  s.Put(10);  // one row down, same column
  s.Put('Z');
  s.Put(7);
  s.Put(7);
  EXPECT_EQ(RowText(s, 4, 10, 2), "aX");
  EXPECT_EQ(s.At(1, 4).ch, 'Y');
  EXPECT_EQ(s.At(2, 5).ch, 'Z');
  EXPECT_EQ(s.At(3, 5).ch, ' ');  // the beep drew nothing
  EXPECT_EQ(s.TakeBeeps(), 2u);   // each one counts
  EXPECT_EQ(s.TakeBeeps(), 0u);
}

TEST(ScreenBufferTest, BackspaceStopsAtColumnOne) {
  ScreenBuffer s;
  s.MoveCursor(1, 2);
  s.Put(8);
  EXPECT_EQ(s.cursor_x(), 1);
}

TEST(ScreenBufferTest, GlyphsOfOtherControlBytesAreDrawn) {
  ScreenBuffer s;
  // Only 7, 8, 10 and 13 act as controls in Put; other bytes are stored as glyphs.
  s.Put(1);
  s.Put(27);
  s.Put(230);
  s.Put(255);
  EXPECT_EQ(s.At(1, 1).ch, 1);
  EXPECT_EQ(s.At(2, 1).ch, 27);
  EXPECT_EQ(s.At(3, 1).ch, 230);
  EXPECT_EQ(s.At(4, 1).ch, 255);
}

TEST(ScreenBufferTest, WritingPastColumn80GoesOnInTheNextRow) {
  ScreenBuffer s;
  s.MoveCursor(79, 7);
  s.Put("ab");
  // The row is full but nothing wrapped yet: the cursor stands behind it.
  EXPECT_EQ(s.cursor_x(), 81);
  EXPECT_EQ(s.cursor_y(), 7);
  s.Put('c');
  EXPECT_EQ(s.At(80, 7).ch, 'b');
  EXPECT_EQ(s.At(1, 8).ch, 'c');
  EXPECT_EQ(s.cursor_x(), 2);
  EXPECT_EQ(s.cursor_y(), 8);
}

TEST(ScreenBufferTest, ClearToEolOnAFullRowClearsNothing) {
  ScreenBuffer s;
  s.MoveCursor(80, 7);
  s.Put('z');
  // The cursor stands at 81, so the z in column 80 must survive.
  s.ClearToEol();
  EXPECT_EQ(s.At(80, 7).ch, 'z');
  EXPECT_EQ(s.At(1, 8).ch, ' ');
}

TEST(ScreenBufferTest, PastTheLastRowTheScreenScrollsUp) {
  ScreenBuffer s;
  s.MoveCursor(1, 1);
  s.Put("top");
  s.MoveCursor(1, 25);
  s.Put("bottom");
  s.SetBackground(1);
  s.Put(13);
  // On row 25 the line feed scrolls: the text moves to row 24, the new row takes the current
  // background, and the cursor stays on row 25.
  s.Put(10);
  EXPECT_EQ(RowText(s, 24, 1, 6), "bottom");
  EXPECT_EQ(s.At(1, 25), (Cell{' ', 7, 1}));
  EXPECT_EQ(s.cursor_y(), 25);
  // Wrapping at the bottom right scrolls too.
  s.MoveCursor(80, 25);
  // x fills column 80 without scrolling; y then wraps, which scrolls x up to row 24 and puts y in
  // column 1.
  s.Put("xy");
  EXPECT_EQ(s.At(80, 24).ch, 'x');
  EXPECT_EQ(s.At(1, 25).ch, 'y');
}

TEST(ScreenBufferTest, MoveCursorIsKeptOnTheScreen) {
  ScreenBuffer s;
  s.MoveCursor(0, 30);
  EXPECT_EQ(s.cursor_x(), 1);
  EXPECT_EQ(s.cursor_y(), 25);
  s.MoveCursor(200, -4);
  EXPECT_EQ(s.cursor_x(), 80);
  EXPECT_EQ(s.cursor_y(), 1);
}

TEST(ScreenBufferTest, ChangesMarkTheirRowsDirty) {
  ScreenBuffer s;
  // A new buffer starts with every row dirty, which would hide whether row 8 was left alone.
  s.ClearDirty();
  uint64_t before = s.generation();
  s.MoveCursor(3, 9);
  s.Put('q');
  EXPECT_GT(s.generation(), before);
  EXPECT_TRUE(s.row_dirty(9));
  EXPECT_FALSE(s.row_dirty(8));
}

}  // namespace
}  // namespace platform
