#include "sim/recording/vcd_trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/card_on_bus.h"
#include "testing/config_lines.h"
#include "testing/temp_dir.h"

namespace sim {
namespace {

using ::testing::ElementsAre;

// A Value Change Dump read back: the declared wires and every change.
struct Change {
  uint64_t time;
  std::string wire;
  bool level;
};
struct RealChange {
  uint64_t time;
  std::string name;
  double value;
};
struct Dump {
  std::string timescale;
  std::vector<std::string> wires;            // every variable, wire or real
  std::map<std::string, std::string> types;  // "wire 1", "real 64"
  std::vector<Change> changes;               // the start values at time 0 first
  std::vector<RealChange> reals;
  std::vector<uint64_t> times;  // every timestamp, in file order
};

Dump ReadDump(const std::filesystem::path& file) {
  Dump dump;
  std::map<std::string, std::string> names;
  std::istringstream in(test_support::TestTempDir::Read(file));
  std::string token;
  bool body = false;
  uint64_t time = 0;
  while (in >> token) {
    if (!body) {
      if (token == "$timescale") in >> dump.timescale >> token, dump.timescale += " " + token;
      if (token == "$var") {
        std::string type, width, id, name;
        in >> type >> width >> id >> name;
        names[id] = name;
        dump.wires.push_back(name);
        dump.types[name] = type.append(" ").append(width);
      }
      body = token == "$enddefinitions";
    } else if (token == "$comment") {
      while (in >> token && token != "$end") {
      }
    } else if (token[0] == '#') {
      time = std::stoull(token.substr(1));
      dump.times.push_back(time);
    } else if (token[0] == '0' || token[0] == '1') {
      dump.changes.push_back({time, names.at(token.substr(1)), token[0] == '1'});
    } else if (token[0] == 'r') {
      std::string id;
      in >> id;
      dump.reals.push_back({time, names.at(id), std::stod(token.substr(1))});
    }
  }
  return dump;
}

// What a Microwire analyser makes of one card's wires: the DI bits taken on
// each rising SK edge and the DO level after each falling one, while CS is high.
struct Decoded {
  std::vector<int> di;
  std::vector<int> dout;
};
Decoded Decode(const Dump& dump, const std::string& card) {
  std::map<std::string, bool> level;
  Decoded decoded;
  size_t i = 0;
  while (i < dump.changes.size()) {
    const bool sk_before = level[card + "_sk"];
    const uint64_t time = dump.changes[i].time;
    for (; i < dump.changes.size() && dump.changes[i].time == time; ++i) {
      level[dump.changes[i].wire] = dump.changes[i].level;
    }
    const bool sk = level[card + "_sk"];
    if (!level[card + "_cs"] || sk == sk_before) continue;
    if (sk) decoded.di.push_back(level[card + "_di"]);
    if (!sk) decoded.dout.push_back(level[card + "_do"]);
  }
  return decoded;
}

std::vector<int> Bits(uint32_t value, int count) {
  std::vector<int> bits;
  for (int i = count - 1; i >= 0; --i) bits.push_back(static_cast<int>((value >> i) & 1));
  return bits;
}

BenchSetup TwoCards(uint64_t cycle_ns = 1000) {
  BenchSetup setup = BenchSetup::Default();
  setup.cycle_ns = cycle_ns;
  setup.cards.push_back(CardSetup::Default());
  setup.cards[1].eeprom = CardSetup::Image(0x310, "VX0002");
  return setup;
}

class VcdTraceTest : public ::testing::Test {
 protected:
  void Start(const BenchSetup& setup, TraceSignals signals = {},
             uint64_t limit_bytes = LogFile::kDefaultLimit) {
    bench_.emplace(setup, clock_);
    trace_.emplace((dir_ / "trace.vcd").string(), *bench_, signals, limit_bytes);
    ASSERT_TRUE(trace_->ok()) << trace_->error();
    bench_->bus().AddObserver(*trace_);
  }
  Dump Finish() {
    trace_->Close(clock_.now_ns);
    return ReadDump(dir_ / "trace.vcd");
  }
  test_support::TestTempDir dir_;
  platform::VirtualClock clock_;
  std::optional<Bench> bench_;
  std::optional<VcdTrace> trace_;
};

// A trace at its size limit ends in a comment that says so, and what it
// holds stays a dump that a viewer reads: the header and whole changes.
TEST_F(VcdTraceTest, CutAtItsLimitStaysADump) {
  Start(TwoCards(), {}, 4096);
  test_support::TestConfigLines lines(bench_->ports(), 0x310);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(lines.Read(1), 'V');
  const Dump dump = Finish();
  EXPECT_TRUE(trace_->cut());
  const std::string text = test_support::TestTempDir::Read(dir_ / "trace.vcd");
  EXPECT_LE(text.size(), 4096u);
  EXPECT_TRUE(text.ends_with("\n$comment cut: the trace reached its limit of 4096 bytes $end\n"))
      << text.substr(text.size() - 100);
  EXPECT_EQ(dump.wires.size(), 8u);
  EXPECT_GT(dump.changes.size(), 100u);
}

// A limit too small for the whole header (twelve cards, both groups: some
// 300 declarations) keeps the declarations that fit, still ends the header
// and then the trace; later accesses add nothing.
TEST_F(VcdTraceTest, CutInsideItsHeaderStillEndsTheHeader) {
  BenchSetup setup = BenchSetup::Default();
  for (uint16_t i = 1; i < 12; ++i) {
    setup.cards.push_back(CardSetup::Default());
    setup.cards[i].eeprom = CardSetup::Image(static_cast<uint16_t>(0x200 + 8 * i), "VX0002");
  }
  Start(setup, TraceSignals{true, true}, 4096);
  EXPECT_TRUE(trace_->cut());
  test_support::TestConfigLines lines(bench_->ports(), 0x210);
  ASSERT_EQ(lines.Read(1), 'V');
  const Dump dump = Finish();
  const std::string text = test_support::TestTempDir::Read(dir_ / "trace.vcd");
  EXPECT_LE(text.size(), 4096u);
  EXPECT_TRUE(
      text.ends_with("$upscope $end\n$enddefinitions $end\n"
                     "$comment cut: the trace reached its limit of 4096 bytes $end\n"))
      << text.substr(text.size() - 200);
  const std::vector<std::string> all = VcdTrace::VariableNames(12, TraceSignals{true, true});
  ASSERT_GT(dump.wires.size(), 48u);  // the memory wires fit, registers begin
  ASSERT_LT(dump.wires.size(), all.size());
  EXPECT_TRUE(std::equal(dump.wires.begin(), dump.wires.end(), all.begin()));
  EXPECT_TRUE(dump.changes.empty());
}

TEST_F(VcdTraceTest, DeclaresFourWiresPerCardWithTheirStartLevels) {
  Start(TwoCards());
  const Dump dump = Finish();
  EXPECT_EQ(dump.timescale, "1 us");
  EXPECT_THAT(dump.wires, ElementsAre("card1_cs", "card1_sk", "card1_di", "card1_do", "card2_cs",
                                      "card2_sk", "card2_di", "card2_do"));
  ASSERT_EQ(dump.changes.size(), 8u);
  for (const Change& c : dump.changes) {
    EXPECT_EQ(c.time, 0u);
    EXPECT_EQ(c.level, c.wire.ends_with("_do")) << c.wire;  // DO is pulled high
  }
}

// A READ of location 1 on the second card, as an analyser sees it on the
// trace alone: the instruction on DI, the serial's first byte on DO. The
// first card's wires do not move.
TEST_F(VcdTraceTest, ReadOfTheSecondCardDecodesFromTheTrace) {
  Start(TwoCards());
  test_support::TestConfigLines lines(bench_->ports(), 0x310);
  ASSERT_EQ(lines.Read(1), 'V');
  const Dump dump = Finish();
  const Decoded decoded = Decode(dump, "card2");
  std::vector<int> di = Bits(0b1'10'000001, 9);  // start, READ, A5..A0
  di.insert(di.end(), 8, 0);                     // the data clocks
  EXPECT_EQ(decoded.di, di);
  ASSERT_EQ(decoded.dout.size(), 17u);
  const std::vector<int> data(decoded.dout.begin() + 9, decoded.dout.end());
  EXPECT_EQ(data, Bits('V', 8));
  for (const Change& c : dump.changes) {
    if (c.time > 0) {
      EXPECT_TRUE(c.wire.starts_with("card2_")) << c.wire << " at " << c.time;
    }
  }
}

// Only REG_DAC writes with bit 7 set drive the lines; D/A codes, the other
// registers and reads leave them.
TEST_F(VcdTraceTest, OtherAccessesChangeNoWire) {
  Start(TwoCards());
  platform::Ports& ports = bench_->ports();
  ports.Out(0x203, 0x07);  // a D/A low half with the line bits' values
  ports.Out(0x203, 0x47);
  ports.Out(0x200, 0xFF);
  ports.Out(0x201, 0xFF);
  ports.Out(0x202, 0xFF);
  ports.In(0x201);
  ports.Out(0x20B, 0x87);  // nothing at 0x208
  const Dump dump = Finish();
  EXPECT_EQ(dump.changes.size(), 8u);  // the start values only
}

// On a bus without cycle time all accesses share a microsecond; every change
// still gets its own, later time step.
TEST_F(VcdTraceTest, EdgesStayDistinctWithoutCycleTime) {
  Start(TwoCards(0));
  test_support::TestConfigLines lines(bench_->ports(), 0x200);
  ASSERT_EQ(lines.Read(0), 0x40);
  const Dump dump = Finish();
  for (size_t i = 1; i < dump.times.size(); ++i) {
    ASSERT_GT(dump.times[i], dump.times[i - 1]) << "timestamp " << i;
  }
  const Decoded decoded = Decode(dump, "card1");
  EXPECT_EQ(std::vector<int>(decoded.dout.begin() + 9, decoded.dout.end()), Bits(0x40, 8));
}

// The trace follows a card to the address it reloads; DO shows the memory's
// busy level during the self-timed write, on the bench's clock.
TEST_F(VcdTraceTest, FollowsTheCardThroughWriteAndReload) {
  Start(BenchSetup::Default());
  test_support::TestConfigLines old_place(bench_->ports(), 0x200);
  old_place.Send(0b0011'0000, 8);  // EWEN
  old_place.Deselect();
  old_place.Send((0b01'000000u << 8) | 0x66, 16);  // WRITE 0 = 0x66
  old_place.Deselect();
  bench_->ports().Out(0x203, 0x81);  // select: the memory shows busy
  clock_.Advance(10'000'000);
  bench_->ports().Out(0x203, 0x81);  // the cycle is over: ready
  old_place.Deselect();
  old_place.Reload();
  ASSERT_EQ(bench_->card(0).address(), 0x330);

  test_support::TestConfigLines new_place(bench_->ports(), 0x330);
  EXPECT_EQ(new_place.Read(0), 0x66);
  const Dump dump = Finish();
  std::vector<std::pair<uint64_t, bool>> dout;
  for (const Change& c : dump.changes) {
    if (c.wire == "card1_do") dout.push_back({c.time, c.level});
  }
  // Start high; low as busy from the select, high again when the cycle
  // ends, which is before the next access 10 ms later.
  ASSERT_GE(dout.size(), 3u);
  EXPECT_FALSE(dout[1].second);
  EXPECT_TRUE(dout[2].second);
  EXPECT_GT(dout[2].first, dout[1].first);
  EXPECT_LT(dout[2].first, dout[1].first + 10'000u);
  const Decoded decoded = Decode(dump, "card1");
  EXPECT_EQ(std::vector<int>(decoded.dout.end() - 8, decoded.dout.end()), Bits(0x66, 8));
}

TEST_F(VcdTraceTest, CloseEndsTheTraceAfterTheLastChange) {
  Start(BenchSetup::Default());
  test_support::TestConfigLines(bench_->ports(), 0x200).Read(0);
  clock_.Advance(5'000'000);
  const Dump dump = Finish();
  EXPECT_EQ(dump.times.back(), clock_.now_ns / 1000);
  bench_->ports().Out(0x203, 0x81);  // after the end: not traced
  EXPECT_EQ(ReadDump(dir_ / "trace.vcd").times.back(), dump.times.back());
}

// The register-level signals ------------------------------------------------

// Every value a variable takes in the trace, its start value first.
std::vector<double> RealSeries(const Dump& dump, const std::string& name) {
  std::vector<double> values;
  for (const RealChange& c : dump.reals) {
    if (c.name == name) values.push_back(c.value);
  }
  return values;
}
std::vector<int> WireSeries(const Dump& dump, const std::string& name) {
  std::vector<int> levels;
  for (const Change& c : dump.changes) {
    if (c.wire == name) levels.push_back(c.level);
  }
  return levels;
}

std::vector<std::string> CardVariables(const std::string& card, bool memory, bool registers) {
  std::vector<std::string> names;
  if (memory) {
    for (const char* line : {"cs", "sk", "di", "do"}) names.push_back(card + "_" + line);
  }
  if (registers) {
    for (const char* name :
         {"dac_code", "dac_volts", "trial_code", "mux_channel", "comparator", "out0", "out1",
          "out2",     "out3",      "out4",       "out5",        "out6",       "out7", "in0",
          "in1",      "in2",       "in3",        "in4",         "in5",        "in6",  "in7"}) {
      names.push_back(card + "_" + name);
    }
  }
  return names;
}

// The groups chosen, and no others, in their order: all cards' memory
// wires, then each card's register signals; codes as reals, bits as wires.
TEST_F(VcdTraceTest, DeclaresTheChosenGroups) {
  struct Case {
    TraceSignals signals;
    std::vector<std::string> names;
  };
  std::vector<std::string> both = CardVariables("card1", true, false);
  for (const std::string& name : CardVariables("card2", true, false)) both.push_back(name);
  for (const std::string& name : CardVariables("card1", false, true)) both.push_back(name);
  for (const std::string& name : CardVariables("card2", false, true)) both.push_back(name);
  std::vector<std::string> registers = CardVariables("card1", false, true);
  for (const std::string& name : CardVariables("card2", false, true)) registers.push_back(name);
  const Case cases[] = {
      {{true, false},
       {"card1_cs", "card1_sk", "card1_di", "card1_do", "card2_cs", "card2_sk", "card2_di",
        "card2_do"}},
      {{false, true}, registers},
      {{true, true}, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.names.size()) + " variables");
    Start(TwoCards(), c.signals);
    const Dump dump = Finish();
    EXPECT_EQ(dump.wires, c.names);
    EXPECT_EQ(VcdTrace::VariableNames(2, c.signals), c.names);
    for (const std::string& name : dump.wires) {
      const bool real =
          name.ends_with("_code") || name.ends_with("_volts") || name.ends_with("_channel");
      EXPECT_EQ(dump.types.at(name), real ? "real 64" : "wire 1") << name;
    }
  }
}

// A conversion of input 13 (1.234 V, code 1011) step by step: the channel,
// each trial code the comparison D/A takes and the comparator's answers,
// next to the memory wires, which do not move.
TEST_F(VcdTraceTest, RegistersShowAConversionsSteps) {
  Start(BenchSetup::Default(), {true, true});
  test_support::ConvertOn(bench_->ports(), 12, 0x200);
  const Dump dump = Finish();
  EXPECT_EQ(RealSeries(dump, "card1_mux_channel"), (std::vector<double>{0, 12}));
  EXPECT_EQ(
      RealSeries(dump, "card1_trial_code"),
      (std::vector<double>{0, 2048, 1024, 512, 768, 896, 960, 992, 1008, 1016, 1012, 1010, 1011}));
  // Above the input at 2048 and 1024, then below, above at 1016 and 1012.
  EXPECT_EQ(WireSeries(dump, "card1_comparator"), (std::vector<int>{0, 1, 0, 1, 0}));
  for (const Change& c : dump.changes) {
    if (c.time > 0) {
      EXPECT_EQ(c.wire, "card1_comparator");
    }
  }
}

// The D/A code, and its voltage in the card's range, follow each write of
// a half; the first write of a code shows its low half alone.
TEST_F(VcdTraceTest, RegistersShowTheDacCodeAndItsVolts) {
  struct Case {
    InputRange range;
    uint16_t code;
    std::vector<double> codes;
    double volts;
  };
  const Case cases[] = {
      {InputRange::kUnipolar, 4095, {0, 63, 4095}, 4095 * 5.0 / 4096},
      {InputRange::kUnipolar, 1, {0, 1}, 5.0 / 4096},
      {InputRange::kBipolar, 2048, {0, 2048}, 0.0},
      {InputRange::kBipolar, 2047, {0, 63, 2047}, -5.0 / 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    BenchSetup setup = BenchSetup::Default();
    setup.cards[0].range = c.range;
    Start(setup, {false, true});
    test_support::WriteDacOn(bench_->ports(), c.code, 0x200);
    const Dump dump = Finish();
    EXPECT_EQ(RealSeries(dump, "card1_dac_code"), c.codes);
    const std::vector<double> volts = RealSeries(dump, "card1_dac_volts");
    ASSERT_EQ(volts.size(), c.codes.size());
    EXPECT_DOUBLE_EQ(volts.front(), c.range == InputRange::kBipolar ? -2.5 : 0.0);
    EXPECT_DOUBLE_EQ(volts.back(), c.volts);
  }
}

// Each digital line is a wire of its own: the outputs as written, the
// inputs looped back from them or held at a fixed byte.
TEST_F(VcdTraceTest, RegistersShowEachDigitalLine) {
  struct Case {
    std::optional<uint8_t> fixed_inputs;
    uint8_t inputs_after;
  };
  const Case cases[] = {{std::nullopt, 0xA5}, {0x5A, 0x5A}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputs_after);
    BenchSetup setup = BenchSetup::Default();
    setup.cards[0].digital_inputs = c.fixed_inputs;
    Start(setup, {false, true});
    bench_->ports().Out(0x200, 0xA5);
    const Dump dump = Finish();
    std::map<std::string, bool> level;
    for (const Change& ch : dump.changes) level[ch.wire] = ch.level;
    for (int bit = 0; bit < 8; ++bit) {
      EXPECT_EQ(level.at("card1_out" + std::to_string(bit)), (0xA5 >> bit) & 1) << bit;
      EXPECT_EQ(level.at("card1_in" + std::to_string(bit)), (c.inputs_after >> bit) & 1) << bit;
    }
    if (c.fixed_inputs) {
      for (const Change& ch : dump.changes) {
        if (ch.time > 0) {
          EXPECT_TRUE(ch.wire.starts_with("card1_out")) << ch.wire;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sim
