// The port layer of a program on the terminal: before each access a noted
// termination signal ends the program (outside an EndDeferral,
// platform/checked_ports.h), and the terminal's drawing is added to every
// access and tick read. A loop may make no console call for a long time (a
// conversion-time window runs a second without one, a ramp's pass writes
// 4096 codes before its key check), so the terminal is brought up to date
// there whenever a frame is due, and the frame that answers a key goes out
// at the loop's first accesses. Most calls cost a counter decrement.
#pragma once

#include "platform/checked_ports.h"
#include "terminal/terminal_console.h"

namespace terminal {

struct TerminalLook {
  TerminalConsole* console;
  void BeforeAccess() {
    console->EndIfSignalled();
    console->DrawIfDueAndSettled();
  }
  void AfterTickCount() { console->DrawIfDue(); }
};

class DrawingPorts final : public platform::CheckedPorts<TerminalLook> {
 public:
  DrawingPorts(Ports& inner, TerminalConsole& console)
      : platform::CheckedPorts<TerminalLook>(inner, TerminalLook{&console}) {}
};

}  // namespace terminal
