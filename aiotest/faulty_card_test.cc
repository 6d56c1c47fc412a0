// The test program on benches with faulty cards and living inputs, each seen
// where the operator looks: the bench file as written, the program's screen
// on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "aiotest/startup_menu.h"
#include "testing/bench_from_text.h"
#include "testing/sim_rig.h"
#include "testing/test_screen.h"

namespace aiotest {
namespace {

constexpr double kVoltsPerCode = 0.00122;
constexpr char kCard[] = "[[card]]\naddress = 0x200\n";

class FaultyCardTest : public ::testing::Test, public test_support::BenchText {
 protected:
  // Runs the program on the bench until its key script ends; with stop_ms a
  // last key "x" arrives then (it stops a running measurement).
  std::unique_ptr<test_support::TestRig> Run(const std::string& bench, const std::string& keys,
                                             uint64_t stop_ms = 0) {
    const sim::BenchFile file = Load(bench);
    auto rig = std::make_unique<test_support::TestRig>(file.setup);
    rig->screen.Type(keys);
    if (stop_ms != 0) rig->screen.Type("x", stop_ms);
    EXPECT_THROW(Main(), test_support::KeyScriptEnded);
    return rig;
  }

  // The text of a bench shipped in sim/benches.
  static std::string Shipped(const char* name) {
    std::string text = test_support::TestTempDir::Read(std::filesystem::path(VELTRIX_SOURCE_DIR) /
                                                       "sim/benches" / name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
  }

  // The code item 1 shows on row 14 ("Kanal: 16      N = 1000 ...").
  static int ShownCode(const test_support::TestScreen& screen) {
    const std::string row = screen.Text(10, 14, 44);
    int channel = 0, code = -1;
    EXPECT_EQ(std::sscanf(row.c_str(), "Kanal: %d N = %d", &channel, &code), 2) << row;
    return code;
  }

  // Item 2's sixteen voltages as codes (three decimals pin the code down).
  static std::vector<int> GridCodes(const test_support::TestScreen& screen) {
    std::vector<int> codes;
    for (int channel = 1; channel <= 16; ++channel) {
      const int r = (channel - 1) / 4, c = (channel - 1) % 4;
      const std::string cell = screen.Text(20 * c + 1, 13 + r, 19);
      int shown = 0;
      double volts = -1;
      EXPECT_EQ(std::sscanf(cell.c_str(), "Kan. %d Zm. %lfV", &shown, &volts), 2) << cell;
      codes.push_back(static_cast<int>(std::lround(volts / kVoltsPerCode)));
    }
    return codes;
  }
};

// Item 4 with a key already waiting writes the count 0 once: the right-hand
// number is what the faulty lines make of it.
TEST_F(FaultyCardTest, DigitalFaultsShowInTheReadBack) {
  struct Case {
    const char* name;
    std::string bench;
    const char* row18;
  };
  const Case cases[] = {
      {"output line 3 held high, looped back", "[card.faults]\ndigital_output_stuck = [[3, 1]]\n",
       "Testovani HW Output/Input linek   0 /   8"},
      {"input line 7 held high", "[card.faults]\ndigital_input_stuck = [[7, 1]]\n",
       "Testovani HW Output/Input linek   0 / 128"},
      {"input line held low under a fixed byte",
       "digital_inputs = 0xFF\n[card.faults]\ndigital_input_stuck = [[6, 0]]\n",
       "Testovani HW Output/Input linek   0 / 191"},
      {"shorted lines both high read high",
       "digital_inputs = 0x03\n[card.faults]\ndigital_shorted = [[0, 1]]\n",
       "Testovani HW Output/Input linek   0 /   3"},
      {"shorted lines, one low, read low",
       "digital_inputs = 0x01\n[card.faults]\ndigital_shorted = [[0, 1]]\n",
       "Testovani HW Output/Input linek   0 /   0"},
      {"faults combine: held output pulled low by its shorted partner",
       "[card.faults]\ndigital_output_stuck = [[0, 1], [2, 1]]\n"
       "digital_shorted = [[0, 1]]\ndigital_input_stuck = [[7, 1]]\n",
       "Testovani HW Output/Input linek   0 / 132"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rig = Run(kCard + c.bench, "0u4x");
    EXPECT_EQ(rig->screen.Text(10, 18, 41), c.row18) << rig->screen.Dump();
  }
}

// A line held low shows whenever the count has it high: the two numbers
// differ in that bit and only there.
TEST_F(FaultyCardTest, OutputHeldLowDiffersInItsBit) {
  bool bit_seen_high = false;
  for (uint64_t stop_ms = 1; stop_ms <= 8; ++stop_ms) {
    const auto rig = Run(std::string(kCard) + "[card.faults]\ndigital_output_stuck = [[4, 0]]\n",
                         "0u4", stop_ms);
    const std::string row = rig->screen.Text(10, 18, 44);
    int count = -1, read_back = -1;
    ASSERT_EQ(
        std::sscanf(row.c_str(), "Testovani HW Output/Input linek %d / %d", &count, &read_back), 2)
        << row;
    EXPECT_EQ(read_back, count & ~0x10) << row;
    bit_seen_high = bit_seen_high || (count & 0x10);
  }
  EXPECT_TRUE(bit_seen_high) << "no count with bit 4 set was shown";
}

// Item 6 sets the D/A, item 1 reads it back on input 16, which it is wired to:
// a held D/A bit skips codes, a held trial bit makes the conversion go wrong.
TEST_F(FaultyCardTest, HeldBitsShowInTheWiredInput) {
  struct Case {
    const char* name;
    const char* fault;
    const char* dac;
    int shown;
  };
  const Case cases[] = {
      {"D/A bit 5 held low: 100 comes out as 68", "dac_bit_stuck = [[5, 0]]", "100", 68},
      {"D/A bit 0 held high: 100 comes out as 101", "dac_bit_stuck = [[0, 1]]", "100", 101},
      {"D/A bit 11 held high", "dac_bit_stuck = [[11, 1]]", "100", 2148},
      {"two D/A bits held", "dac_bit_stuck = [[2, 0], [3, 1]]", "4", 8},
      // Bit 10 never reaches the comparison: it is always kept, so inputs
      // below 0x400 read 0x400 higher.
      {"trial bit 10 held low", "trial_bit_stuck = [[10, 0]]", "768", 1792},
      // Bit 11 always compared: every input below 2048 reads 0.
      {"trial bit 11 held high", "trial_bit_stuck = [[11, 1]]", "1000", 0},
      {"trial bit 11 held high, input above it", "trial_bit_stuck = [[11, 1]]", "3000", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rig = Run(std::string(kCard) + "[card.faults]\n" + c.fault + "\n",
                         "0u6" + std::string(c.dac) + "\r116\r");
    EXPECT_EQ(ShownCode(rig->screen), c.shown) << rig->screen.Dump();
  }
}

// A trial bit held low loses every code below 0x400 at the bottom of the
// range: a D/A ramp over them reads none of them.
TEST_F(FaultyCardTest, HeldTrialBitLosesARangeOfCodes) {
  for (const int dac : {0, 1, 500, 1023, 1024, 1500, 2047, 2048, 3000}) {
    const auto rig = Run(std::string(kCard) + "[card.faults]\ntrial_bit_stuck = [[10, 0]]\n",
                         "0u6" + std::to_string(dac) + "\r116\r");
    const int shown = ShownCode(rig->screen);
    EXPECT_TRUE(shown & 0x400) << dac << " reads " << shown;
  }
}

TEST_F(FaultyCardTest, ShortedInputsShowEqualInTheGrid) {
  const auto rig = Run(std::string(kCard) +
                           "inputs = [1.0, 2.0, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
                           "[card.faults]\ninputs_shorted = [[1, 2]]\n",
                       "0u2");
  EXPECT_EQ(rig->screen.Text(1, 13, 19), "Kan.  1 Zm.  1.499V");  // (819 + 1638) / 2
  EXPECT_EQ(rig->screen.Text(21, 13, 19), "Kan.  2 Zm.  1.499V");
  EXPECT_EQ(rig->screen.Text(41, 13, 19), "Kan.  3 Zm.  0.999V");  // 1.0 V alone
}

TEST_F(FaultyCardTest, OffsetShiftsEveryReading) {
  const std::vector<int> healthy = GridCodes(Run(kCard, "0u2")->screen);
  for (const int offset : {30, -30, 1}) {
    SCOPED_TRACE(offset);
    const auto rig = Run(std::string(kCard) + "[card.faults]\ncomparator_offset_lsb = " +
                             std::to_string(offset) + "\n",
                         "0u2");
    const std::vector<int> shifted = GridCodes(rig->screen);
    for (size_t i = 0; i < healthy.size(); ++i) {
      EXPECT_EQ(shifted[i], std::clamp(healthy[i] + offset, 0, 4095)) << "input " << i + 1;
    }
  }
}

// Item 1 on an open input, stopped at tenths of a second: it is seen moving,
// by at least a tenth of a volt over the second.
TEST_F(FaultyCardTest, OpenInputWandersInItemOne) {
  std::vector<int> codes;
  for (uint64_t stop_ms = 100; stop_ms <= 1000; stop_ms += 100) {
    const auto rig =
        Run(std::string("[bus]\nseed = 3\n") + kCard + "[card.faults]\ninput_open = [5]\n",
            "0u15\r", stop_ms);
    codes.push_back(ShownCode(rig->screen));
  }
  const auto [low, high] = std::minmax_element(codes.begin(), codes.end());
  EXPECT_GE(*high - *low, 82) << ::testing::PrintToString(codes);
  // The same bench, the same wandering.
  const auto again =
      Run(std::string("[bus]\nseed = 3\n") + kCard + "[card.faults]\ninput_open = [5]\n", "0u15\r",
          1000);
  EXPECT_EQ(ShownCode(again->screen), codes.back());
}

// Item 1 on a sine input, stopped at eighths of its period: each reading is
// the formula's value at some time of the last 20 ms measurement cycle.
TEST_F(FaultyCardTest, SineInputFollowsItsFormulaInItemOne) {
  const double volts = 1.0, offset = 2.5, hz = 0.5;
  const auto formula = [&](double t) {
    return offset + volts * std::sin(2 * std::numbers::pi * hz * t);
  };
  const std::string bench =
      std::string(kCard) +
      "inputs = [{ sine = { volts = 1.0, offset = 2.5, hz = 0.5 } }, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
      "0, 0, 0, 0, 0, 0]\n";
  for (uint64_t stop_ms = 250; stop_ms <= 2250; stop_ms += 250) {
    const auto rig = Run(bench, "0u11\r", stop_ms);
    const int shown = ShownCode(rig->screen);
    // The extremes of the formula over the window before the stop key.
    double low = 10, high = -10;
    for (int step = 0; step <= 210; ++step) {
      const double t = (static_cast<double>(stop_ms) - 21 + step * 0.1) * 1e-3;
      low = std::min(low, formula(t));
      high = std::max(high, formula(t));
    }
    EXPECT_GE(shown, std::floor(low * 4096 / 5) - 1) << stop_ms << " ms";
    EXPECT_LE(shown, std::ceil(high * 4096 / 5) + 1) << stop_ms << " ms";
  }
}

// The shipped benches with faults show what their comments promise.
TEST_F(FaultyCardTest, ShippedBenchesShowTheirFaults) {
  struct Case {
    const char* bench;
    const char* keys;
    int x, y, length;
    const char* text;
  };
  const Case cases[] = {
      {"digital-faults.toml", "0u4x", 42, 18, 9, "  0 /   8"},
      {"dac-bit-stuck.toml", "0u6100\r116\r", 25, 14, 8, "N =   68"},
      {"converter-faults.toml", "0u2", 1, 13, 19, "Kan.  1 Zm.  1.249V"},
      {"converter-faults.toml", "0u2", 61, 13, 19, "Kan.  4 Zm.  2.497V"},
      {"converter-faults.toml", "0u2", 1, 14, 19, "Kan.  5 Zm.  2.497V"},
      {"converter-faults.toml", "0u2", 41, 15, 19, "Kan. 11 Zm.  4.996V"},
      {"converter-faults.toml", "1u2", 1, 13, 19, "Kan.  1 Zm.  0.015V"},
      {"converter-faults.toml", "1u2", 21, 13, 19, "Kan.  2 Zm.  0.515V"},
      {"open-and-shorted-inputs.toml", "0u2", 1, 13, 19, "Kan.  1 Zm.  1.499V"},
      {"open-and-shorted-inputs.toml", "0u2", 21, 13, 19, "Kan.  2 Zm.  1.499V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bench) + " " + c.keys);
    const auto rig = Run(Shipped(c.bench), c.keys);
    EXPECT_EQ(rig->screen.Text(c.x, c.y, c.length), c.text) << rig->screen.Dump();
  }
}

// Item 1 on the shipped living inputs: the square wave at its top and its
// bottom, the noise within a few codes of it.
TEST_F(FaultyCardTest, ShippedLivingInputsMove) {
  const std::string bench = Shipped("living-inputs.toml");
  struct Case {
    uint64_t stop_ms;
    int code;  // 3.5 V high for the first second of each 2 s, 1.5 V low after
  };
  for (const Case& c : {Case{500, 2867}, Case{1500, 1229}, Case{2700, 2867}}) {
    const int shown = ShownCode(Run(bench, "0u13\r", c.stop_ms)->screen);
    EXPECT_NEAR(shown, c.code, 8) << c.stop_ms << " ms";
  }
}

}  // namespace
}  // namespace aiotest
