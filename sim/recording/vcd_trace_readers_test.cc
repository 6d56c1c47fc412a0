// The trace as the outside tools read it: sigrok-cli decodes the memory's
// instructions from a trace that also holds the register signals, and the
// trace survives GTKWave's conversion to FST and back with its variables and
// every value change. Each case is skipped where its tool is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/virtual_clock.h"
#include "sim/bench_file/bench_file.h"
#include "sim/model/bench.h"
#include "sim/recording/vcd_trace.h"
#include "testing/config_lines.h"
#include "testing/temp_dir.h"

namespace sim {
namespace {

// Standard output of a shell command, and whether it exited with 0.
std::optional<std::string> Shell(const std::string& command) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

bool Installed(const std::string& tool) {
  return Shell("command -v " + tool).has_value();
}

// Two cards; on the first, conversions and D/A codes move the register
// signals before, between and after two memory reads on the second.
class TracedBench {
 public:
  explicit TracedBench(const std::string& path) {
    BenchSetup setup = BenchSetup::Default();
    setup.cards.push_back(CardSetup::Default());
    setup.cards[1].eeprom = CardSetup::Image(0x310, "VX0002");
    bench_.emplace(setup, clock_);
    trace_.emplace(path, *bench_, TraceSignals{true, true});
    bench_->bus().AddObserver(*trace_);
  }
  void Run() {
    platform::Ports& ports = bench_->ports();
    test_support::TestConfigLines memory(ports, 0x310);
    MoveRegisters(ports, 100);
    memory.Read(1);
    MoveRegisters(ports, 2000);
    memory.Read(2);
    MoveRegisters(ports, 4095);
    bench_->bus().RemoveObserver(*trace_);
    trace_->Close(clock_.now_ns + 1000);
  }

 private:
  static void MoveRegisters(platform::Ports& ports, uint16_t code) {
    ports.Out(0x203, code & 0x3F);
    ports.Out(0x203, ((code >> 6) & 0x3F) | 0x40);
    ports.Out(0x200, static_cast<uint8_t>(code));
    for (int i = 0; i < 3; ++i) ports.Out(0x202, 0xF0);
    for (uint16_t bit = 0x800; bit != 0; bit >>= 1) {
      ports.Out(0x202, static_cast<uint8_t>(0xF0 | (bit >> 8)));
      ports.Out(0x201, static_cast<uint8_t>(bit));
      ports.In(0x201);
    }
  }

  platform::VirtualClock clock_;
  std::optional<Bench> bench_;
  std::optional<VcdTrace> trace_;
};

TEST(VcdTraceReaders, SigrokDecodesTheEepromBesideTheRegisters) {
  if (!Installed("sigrok-cli")) GTEST_SKIP() << "no sigrok-cli";
  test_support::TestTempDir dir;
  const std::string path = (dir / "trace.vcd").string();
  TracedBench(path).Run();
  const std::optional<std::string> out =
      Shell("sigrok-cli -I vcd -i '" + path +
            "' -P microwire:cs=card2_cs:sk=card2_sk:si=card2_di:so=card2_do,"
            "eeprom93xx:addresssize=6:wordsize=8 -A eeprom93xx");
  ASSERT_TRUE(out.has_value());
  // "eeprom93xx-1: Read word", then its address and data, per instruction.
  std::vector<std::string> annotations;
  std::istringstream lines(*out);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) annotations.push_back(line.substr(colon + 2));
  }
  EXPECT_EQ(annotations, (std::vector<std::string>{"Read word", "Address: 0x0001", "Data: 0x0056",
                                                   "Read word", "Address: 0x0002", "Data: 0x0058"}))
      << *out;
}

// A trace cut inside its header (twelve cards, both groups, the smallest
// limit) is still a dump sigrok-cli reads.
TEST(VcdTraceReaders, SigrokReadsATraceCutInsideItsHeader) {
  if (!Installed("sigrok-cli")) GTEST_SKIP() << "no sigrok-cli";
  test_support::TestTempDir dir;
  const std::string path = (dir / "trace.vcd").string();
  BenchSetup setup = BenchSetup::Default();
  for (uint16_t i = 1; i < 12; ++i) {
    setup.cards.push_back(CardSetup::Default());
    setup.cards[i].eeprom = CardSetup::Image(static_cast<uint16_t>(0x200 + 8 * i), "VX0002");
  }
  platform::VirtualClock clock;
  Bench bench(setup, clock);
  VcdTrace trace(path, bench, TraceSignals{true, true}, 4096);
  bench.bus().AddObserver(trace);
  test_support::TestConfigLines(bench.ports(), 0x210).Read(1);
  bench.bus().RemoveObserver(trace);
  trace.Close(clock.now_ns);
  ASSERT_TRUE(trace.cut());
  // sigrok lists the channels of a header it read to its end, the wires
  // (it skips reals); of one that does not end, none.
  const std::optional<std::string> shown = Shell("sigrok-cli -I vcd -i '" + path + "' --show");
  ASSERT_TRUE(shown.has_value());
  std::vector<std::string> channels;
  std::istringstream lines(*shown);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("- ") && line.ends_with(": logic")) channels.push_back(line.substr(2));
  }
  std::vector<std::string> wires;
  std::istringstream dump(test_support::TestTempDir::Read(path));
  for (std::string line; std::getline(dump, line);) {
    std::istringstream words(line);
    std::string var, type, width, id, name;
    if (words >> var >> type >> width >> id >> name && var == "$var" && type == "wire") {
      wires.push_back(name + ": logic");
    }
  }
  EXPECT_GT(wires.size(), 48u);  // the memory wires and some register ones
  EXPECT_EQ(channels, wires) << *shown;
}

