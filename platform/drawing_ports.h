// A port layer with the terminal's drawing added to TickCount. A timing loop
// may make no console call for a long time (a conversion-time window runs a
// second without one) but reads the tick count, so the terminal is brought
// up to date there whenever a frame is due. Port reads and writes pass
// through unchanged, one call each.
#pragma once

#include <cstdint>

#include "platform/ports.h"
#include "platform/terminal_console.h"

namespace platform {

class DrawingPorts final : public Ports {
 public:
  DrawingPorts(Ports& inner, TerminalConsole& console) : inner_(inner), console_(console) {}

  void Out(uint16_t port, uint8_t value) override { inner_.Out(port, value); }
  uint8_t In(uint16_t port) override { return inner_.In(port); }
  uint16_t TickCount() override {
    const uint16_t ticks = inner_.TickCount();
    console_.DrawIfDue();
    return ticks;
  }

 private:
  Ports& inner_;
  TerminalConsole& console_;
};

}  // namespace platform
