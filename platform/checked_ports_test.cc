#include "platform/checked_ports.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace platform {
namespace {

// The bus and the look write what happens to one log, in order.
struct Log {
  std::string events;
  bool signalled = false;
};

struct Stopped {};

class LoggedBus final : public Ports {
 public:
  explicit LoggedBus(Log& log) : log_(log) {}
  void Out(uint16_t, uint8_t) override { log_.events += "out "; }
  uint8_t In(uint16_t) override {
    log_.events += "in ";
    return 0;
  }
  uint16_t TickCount() override {
    log_.events += "ticks ";
    return 0;
  }

 private:
  Log& log_;
};

struct LoggedLook {
  Log* log;
  void BeforeAccess() {
    log->events += "look ";
    if (log->signalled) throw Stopped{};
  }
  void AfterTickCount() { log->events += "after "; }
};

// Every kind of call is looked at before it reaches the bus, tick reads
// included: a loop that only reads the tick count (a wait for the next tick)
// must end on a signal as a loop of port accesses does, and once the look
// has seen the signal the call never reaches the bus.
TEST(CheckedPortsTest, EveryCallIsLookedAtFirstAndNoneStartsOnceStopped) {
  struct Case {
    const char* name;
    std::function<void(Ports&)> call;
    const char* passed;
  };
  const Case cases[] = {
      {"out", [](Ports& p) { p.Out(0x200, 1); }, "look out "},
      {"in", [](Ports& p) { p.In(0x200); }, "look in "},
      {"ticks", [](Ports& p) { p.TickCount(); }, "look ticks after "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    LoggedBus bus(log);
    CheckedPorts<LoggedLook> checked(bus, LoggedLook{&log});
    c.call(checked);
    EXPECT_EQ(log.events, c.passed);
    log.events.clear();
    log.signalled = true;
    EXPECT_THROW(c.call(checked), Stopped);
    EXPECT_EQ(log.events, "look ");
  }
}

}  // namespace
}  // namespace platform
