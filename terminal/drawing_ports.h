// The port layer of a program on the terminal: before each access a noted
// termination signal ends the program (outside an EndDeferral,
// platform/checked_ports.h), and the terminal's drawing is added to
// TickCount. A timing loop may make no console call for a long time (a
// conversion-time window runs a second without one) but reads the tick
// count, so the terminal is brought up to date there whenever a frame is
// due.
#pragma once

#include "platform/checked_ports.h"
#include "terminal/terminal_console.h"

namespace platform {

struct TerminalLook {
  TerminalConsole* console;
  void BeforeAccess() { console->EndIfSignalled(); }
  void AfterTickCount() { console->DrawIfDue(); }
};

class DrawingPorts final : public CheckedPorts<TerminalLook> {
 public:
  DrawingPorts(Ports& inner, TerminalConsole& console)
      : CheckedPorts<TerminalLook>(inner, TerminalLook{&console}) {}
};

}  // namespace platform
