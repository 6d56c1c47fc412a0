// The bench file's keys of card faults, living inputs, noise and the seed.
#include "sim/bench_file/bench_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/bench_from_text.h"

namespace sim {
namespace {

class BenchFaultsTest : public ::testing::Test, public test_support::BenchText {};

TEST_F(BenchFaultsTest, EveryFaultKeyReachesTheCard) {
  const BenchFile file = Load(R"(
[bus]
seed = 42

[[card]]
noise_lsb = 1.5
[card.faults]
digital_output_stuck = [[3, 1], [0, 0]]
digital_input_stuck = [[7, 1]]
digital_shorted = [[1, 2], [5, 6]]
dac_bit_stuck = [[11, 0]]
input_open = [5, 16]
inputs_shorted = [[1, 2]]
comparator_offset_lsb = -3.5
trial_bit_stuck = [[0, 1], [10, 0]]
dac_gain_percent = 0.6
dac_bow_lsb = -1.5
dac_step = { lsb = 0.75, code = 2048 }
)");
  ASSERT_EQ(file.setup.cards.size(), 1u);
  const CardSetup& card = file.setup.cards[0];
  CardFaults expected;
  expected.digital_output_stuck = {{3, 1}, {0, 0}};
  expected.digital_input_stuck = {{7, 1}};
  expected.digital_shorted = {{1, 2}, {5, 6}};
  expected.dac_bit_stuck = {{11, 0}};
  expected.input_open = {5, 16};
  expected.inputs_shorted = {{1, 2}};
  expected.comparator_offset_lsb = -3.5;
  expected.trial_bit_stuck = {{0, 1}, {10, 0}};
  expected.dac_transfer = {0.6, -1.5, 2048, 0.75};
  EXPECT_EQ(card.faults, expected);
  EXPECT_EQ(card.noise_lsb, 1.5);
}

TEST_F(BenchFaultsTest, CardWithoutFaultKeysIsHealthy) {
  const BenchFile file = Load("[[card]]\n");
  const CardSetup& card = file.setup.cards[0];
  EXPECT_EQ(card.faults, CardFaults{});
  EXPECT_EQ(card.noise_lsb, 0);
  for (const InputSignal& signal : card.signals) EXPECT_EQ(signal.shape, SignalShape::kConstant);
}

TEST_F(BenchFaultsTest, SignalsTakeThePlaceOfVoltages) {
  const BenchFile file = Load(R"(
[[card]]
range = "bipolar"
inputs = [{ sine = { volts = 1.0, offset = 0.5, hz = 0.5 } }, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, { triangle = { hz = 2, offset = -1, volts = 1.5 } },
          { square = { volts = 0, offset = 2.5, hz = 0 } }]
)");
  const CardSetup& card = file.setup.cards[0];
  EXPECT_EQ(card.signals[0], (InputSignal{SignalShape::kSine, 1.0, 0.5, 0.5}));
  EXPECT_EQ(card.signals[1].shape, SignalShape::kConstant);
  EXPECT_EQ(card.signals[14], (InputSignal{SignalShape::kTriangle, 1.5, -1, 2}));
  EXPECT_EQ(card.signals[15], (InputSignal{SignalShape::kSquare, 0, 2.5, 0}));
}

// The same seed gives the cards the same streams; another seed others; each
// card of a bench a stream of its own.
TEST_F(BenchFaultsTest, SeedGivesEachCardItsOwnRepeatableStream) {
  const std::string cards = "[[card]]\naddress = 0x300\n[[card]]\naddress = 0x310\n";
  const BenchFile a = Load("[bus]\nseed = 7\n" + cards);
  const BenchFile again = Load("[bus]\nseed = 7\n" + cards);
  const BenchFile other = Load("[bus]\nseed = 8\n" + cards);
  EXPECT_EQ(a.setup.cards[0].seed, again.setup.cards[0].seed);
  EXPECT_EQ(a.setup.cards[1].seed, again.setup.cards[1].seed);
  EXPECT_NE(a.setup.cards[0].seed, a.setup.cards[1].seed);
  EXPECT_NE(a.setup.cards[0].seed, other.setup.cards[0].seed);
}

struct BadFault {
  std::string name;
  std::string text;     // the lines after "[[card]]\n"
  std::string message;  // "(loaded)" for none
};

class BadFaultTest : public BenchFaultsTest, public ::testing::WithParamInterface<BadFault> {};

TEST_P(BadFaultTest, GivesItsOneLineMessage) {
  EXPECT_EQ(ErrorOf("[[card]]\n" + GetParam().text), GetParam().message);
}

constexpr char kInputs15[] = "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0";

const BadFault kBadFaults[] = {
    {"FaultsNotATable", "faults = 1\n",
     "bench.toml:2: card[1].faults: expected a [card.faults] table, not an integer"},
    {"UnknownFault", "[card.faults]\ndac_stuck = [[1, 1]]\n",
     "bench.toml:3: card[1].faults.dac_stuck: unknown key"},
    // Bits and lines outside the card.
    {"DacBit12", "[card.faults]\ndac_bit_stuck = [[12, 1]]\n",
     "bench.toml:3: card[1].faults.dac_bit_stuck[1]: bit 12 is outside 0 to 11"},
    {"DacBit11Fits", "[card.faults]\ndac_bit_stuck = [[11, 1]]\n", "(loaded)"},
    {"TrialBitNegative", "[card.faults]\ntrial_bit_stuck = [[0, 1], [-1, 0]]\n",
     "bench.toml:3: card[1].faults.trial_bit_stuck[2]: bit -1 is outside 0 to 11"},
    {"DigitalOutputBit8", "[card.faults]\ndigital_output_stuck = [[8, 0]]\n",
     "bench.toml:3: card[1].faults.digital_output_stuck[1]: bit 8 is outside 0 to 7"},
    {"DigitalInputLevel2", "[card.faults]\ndigital_input_stuck = [[7, 2]]\n",
     "bench.toml:3: card[1].faults.digital_input_stuck[1]: level 2 is not 0 or 1"},
    {"BitHeldTwice", "[card.faults]\ndac_bit_stuck = [[3, 1],\n  [3, 0]]\n",
     "bench.toml:4: card[1].faults.dac_bit_stuck[2]: bit 3 is held already"},
    {"DigitalShortedBit9", "[card.faults]\ndigital_shorted = [[0, 9]]\n",
     "bench.toml:3: card[1].faults.digital_shorted[1]: bit 9 is outside 0 to 7"},
    {"DigitalLineShortedWithItself", "[card.faults]\ndigital_shorted = [[4, 4]]\n",
     "bench.toml:3: card[1].faults.digital_shorted[1]: bit 4 is shorted with itself"},
    {"OpenInput17", "[card.faults]\ninput_open = [1, 17]\n",
     "bench.toml:3: card[1].faults.input_open[2]: input 17 is outside 1 to 16"},
    {"OpenInput0", "[card.faults]\ninput_open = [0]\n",
     "bench.toml:3: card[1].faults.input_open[1]: input 0 is outside 1 to 16"},
    {"InputOpenTwice", "[card.faults]\ninput_open = [3, 3]\n",
     "bench.toml:3: card[1].faults.input_open[2]: input 3 is open already"},
    {"OpenInputAsVolts", "[card.faults]\ninput_open = [2.5]\n",
     "bench.toml:3: card[1].faults.input_open[1]: expected an input 1 to 16, not a "
     "floating-point number"},
    {"InputsShorted17", "[card.faults]\ninputs_shorted = [[16, 17]]\n",
     "bench.toml:3: card[1].faults.inputs_shorted[1]: input 17 is outside 1 to 16"},
    {"InputShortedWithItself", "[card.faults]\ninputs_shorted = [[2, 3], [5, 5]]\n",
     "bench.toml:3: card[1].faults.inputs_shorted[2]: input 5 is shorted with itself"},
    // Shapes of the values.
    {"PairOfThree", "[card.faults]\ninputs_shorted = [[1, 2, 3]]\n",
     "bench.toml:3: card[1].faults.inputs_shorted[1]: expected [input, input], not an array of 3"},
    {"PairNotAnArray", "[card.faults]\ndac_bit_stuck = [3]\n",
     "bench.toml:3: card[1].faults.dac_bit_stuck[1]: expected [bit, level], not an integer"},
    {"HeldBitsNotAnArray", "[card.faults]\ntrial_bit_stuck = 3\n",
     "bench.toml:3: card[1].faults.trial_bit_stuck: expected [[bit, level], ...], not an "
     "integer"},
    {"OffsetAsString", "[card.faults]\ncomparator_offset_lsb = \"2\"\n",
     "bench.toml:3: card[1].faults.comparator_offset_lsb: expected a number of codes, not a "
     "string"},
    {"OffsetBeyondTheCodes", "[card.faults]\ncomparator_offset_lsb = -5000\n",
     "bench.toml:3: card[1].faults.comparator_offset_lsb: -5000 is outside -4095 to 4095"},
    // The D/A output's transfer.
    {"DacGainBeyond20Percent", "[card.faults]\ndac_gain_percent = 20.5\n",
     "bench.toml:3: card[1].faults.dac_gain_percent: 20.5 is outside -20 to 20"},
    {"DacGainAtMinus20PercentFits", "[card.faults]\ndac_gain_percent = -20\n", "(loaded)"},
    {"DacGainAsString", "[card.faults]\ndac_gain_percent = \"0.5 %\"\n",
     "bench.toml:3: card[1].faults.dac_gain_percent: expected a number (percent), not a string"},
    {"DacBowBeyond256Codes", "[card.faults]\ndac_bow_lsb = -300\n",
     "bench.toml:3: card[1].faults.dac_bow_lsb: -300 is outside -256 to 256"},
    {"DacStepAtCode0", "[card.faults]\ndac_step = { code = 0, lsb = 1 }\n",
     "bench.toml:3: card[1].faults.dac_step.code: 0 is outside 1 to 4095"},
    {"DacStepAtCode4095Fits", "[card.faults]\ndac_step = { code = 4095, lsb = -2.5 }\n",
     "(loaded)"},
    {"DacStepBeyond256Codes", "[card.faults]\ndac_step = { code = 100, lsb = 257 }\n",
     "bench.toml:3: card[1].faults.dac_step.lsb: 257 is outside -256 to 256"},
    {"DacStepWithoutItsWidth", "[card.faults]\ndac_step = { code = 100 }\n",
     "bench.toml:3: card[1].faults.dac_step: lsb is missing"},
    {"DacStepWithoutItsCode", "[card.faults]\ndac_step = { lsb = 1 }\n",
     "bench.toml:3: card[1].faults.dac_step: code is missing"},
    {"DacStepAtAFractionalCode", "[card.faults]\ndac_step = { code = 1.5, lsb = 1 }\n",
     "bench.toml:3: card[1].faults.dac_step.code: expected an integer, not a floating-point "
     "number"},
    {"DacStepWithAnUnknownKey", "[card.faults]\ndac_step = { code = 1, lsb = 1, at = 2 }\n",
     "bench.toml:3: card[1].faults.dac_step.at: unknown key"},
    {"DacStepNotATable", "[card.faults]\ndac_step = [2048, 1]\n",
     "bench.toml:3: card[1].faults.dac_step: expected { code = ..., lsb = ... }, not an array"},
    {"NoiseNegative", "noise_lsb = -1\n",
     "bench.toml:2: card[1].noise_lsb: -1 is outside 0 to 4095"},
    {"NoiseNotANumber", "noise_lsb = nan\n",
     "bench.toml:2: card[1].noise_lsb: nan is outside 0 to 4095"},
    // Signals that leave the card's range, whichever key comes first.
    {"SineAboveUnipolarRange",
     std::string("inputs = [{ sine = { volts = 1.0, offset = 4.5, hz = 1 } }, ") + kInputs15 +
         "]\n",
     "bench.toml:2: card[1].inputs[1].sine: runs from 3.5 to 5.5 V, outside 0 to 5 V"},
    {"SquareBelowBipolarRangeBeforeTheRangeKey",
     std::string("inputs = [") + kInputs15 +
         ", { square = { volts = 2, offset = -1, hz = 1 } }]\nrange = \"bipolar\"\n",
     "bench.toml:2: card[1].inputs[16].square: runs from -3 to 1 V, outside -2.5 to 2.5 V"},
    {"TriangleFillsTheRange",
     std::string("inputs = [{ triangle = { volts = 2.5, offset = 2.5, hz = 1 } }, ") + kInputs15 +
         "]\n",
     "(loaded)"},
    {"UnknownShape",
     std::string("inputs = [{ sawtooth = { volts = 1, offset = 2, hz = 1 } }, ") + kInputs15 +
         "]\n",
     "bench.toml:2: card[1].inputs[1].sawtooth: unknown signal: sine, triangle or square"},
    {"SignalWithoutHz",
     std::string("inputs = [{ sine = { volts = 1, offset = 2 } }, ") + kInputs15 + "]\n",
     "bench.toml:2: card[1].inputs[1].sine: hz is missing"},
    {"SignalWithAnUnknownKey",
     std::string("inputs = [{ sine = { volts = 1, offset = 2, hz = 1, phase = 0 } }, ") +
         kInputs15 + "]\n",
     "bench.toml:2: card[1].inputs[1].sine.phase: unknown key"},
    {"NegativeHz",
     std::string("inputs = [{ sine = { volts = 1, offset = 2, hz = -1 } }, ") + kInputs15 + "]\n",
     "bench.toml:2: card[1].inputs[1].sine.hz: -1 is outside 0 to 1000000"},
    {"VoltsAsString",
     std::string("inputs = [{ sine = { volts = \"1\", offset = 2, hz = 1 } }, ") + kInputs15 +
         "]\n",
     "bench.toml:2: card[1].inputs[1].sine.volts: expected a number, not a string"},
    {"TwoShapesInOneInput",
     std::string("inputs = [{ sine = { volts = 1, offset = 2, hz = 1 }, square = {} }, ") +
         kInputs15 + "]\n",
     "bench.toml:2: card[1].inputs[1]: expected a voltage or one signal such as { sine = { volts "
     "= 1, offset = 2.5, hz = 0.5 } }, not a table of 2 keys"},
    {"SeedNegative", "[bus]\nseed = -1\n",
     "bench.toml:3: bus.seed: -1 is outside 0 to 9223372036854775807"},
};

INSTANTIATE_TEST_SUITE_P(Keys, BadFaultTest, ::testing::ValuesIn(kBadFaults),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace sim
