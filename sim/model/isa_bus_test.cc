#include "sim/model/isa_bus.h"

#include <gtest/gtest.h>
#include <time.h>

#include <array>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace sim {
namespace {

using Written = std::pair<uint8_t, uint8_t>;  // offset, value

// Remembers what reached it; answers reads per offset.
struct FakeDevice : BusDevice {
  std::array<uint8_t, 4> answers{0xA0, 0xA1, 0xA2, 0xA3};
  std::vector<Written> writes;
  std::vector<uint8_t> reads;
  void Write(uint8_t offset, uint8_t value) override { writes.push_back({offset, value}); }
  uint8_t Read(uint8_t offset) override {
    reads.push_back(offset);
    return answers[offset];
  }
};

struct Access {
  bool is_write;
  uint16_t port;
  uint8_t value;
  uint64_t now_ns;
  bool operator==(const Access&) const = default;
};

struct LogObserver : BusObserver {
  std::vector<Access> log;
  void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) override {
    log.push_back({is_write, port, value, now_ns});
  }
};

class IsaBusTest : public ::testing::Test {
 protected:
  platform::VirtualClock clock;
  IsaBus bus{0, clock};
  FakeDevice device;
};

// The device decodes ten address lines: higher port bits are not seen.
TEST_F(IsaBusTest, DecodesTenAddressLines) {
  bus.Attach(device, 0x200);
  struct Case {
    uint16_t port;
    int offset;  // -1: not the device's
  };
  const Case cases[] = {
      {0x200, 0},  {0x203, 3},  {0x1200, 0},  {0xFE01, 1}, {0x0602, 2},
      {0x1FF, -1}, {0x204, -1}, {0x1204, -1}, {0x300, -1}, {0x000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "port 0x" << std::hex << c.port);
    device.writes.clear();
    device.reads.clear();
    bus.Out(c.port, 0x42);
    const uint8_t value = bus.In(c.port);
    if (c.offset < 0) {
      EXPECT_TRUE(device.writes.empty());
      EXPECT_TRUE(device.reads.empty());
      EXPECT_EQ(value, 0xFF);
    } else {
      EXPECT_EQ(device.writes, (std::vector<Written>{{uint8_t(c.offset), 0x42}}));
      EXPECT_EQ(device.reads, std::vector<uint8_t>{uint8_t(c.offset)});
      EXPECT_EQ(value, device.answers[c.offset]);
    }
  }
}

TEST_F(IsaBusTest, EmptyBusReadsHighEverywhere) {
  for (uint32_t port = 0; port <= 0xFFFF; port += 0x3F) {
    bus.Out(static_cast<uint16_t>(port), 0);
    ASSERT_EQ(bus.In(static_cast<uint16_t>(port)), 0xFF) << port;
  }
}

TEST_F(IsaBusTest, AttachAboveTheTenLinesDecodesTheSame) {
  bus.Attach(device, 0x1330);
  bus.Out(0x331, 7);
  EXPECT_EQ(device.writes, (std::vector<Written>{{1, 7}}));
}

TEST_F(IsaBusTest, MovedDeviceLeavesItsOldPortsAndDetachedOneIsGone) {
  bus.Attach(device, 0x200);
  bus.Move(device, 0x330);
  EXPECT_EQ(bus.In(0x200), 0xFF);
  EXPECT_EQ(bus.In(0x332), 0xA2);
  bus.Detach(device);
  EXPECT_EQ(bus.In(0x332), 0xFF);
  EXPECT_TRUE(device.writes.empty());
  EXPECT_EQ(device.reads, std::vector<uint8_t>{2});
}

TEST_F(IsaBusTest, MovingAnUnattachedDeviceIsAnError) {
  EXPECT_THROW(bus.Move(device, 0x200), std::logic_error);
}

// Two devices on the same ports: both take every write, and each pulls down
// its zero bits on a read. Partial overlap conflicts only where they meet.
TEST_F(IsaBusTest, ConflictingDevicesShareWritesAndAndTheirReads) {
  FakeDevice other;
  other.answers = {0x3C, 0x0F, 0xFF, 0x00};
  device.answers = {0xF0, 0xF3, 0x5A, 0x5A};
  bus.Attach(device, 0x200);
  bus.Attach(other, 0x202);
  struct Case {
    uint16_t port;
    uint8_t read;
  };
  const Case cases[] = {
      {0x200, 0xF0},         // device alone
      {0x202, 0x5A & 0x3C},  // both: device +2, other +0
      {0x203, 0x5A & 0x0F},  // both: device +3, other +1
      {0x205, 0x00},         // other +3 alone
  };
  for (const Case& c : cases) EXPECT_EQ(bus.In(c.port), c.read) << std::hex << c.port;

  bus.Out(0x202, 0x11);
  EXPECT_EQ(device.writes, (std::vector<Written>{{2, 0x11}}));
  EXPECT_EQ(other.writes, (std::vector<Written>{{0, 0x11}}));

  // Once one leaves, the other answers alone again.
  bus.Detach(other);
  EXPECT_EQ(bus.In(0x202), 0x5A);
}

