// A port layer that looks before every port access and every read of the
// tick count, then passes the call on unchanged, one call each. Every
// program ends on a termination signal this way: its look throws when a
// signal has been noted, so a loop that only touches the ports (a scan or a
// memory read on a slow bus) still ends within one bus cycle, and no access
// starts once the signal has been seen.
//
// Look is a small value type with BeforeAccess(), called before each call,
// and AfterTickCount(), called after each tick read (where a timing loop
// that makes no other call can do its periodic work).
#pragma once

#include <cstdint>

#include "platform/ports.h"

namespace platform {

template <typename Look>
class CheckedPorts : public Ports {
 public:
  CheckedPorts(Ports& inner, Look look) : inner_(inner), look_(look) {}

  void Out(uint16_t port, uint8_t value) override {
    look_.BeforeAccess();
    inner_.Out(port, value);
  }
  uint8_t In(uint16_t port) override {
    look_.BeforeAccess();
    return inner_.In(port);
  }
  uint16_t TickCount() override {
    look_.BeforeAccess();
    const uint16_t ticks = inner_.TickCount();
    look_.AfterTickCount();
    return ticks;
  }

 private:
  Ports& inner_;
  Look look_;
};

}  // namespace platform
