// A port layer with the terminal's drawing added to TickCount. A timing loop
// may make no console call for a long time (a conversion-time window runs a
// second without one) but reads the tick count, so the terminal is brought
// up to date there whenever a frame is due. Port reads and writes pass
// through unchanged, one call each; before each, a noted termination signal
// ends the program (outside an EndDeferral), so a loop that only touches
// the ports (a scan on a slow bus) still ends within one bus cycle, and no
// access starts once the signal has been seen.
#pragma once

#include <cstdint>

#include "platform/ports.h"
#include "terminal/terminal_console.h"

namespace platform {

class DrawingPorts final : public Ports {
 public:
  DrawingPorts(Ports& inner, TerminalConsole& console) : inner_(inner), console_(console) {}

  void Out(uint16_t port, uint8_t value) override {
    console_.EndIfSignalled();
    inner_.Out(port, value);
  }
  uint8_t In(uint16_t port) override {
    console_.EndIfSignalled();
    return inner_.In(port);
  }
  uint16_t TickCount() override {
    console_.EndIfSignalled();
    const uint16_t ticks = inner_.TickCount();
    console_.DrawIfDue();
    return ticks;
  }

 private:
  Ports& inner_;
  TerminalConsole& console_;
};

}  // namespace platform