TEST_F(IsaBusTest, SameBaseConflictSeesBothWrites) {
  FakeDevice other;
  other.answers[1] = 0x0F;
  device.answers[1] = 0x3C;
  bus.Attach(device, 0x300);
  bus.Attach(other, 0x300);
  bus.Out(0x301, 0x99);
  EXPECT_EQ(device.writes, (std::vector<Written>{{1, 0x99}}));
  EXPECT_EQ(other.writes, (std::vector<Written>{{1, 0x99}}));
  EXPECT_EQ(bus.In(0x301), 0x0C);
}

TEST(IsaBusTiming, EveryAccessAdvancesTheVirtualClockByOneCycle) {
  platform::VirtualClock clock{5000};
  IsaBus bus(1000, clock);
  FakeDevice device;
  bus.Attach(device, 0x200);
  LogObserver observer;
  bus.AddObserver(observer);

  bus.Out(0x200, 1);  // a device
  bus.In(0x201);      // a device
  bus.Out(0x3F0, 2);  // nothing there: the cycle still happens
  bus.In(0x1201);     // seen as issued, answered at 0x201
  EXPECT_EQ(clock.now_ns, 5000u + 4 * 1000);
  // Each access is stamped with the time it starts.
  EXPECT_EQ(observer.log, (std::vector<Access>{{true, 0x200, 1, 5000},
                                               {false, 0x201, 0xA1, 6000},
                                               {true, 0x3F0, 2, 7000},
                                               {false, 0x1201, 0xA1, 8000}}));

  // Ticks are not bus cycles.
  bus.TickCount();
  EXPECT_EQ(clock.now_ns, 9000u);
}

// The device sees the access's time through the bus while it handles it.
TEST(IsaBusTiming, DeviceSeesTheStartOfItsAccess) {
  struct TimeStamper : BusDevice {
    IsaBus* bus = nullptr;
    std::vector<uint64_t> seen;
    // cppcheck-suppress nullPointer ; set before the first access
    void Write(uint8_t, uint8_t) override { seen.push_back(bus->AccessNs()); }
    uint8_t Read(uint8_t) override {
      // cppcheck-suppress nullPointer ; set before the first access
      seen.push_back(bus->AccessNs());
      return 0;
    }
  };
  platform::VirtualClock clock;
  IsaBus bus(250, clock);
  TimeStamper stamper;
  stamper.bus = &bus;
  bus.Attach(stamper, 0x300);
  bus.Out(0x300, 0);
  bus.In(0x301);
  bus.Out(0x302, 0);
  EXPECT_EQ(stamper.seen, (std::vector<uint64_t>{0, 250, 500}));
}

TEST(IsaBusTiming, TickCountIsTheLowWordOfTheTimerTicks) {
  platform::VirtualClock clock;
  IsaBus bus(0, clock);
  struct Case {
    uint64_t now_ns;
    uint16_t ticks;
  };
  const Case cases[] = {
      {0, 0},
      {platform::kTickNs - 1, 0},
      {platform::kTickNs, 1},
      {65535 * platform::kTickNs, 65535},
      {65536 * platform::kTickNs, 0},  // wraps
      {70000 * platform::kTickNs + 7, 70000 - 65536},
  };
  for (const Case& c : cases) {
    clock.now_ns = c.now_ns;
    EXPECT_EQ(bus.TickCount(), c.ticks) << c.now_ns;
    clock.Advance(1);  // keep the next case from looking like an idle poll
  }
}

// A loop that only reads the tick count must still see the next tick on a
// clock that nothing else moves; one that does port accesses between its reads
// sees the time those accesses take.
TEST(IsaBusTiming, IdleTickPollJumpsToTheNextTickEdge) {
  platform::VirtualClock clock{3 * platform::kTickNs + 12345};
  IsaBus bus(1000, clock);
  EXPECT_EQ(bus.TickCount(), 3);
  EXPECT_EQ(bus.TickCount(), 4);
  EXPECT_EQ(clock.now_ns, 4 * platform::kTickNs);
  EXPECT_EQ(bus.TickCount(), 5);

  const uint64_t before = clock.now_ns;
  for (int i = 0; i < 3; ++i) {
    bus.In(0x200);
    EXPECT_EQ(bus.TickCount(), 5);
  }
  EXPECT_EQ(clock.now_ns, before + 3000);
}