// A dump's variables (name and type, in order) and its value changes
// (time, name, value), sorted: the order within one time step is free.
struct Contents {
  std::vector<std::string> variables;
  std::vector<std::tuple<uint64_t, std::string, std::string>> changes;
};
Contents Read(const std::filesystem::path& file) {
  Contents contents;
  std::map<std::string, std::string> names;
  std::istringstream in(test_support::TestTempDir::Read(file));
  std::string token;
  uint64_t time = 0;
  bool body = false;
  while (in >> token) {
    if (token == "$comment" || token == "$date" || token == "$version" || token == "$timescale") {
      while (in >> token && token != "$end") {
      }
    } else if (token == "$var") {
      std::string type, width, id, name;
      in >> type >> width >> id >> name;
      names[id] = name;
      contents.variables.push_back(type.append(" ").append(width).append(" ").append(name));
    } else if (token == "$enddefinitions") {
      body = true;
    } else if (!body || token[0] == '$') {
      continue;
    } else if (token[0] == '#') {
      time = std::stoull(token.substr(1));
    } else if (token[0] == 'r') {
      std::string id;
      in >> id;
      // Both writers print the shortest exact form; compare the numbers.
      std::ostringstream value;
      value << std::setprecision(17) << std::stod(token.substr(1));
      contents.changes.emplace_back(time, names.at(id), "r" + value.str());
    } else {
      contents.changes.emplace_back(time, names.at(token.substr(1)), token.substr(0, 1));
    }
  }
  std::sort(contents.changes.begin(), contents.changes.end());
  return contents;
}

TEST(VcdTraceReaders, SurvivesConversionToFstAndBack) {
  if (!Installed("vcd2fst") || !Installed("fst2vcd")) GTEST_SKIP() << "no vcd2fst or fst2vcd";
  test_support::TestTempDir dir;
  TracedBench((dir / "trace.vcd").string()).Run();
  ASSERT_TRUE(Shell("vcd2fst '" + (dir / "trace.vcd").string() + "' '" +
                    (dir / "trace.fst").string() + "'"));
  ASSERT_TRUE(Shell("fst2vcd -f '" + (dir / "trace.fst").string() + "' -o '" +
                    (dir / "back.vcd").string() + "'"));
  const Contents original = Read(dir / "trace.vcd");
  const Contents back = Read(dir / "back.vcd");
  EXPECT_EQ(back.variables, original.variables);
  // Both groups moved after the start: not two empty dumps alike.
  const auto moved = [&](const std::string& name) {
    return std::any_of(original.changes.begin(), original.changes.end(),
                       [&](const auto& c) { return std::get<0>(c) > 0 && std::get<1>(c) == name; });
  };
  ASSERT_TRUE(moved("card2_sk") && moved("card1_dac_volts") && moved("card1_in7"));
  EXPECT_EQ(back.changes, original.changes);
}

// The shipped GTKWave save file names only variables a trace of its bench
// declares, so a renamed variable cannot leave it showing nothing.
TEST(VcdTraceReaders, SaveFileShowsVariablesOfItsBench) {
  const std::filesystem::path benches = std::filesystem::path(VELTRIX_SOURCE_DIR) / "sim/benches";
  const std::vector<std::string> declared = VcdTrace::VariableNames(1, TraceSignals{true, true});
  std::istringstream save(test_support::TestTempDir::Read(benches / "register-trace.gtkw"));
  std::vector<std::string> shown;
  for (std::string line; std::getline(save, line);) {
    if (line.starts_with("bench.")) shown.push_back(line.substr(6));
  }
  EXPECT_FALSE(shown.empty());
  for (const std::string& name : shown) {
    EXPECT_NE(std::find(declared.begin(), declared.end(), name), declared.end()) << name;
  }
  const BenchFile bench =
      LoadBenchFile((benches / "register-trace.toml").string(), ImageUse::kRead);
  EXPECT_TRUE(bench.trace_signals.memory && bench.trace_signals.registers);
}

}  // namespace
}  // namespace sim
