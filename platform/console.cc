/*
 * Forwards the programs' plain drawing, key and wait calls to the console installed last. That
 * console is held as a bare pointer and dereferenced unchecked, so InstallConsole must come before
 * the other calls. Numbers are formatted into a local buffer, then padded and written as text.
 */
#include "platform/console.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/end_deferral.h"

namespace platform {
namespace {
Console* installed_console = nullptr;
}

int detail::end_deferral_depth = 0;

void InstallConsole(Console* console) {
  installed_console = console;
}
Console& CurrentConsole() {
  return *installed_console;
}

}  // namespace platform

using platform::CurrentConsole;

namespace {

// Writes text right-aligned in width columns; a narrower width is ignored.
void WritePadded(const char* text, int width) {
  auto& screen = CurrentConsole().screen();
  // Width 3 with "12345" starts pad at -2, so no blanks are written and the text is not cut.
  for (int pad = width - static_cast<int>(std::strlen(text)); pad > 0; --pad) screen.Put(' ');
  screen.Put(text);
}

}  // namespace

void ClearScreen() {
  CurrentConsole().screen().Clear();
}
void ClearToEol() {
  CurrentConsole().screen().ClearToEol();
}
void MoveCursor(int x, int y) {
  CurrentConsole().screen().MoveCursor(x, y);
}
void SetForeground(int c) {
  CurrentConsole().screen().SetForeground(c);
}
void SetBackground(int c) {
  CurrentConsole().screen().SetBackground(c);
}
void WriteText(std::string_view s) {
  CurrentConsole().screen().Put(s);
}
void WriteChar(uint8_t c) {
  CurrentConsole().screen().Put(c);
}

void WriteInt(int32_t v, int width) {
  char text[16];
  // The longest value, -2147483648, takes 11 characters and a terminator, which fits.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
  WritePadded(text, width);
}

void WriteFixed(double r, int width, int decimals) {
  char text[64];
  if (decimals < 0) decimals = 0;
  // This bounds the fraction only; snprintf still cuts a result longer than 63 characters.
  if (decimals > 20) decimals = 20;
  std::snprintf(text, sizeof text, "%.*f", decimals, r);
  // A value that rounds to zero is shown without a sign.
  if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1)) {
    // Moving strlen(text) bytes takes the terminator along: for "-0.000" the 6 bytes after the
    // sign are "0.000" and its null.
    std::memmove(text, text + 1, std::strlen(text));
  }
  WritePadded(text, width);
}

void NewLine() {
  auto& screen = CurrentConsole().screen();
  screen.Put(13);
  screen.Put(10);
}

bool KeyAvailable() {
  return CurrentConsole().KeyAvailable();
}
uint8_t ReadKey() {
  return CurrentConsole().ReadKey();
}
int32_t ReadLineInt() {
  return CurrentConsole().line_input().ReadInt();
}
uint32_t Resumes() {
  return CurrentConsole().resumes();
}

void SleepMs(uint16_t ms) {
  CurrentConsole().SleepMs(ms);
}
