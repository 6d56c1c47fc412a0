// The text console contract: the operations the programs call to draw on the
// 80 x 25 screen, read keys and wait. A Console implementation supplies keys
// and time; the screen model and the number entry are shared by all of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/key_source.h"
#include "platform/line_input.h"
#include "platform/screen_buffer.h"

namespace platform {

class Console : public KeySource {
 public:
  Console() = default;
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  // True while a key waits; takes none. Called in the programs' tightest
  // loops, so implementations keep it free of system calls where they can.
  virtual bool KeyAvailable() = 0;
  // Takes the oldest key, waiting for one; a key without a character code
  // arrives as two keys, 0 and its PC scan code.
  uint8_t ReadKey() override = 0;
  // Returns after about ms milliseconds.
  virtual void SleepMs(uint16_t ms) = 0;
  // How often the program has been stopped (Ctrl+Z) and resumed so far: a
  // measurement over time that spans one is no measurement.
  virtual uint32_t resumes() const { return 0; }

  ScreenBuffer& screen() { return screen_; }
  const ScreenBuffer& screen() const { return screen_; }
  LineInput& line_input() { return line_input_; }

 private:
  ScreenBuffer screen_;
  LineInput line_input_{*this, screen_};
};

// The console the contract's operations act on. Not owned.
void InstallConsole(Console* console);
Console& CurrentConsole();

}  // namespace platform

// The contract's operations, named as the programs use them.
void ClearScreen();
void ClearToEol();
void MoveCursor(int x, int y);
void SetForeground(int c);
void SetBackground(int c);
void WriteText(std::string_view s);
void WriteChar(uint8_t c);
void WriteInt(int32_t v, int width);
void WriteFixed(double r, int width, int decimals);
void NewLine();
bool KeyAvailable();
uint8_t ReadKey();
int32_t ReadLineInt();
void SleepMs(uint16_t ms);
// The installed console's resumes().
uint32_t Resumes();

// The colours of the PC text palette that the programs use, by name.
inline constexpr int BLACK = 0;
inline constexpr int BLUE = 1;
inline constexpr int LIGHT_GREY = 7;
inline constexpr int LIGHT_BLUE = 9;
inline constexpr int LIGHT_GREEN = 10;
inline constexpr int LIGHT_MAGENTA = 13;
inline constexpr int WHITE = 15;