// Each observer sees every access, in the order they were added; a removed
// one sees no more.
TEST(IsaBusObservers, SeveralSeeEveryAccessUntilRemoved) {
  platform::VirtualClock clock;
  IsaBus bus(1000, clock);
  std::vector<int> order;
  struct Tagged : LogObserver {
    Tagged(int t, std::vector<int>& o) : tag(t), order(o) {}
    void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) override {
      order.push_back(tag);
      LogObserver::OnAccess(is_write, port, value, now_ns);
    }
    int tag;
    std::vector<int>& order;
  };
  Tagged first(1, order), second(2, order);
  bus.AddObserver(first);
  bus.AddObserver(second);
  bus.Out(0x200, 7);
  bus.In(0x300);
  bus.RemoveObserver(first);
  bus.Out(0x201, 8);
  bus.RemoveObserver(second);
  bus.Out(0x202, 9);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2, 2}));
  const std::vector<Access> both = {{true, 0x200, 7, 0}, {false, 0x300, 0xFF, 1000}};
  EXPECT_EQ(first.log, both);
  std::vector<Access> later = both;
  later.push_back({true, 0x201, 8, 2000});
  EXPECT_EQ(second.log, later);
  EXPECT_EQ(clock.now_ns, 4000u);  // unobserved, the cycles still count
}

void SpinFor(std::chrono::nanoseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// Wall-clock pacing: accesses end on a schedule of whole cycles, so the
// program's own time between them (here 3 us of 10) does not add up. A
// loaded machine may preempt the run and restart the schedule, so a start
// is either exactly one cycle after the one before or more than the slack
// later; only a lower bound is asserted on the wall clock.
TEST(IsaBusTiming, PacedAccessesEndOnTheirSchedule) {
  constexpr uint64_t kCycleNs = 10'000;
  constexpr int kAccesses = 200;  // 2 ms
  IsaBus bus(kCycleNs);
  FakeDevice device;
  bus.Attach(device, 0x200);
  LogObserver observer;
  bus.AddObserver(observer);
  // Longer than the slack: the first access starts a schedule of its own,
  // not one from the bus's construction.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kAccesses / 2; ++i) {
    bus.Out(0x200, 0);
    SpinFor(std::chrono::microseconds(3));
    bus.In(0x201);
    SpinFor(std::chrono::microseconds(3));
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::nanoseconds(kAccesses * kCycleNs));
  ASSERT_EQ(observer.log.size(), size_t{kAccesses});
  for (size_t i = 1; i < observer.log.size(); ++i) {
    const uint64_t after = observer.log[i].now_ns - observer.log[i - 1].now_ns;
    if (after != kCycleNs) {
      EXPECT_GT(after, kCycleNs + BusSchedule::kSlackNs) << i;
    }
  }
}

// A pause longer than the slack (a key wait) restarts the schedule from the
// next access: it does not start where the last one ended.
TEST(IsaBusTiming, PacedScheduleRestartsAfterAPause) {
  constexpr uint64_t kCycleNs = 10'000;
  IsaBus bus(kCycleNs);
  LogObserver observer;
  bus.AddObserver(observer);
  bus.Out(0x200, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bus.Out(0x200, 0);
  ASSERT_EQ(observer.log.size(), 2u);
  EXPECT_GE(observer.log[1].now_ns, observer.log[0].now_ns + kCycleNs + 1'000'000);
}

// A long cycle is slept, not spun: it lasts its whole cycle, but the
// processor time it takes is a small part of that (on a loaded machine a
// spinning wait gets less of the processor, so this can only pass wrongly,
// never fail wrongly).
TEST(IsaBusTiming, LongCycleSleepsMostOfItsWait) {
  constexpr uint64_t kCycleNs = 50'000'000;
  const auto cpu_now = [] {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  IsaBus bus(kCycleNs);
  LogObserver observer;
  bus.AddObserver(observer);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a schedule of its own
  const auto start = std::chrono::steady_clock::now();
  const auto cpu_start = cpu_now();
  bus.Out(0x200, 0);
  bus.Out(0x200, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(2 * kCycleNs));
  EXPECT_LT(cpu_now() - cpu_start, std::chrono::nanoseconds(kCycleNs / 2));
  // On the schedule, unless the machine woke the sleep too late.
  ASSERT_EQ(observer.log.size(), 2u);
  const uint64_t after = observer.log[1].now_ns - observer.log[0].now_ns;
  if (after != kCycleNs) {
    EXPECT_GT(after, kCycleNs + BusSchedule::kSlackNs);
  }
}

TEST(IsaBusTiming, PacedTickCountFollowsTheWallClock) {
  IsaBus bus(0);
  // Constructed just now: the first tick is a whole 54.9 ms away.
  EXPECT_EQ(bus.TickCount(), 0);
  EXPECT_LT(bus.AccessNs(), platform::kTickNs);
}

}  // namespace
}  // namespace sim
