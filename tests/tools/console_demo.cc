// A small program on the terminal console, for the end-to-end tests of the
// console itself: it draws every colour and some code page 437 glyphs, shows
// the codes of the keys it reads, and runs one console feature per key.
//
//   q  end, leaving the screen (row 25 too) and the cursor at column 7, row 18
//   c  clear the screen and end
//   n  number entry on row 11, the number shown on row 12
//   h  rewrite a counter as fast as possible until a key; loops on row 14
//   p  poll for a key with nothing else to do; the key on row 14
//   s  sleep 300 ms (keys typed meanwhile are kept)
//   b  beep
//   l  3 s of work without any console call
//   a  abort (a crash)
//   o  overflow the stack (a crash with no stack left for a handler)
#include <chrono>
#include <cstdlib>

#include "platform/console.h"
#include "terminal/terminal_console.h"

namespace {

constexpr int kKeysShown = 10;
uint8_t recent_keys[kKeysShown];
int recent_count = 0;

void DrawStatic() {
  SetForeground(15);
  SetBackground(1);
  MoveCursor(1, 1);
  WriteText(" console demo ");
  for (int c = 0; c < 16; ++c) {  // each foreground on black
    MoveCursor(1 + 3 * c, 3);
    SetForeground(c);
    SetBackground(0);
    WriteChar('X');
  }
  for (int b = 0; b < 8; ++b) {  // each background under white
    MoveCursor(1 + 3 * b, 5);
    SetForeground(15);
    SetBackground(b);
    WriteChar('#');
  }
  SetForeground(7);
  SetBackground(0);
  MoveCursor(1, 7);
  WriteText("41");
  WriteChar(230);  // the micro sign
  WriteText("sec ");
  for (uint8_t c : {201, 205, 187, 196, 179, 32, 1, 3, 127, 176, 219, 32, 255, 124, 0, 124}) {
    WriteChar(c);
  }
}

void ShowKey(uint8_t key) {
  if (recent_count == kKeysShown) {
    for (int i = 1; i < kKeysShown; ++i) recent_keys[i - 1] = recent_keys[i];
    --recent_count;
  }
  recent_keys[recent_count++] = key;
  SetForeground(7);
  SetBackground(0);
  MoveCursor(1, 9);
  WriteText("Keys:");
  for (int i = 0; i < recent_count; ++i) {
    WriteChar(' ');
    WriteInt(recent_keys[i], 0);
  }
  ClearToEol();
}

void Status(int row, const char* text, int64_t number) {
  MoveCursor(1, row);
  WriteText(text);
  WriteInt(static_cast<int32_t>(number), 0);
  ClearToEol();
}

void CountUntilKey() {
  const auto start = std::chrono::steady_clock::now();
  int64_t loops = 0;
  do {
    MoveCursor(1, 13);
    WriteInt(static_cast<int32_t>(loops++), 10);
  } while (!KeyAvailable());
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  ShowKey(ReadKey());
  Status(14, "Loops ", loops);
  Status(15, "Milliseconds ", ms);
}

volatile bool stop_descent = false;

int Descend(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (stop_descent) return 0;
  return Descend(depth + 1) + frame[0];
}

void WorkWithoutConsole() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  volatile uint64_t spin = 0;
  while (std::chrono::steady_clock::now() < end) spin = spin + 1;
}

int Demo() {
  ClearScreen();
  DrawStatic();
  for (;;) {
    MoveCursor(1, 11);
    const uint8_t key = ReadKey();
    ShowKey(key);
    switch (key) {
      case 'q':
        MoveCursor(1, 20);
        WriteText("bye");
        MoveCursor(1, 25);
        WriteText("bottom row");
        MoveCursor(7, 18);
        return 0;
      case 'c':
        ClearScreen();
        return 0;
      case 'n':
        MoveCursor(1, 11);
        WriteText("Number: ");
        ClearToEol();
        Status(12, "Got ", ReadLineInt());
        break;
      case 'h':
        CountUntilKey();
        break;
      case 'p':
        while (!KeyAvailable()) {
        }
        Status(14, "Polled ", ReadKey());
        break;
      case 's':
        SleepMs(300);
        Status(14, "Slept ", 300);
        break;
      case 'b':
        WriteChar(7);
        break;
      case 'l':
        WorkWithoutConsole();
        Status(14, "Worked ", 3);
        break;
      case 'a':
        std::abort();
      case 'o':
        Status(14, "Depth ", Descend(0));
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main() {
  return terminal::RunOnTerminal(Demo);
}
