// The console on a real terminal: the programs draw into the shared screen
// model, which is copied to the terminal lazily through curses; keys are read
// raw from standard input and decoded to PC key codes.
//
// The terminal is brought up to date when the program waits for a key or
// sleeps, and otherwise at most kFrameNs apart (a key poll that finds a key
// sends nothing: the frame that answers the key comes next),
// so a loop that rewrites a number a million times a second neither floods
// the terminal nor slows down. Once the program has taken a key, the frame
// after it goes out without waiting for its slot: the answer to a key shows
// at once. A key poll costs a counter decrement on most calls: the clock is
// read every few calls, as many as take about kClockCheckNs at the caller's
// pace, and the terminal at most every kPollNs. A program that does nothing
// but poll for a key waits in the kernel instead of spinning. On a slow
// line no frame goes out before the one before it has left (LinePacing); on
// a line of unknown speed, before the terminal has answered the position
// request sent after it (AnswerReader, which alone reads the answers;
// drawing only sends).
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "platform/console.h"
#include "terminal/answer_reader.h"
#include "terminal/curses_screen.h"
#include "terminal/line_pacing.h"
#include "terminal/terminal_input.h"
#include "terminal/terminal_signals.h"

namespace terminal {

// Runs program on the terminal of standard input and output and returns its
// exit status. The installed port layer, if any, is wrapped meanwhile so that
// TickCount draws when a frame is due (platform/drawing_ports.h). Status:
// 128 + the signal number when a termination signal ended it (Ctrl+C gives
// 130; also when the program ended by itself after the signal came), 129
// when the terminal went away, and 1 (with one
// line on standard error) when standard input or output is no terminal or
// the terminal cannot be used. The terminal's modes are restored on every
// way out; the signal handlers stay, noting signals only, until the caller
// has written out its files and calls signals::Uninstall (a
// program that exits at once need not).
int RunOnTerminal(int (*program)());

class TerminalConsole final : public platform::Console {
 public:
  static constexpr int64_t kFrameNs = 16'000'000;
  static constexpr int64_t kPollNs = 1'000'000;
  static constexpr int64_t kClockCheckNs = 50'000;

  // Thrown out of the program's console call when it is to end (a signal,
  // the terminal gone); RunOnTerminal catches it.
  struct Ended {
    int status;
  };

  TerminalConsole() = default;
  ~TerminalConsole() override;

  // Takes the terminal; on failure writes one line to standard error.
  bool Open(const char* program_name);
  // Draws the last screen, restores the terminal and leaves the cursor where
  // the program had it, or after a signal (to_last_row) at column 1 of the
  // terminal's last row followed by a line feed.
  void Close(bool to_last_row = false);

  bool KeyAvailable() override;
  uint8_t ReadKey() override;
  void SleepMs(uint16_t ms) override;
  // Brings the terminal up to date if a frame is due: for loops that make no
  // console call for a long time (DrawingPorts calls it at every tick read).
  // The clock is read only every few calls.
  uint32_t resumes() const override { return resumes_; }
  void DrawIfDue() {
    if (--access_clock_.countdown > 0) return;
    DrawDue(false);
  }
  // The same before a port access for the frame that answers a key taken
  // (the first of an item: a ramp's pass makes no other call for a long
  // time), once the screen has stood still over the accesses since the
  // clock was last read: a loop between two screen updates, never halfway
  // through writing its numbers. Later frames wait for the loop's own
  // pauses, key polls and tick reads, where its screen is whole.
  void DrawIfDueAndSettled() {
    if (--access_clock_.countdown > 0) return;
    DrawDue(true);
  }
  // Ends the program when a termination signal has been noted and no
  // EndDeferral is open; a flag test otherwise (DrawingPorts calls it before
  // every port access).
  void EndIfSignalled() {
    if (signals::AnyPending()) EndOnTermination();
  }

 private:
  // Ends the program on a noted termination signal; fits a new size.
  void HandleSignals();
  // Throws Ended on a noted termination signal outside an EndDeferral.
  void EndOnTermination();
  void HandleResize();
  void HandleSuspend();
  void HandOverTerminal();
  void DrawDue(bool settled_only);
  void CheckInputLost();
  void RestartClockChecks(int64_t now_ns);
  bool PollInput(int64_t now_ns);
  uint8_t TakeKey();
  void SiftKeys();
  bool WaitIdle();
  void Present(bool force, int64_t now_ns);
  int64_t FrameWaitNs(int64_t now_ns) const;
  void SetInputMode();

  CursesScreen curses_;
  std::optional<TerminalInput> input_;
  termios saved_mode_{};
  bool open_ = false;
  LinePacing line_;
  AnswerReader answers_;
  bool frame_waiting_ = false;
  uint32_t resumes_ = 0;  // a frame is held back until the line is free
  // The program took the 0 of a key without a character code; its scan
  // code comes next.
  bool scan_code_next_ = false;

  uint64_t shown_generation_ = UINT64_MAX;
  int64_t next_frame_ns_ = 0;
  // Calls until the clock is read next, how many there are between two clock
  // reads (as many as take about kClockCheckNs at the pace of the calls), and
  // the time of the last read.
  struct ClockCheck {
    int64_t countdown = 0;
    int64_t stride = 1;
    int64_t last_ns = 0;
    int64_t Read();
    void Restart(int64_t now_ns) { *this = ClockCheck{0, 1, now_ns}; }
  };
  // Key polls and port accesses (with tick reads) keep a count each: a ramp
  // makes thousands of accesses between two key polls, and a shared count
  // would let the poll find the terminal's read due only by chance.
  ClockCheck key_clock_;
  ClockCheck access_clock_;
  // The screen when the port layer last read the clock, and since when it
  // has stood still there.
  uint64_t generation_at_clock_ = UINT64_MAX;
  int64_t still_since_ns_ = 0;
  // Key polls between two reads of the terminal, and the screen then: many
  // polls with no drawing are a program waiting for a key.
  int64_t next_poll_ns_ = 0;
  uint64_t polls_since_read_ = 0;
  uint64_t generation_at_read_ = 0;
  bool idle_ = false;
  int64_t idle_since_ns_ = 0;
};

}  // namespace terminal
