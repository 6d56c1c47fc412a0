#include "sim/bench_file/bench_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/bench_file/eeprom_image.h"
#include "testing/bench_from_text.h"
#include "testing/deadline.h"

namespace sim {
namespace {

using ::testing::StartsWith;

std::vector<uint8_t> Bytes(const std::array<uint8_t, 64>& image) {
  return {image.begin(), image.end()};
}

class BenchFileTest : public ::testing::Test, public test_support::BenchText {
 protected:
  const test_support::TestTempDir& dir_ = dir();
};

TEST_F(BenchFileTest, EmptyFileIsAnEmptyBus) {
  const BenchFile file = Load("");
  EXPECT_EQ(file.setup.cycle_ns, 1000u);
  EXPECT_TRUE(file.setup.cards.empty());
}

// A card table without keys: the default bench card's values, except that
// its memory is new, so erased, and it answers at 0x3F8.
TEST_F(BenchFileTest, CardWithoutKeysIsTheDefaultCardWithAnErasedEeprom) {
  const BenchFile file = Load("[[card]]\n");
  ASSERT_EQ(file.setup.cards.size(), 1u);
  const CardSetup& card = file.setup.cards[0];
  const CardSetup reference = CardSetup::Default();
  std::array<uint8_t, 64> erased;
  erased.fill(0xFF);
  EXPECT_EQ(card.eeprom, erased);
  EXPECT_EQ(card.jumper, reference.jumper);
  EXPECT_EQ(card.range, reference.range);
  EXPECT_EQ(card.inputs, reference.inputs);
  EXPECT_EQ(card.dac_to_input, reference.dac_to_input);
  EXPECT_EQ(card.digital_inputs, reference.digital_inputs);
  EXPECT_EQ(card.eeprom_faulty, reference.eeprom_faulty);
  EXPECT_TRUE(file.images[0].empty());  // memory for the run only
}

TEST_F(BenchFileTest, EveryKeyReachesTheCard) {
  const BenchFile file = Load(R"(
[bus]
cycle_ns = 0

[[card]]
address = 0x330
serial = "AB1234"
jumper = true
range = "bipolar"
inputs = [-2.5, -2, -1.5, -1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 0.25, 0.125, -0.125, 1.25, 2]
dac_to_input = 0
digital_inputs = 0xA5
eeprom_faulty = true
)");
  EXPECT_EQ(file.setup.cycle_ns, 0u);
  ASSERT_EQ(file.setup.cards.size(), 1u);
  const CardSetup& card = file.setup.cards[0];
  EXPECT_EQ(card.eeprom, CardSetup::Image(0x330, "AB1234"));
  EXPECT_TRUE(card.jumper);
  EXPECT_EQ(card.range, InputRange::kBipolar);
  EXPECT_EQ(card.inputs[0], -2.5);
  EXPECT_EQ(card.inputs[13], -0.125);
  EXPECT_EQ(card.inputs[15], 2.0);
  EXPECT_EQ(card.dac_to_input, 0);
  EXPECT_EQ(card.digital_inputs, std::optional<uint8_t>(0xA5));
  EXPECT_TRUE(card.eeprom_faulty);
}

// Address and serial each program only their own locations of the new memory.
TEST_F(BenchFileTest, AddressAndSerialProgramTheirLocationsOnly) {
  const BenchFile file = Load(
      "[[card]]\naddress = 0x300\n"
      "[[card]]\nserial = \"SN0042\"\n"
      "[[card]]\naddress = 0x210\ndigital_inputs = \"loopback\"\n");
  ASSERT_EQ(file.setup.cards.size(), 3u);
  std::array<uint8_t, 64> address_only;
  address_only.fill(0xFF);
  address_only[0] = 0x60;
  EXPECT_EQ(file.setup.cards[0].eeprom, address_only);
  std::array<uint8_t, 64> serial_only = CardSetup::Image(0, "SN0042");
  serial_only[0] = 0xFF;
  EXPECT_EQ(file.setup.cards[1].eeprom, serial_only);
  EXPECT_EQ(file.setup.cards[2].digital_inputs, std::nullopt);
}

// The default voltages would lie outside -2.5..+2.5 V: a bipolar card takes
// them 2.5 V lower, which keeps their codes.
TEST_F(BenchFileTest, BipolarCardWithoutInputsReadsTheDefaultCodes) {
  const BenchFile file = Load("[[card]]\nrange = \"bipolar\"\n");
  const std::array<double, 16> unipolar = CardSetup::DefaultInputVolts();
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(VeltrixCard::VoltsToCode(file.setup.cards[0].inputs[i], InputRange::kBipolar),
              VeltrixCard::VoltsToCode(unipolar[i], InputRange::kUnipolar))
        << "input " << i + 1;
  }
}

// The bounds of the address range are the card's address there.
TEST_F(BenchFileTest, AddressBoundsReachTheCard) {
  const BenchFile file = Load("[[card]]\naddress = 0x200\n[[card]]\naddress = 0x3F8\n");
  platform::VirtualClock clock;
  Bench bench(file.setup, clock);
  EXPECT_EQ(bench.card(0).address(), 0x200);
  EXPECT_EQ(bench.card(1).address(), 0x3F8);
}

TEST_F(BenchFileTest, MissingImageIsCreatedFromAddressAndSerial) {
  std::filesystem::create_directory(dir_ / "images");
  const BenchFile file =
      Load("[[card]]\neeprom = \"images/card1.bin\"\naddress = 0x310\nserial = \"VX0777\"\n");
  const auto image = CardSetup::Image(0x310, "VX0777");
  EXPECT_EQ(file.images[0], dir_ / "images/card1.bin");
  EXPECT_EQ(file.image_names[0], "images/card1.bin");
  EXPECT_EQ(test_support::TestTempDir::Read(dir_ / "images/card1.bin"),
            std::string(image.begin(), image.end()));
  EXPECT_EQ(file.setup.cards[0].eeprom, image);
}

TEST_F(BenchFileTest, MissingImageWithoutAddressOrSerialIsCreatedErased) {
  Load("[[card]]\neeprom = \"new.bin\"\n");
  EXPECT_EQ(test_support::TestTempDir::Read(dir_ / "new.bin"), std::string(64, '\xFF'));
}

// An image that exists is the card's memory; address and serial are then
// only checked, not used.
TEST_F(BenchFileTest, ExistingImageWinsOverAddressAndSerial) {
  const auto stored = CardSetup::Image(0x358, "OLD001");
  dir_.WriteBytes("card.bin", Bytes(stored));
  const BenchFile file =
      Load("[[card]]\neeprom = \"card.bin\"\naddress = 0x200\nserial = \"NEW001\"\n");
  EXPECT_EQ(file.setup.cards[0].eeprom, stored);
  EXPECT_EQ(test_support::TestTempDir::Read(dir_ / "card.bin"),
            std::string(stored.begin(), stored.end()));
}

// Images are found beside the bench file, wherever the program was started.
TEST_F(BenchFileTest, ImagePathsAreRelativeToTheBenchFile) {
  dir_.Write("sub/bench.toml", "[[card]]\neeprom = \"card.bin\"\naddress = 0x300\n");
  const BenchFile file = LoadBenchFile((dir_ / "sub/bench.toml").string());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "sub/card.bin"));
  EXPECT_EQ(file.setup.cards[0].eeprom[0], 0x60);
}

// A bench with a fault anywhere creates no image at all.
TEST_F(BenchFileTest, FaultyBenchCreatesNoImage) {
  EXPECT_NE(ErrorOf("[[card]]\neeprom = \"a.bin\"\n[[card]]\njumper = 1\n"), "(loaded)");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.bin"));
}

struct BadBench {
  std::string name;
  std::string text;
  std::string message;  // relative to the test directory; "(loaded)" for none
};

class BadBenchTest : public BenchFileTest, public ::testing::WithParamInterface<BadBench> {};

TEST_P(BadBenchTest, GivesItsOneLineMessage) {
  EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
}

const BadBench kBadBenches[] = {
    // Keys and types.
    {"UnknownTopLevelKey", "buss = 1\n\n[bus]\ncycle_ns = 5\n", "bench.toml:1: buss: unknown key"},
    {"UnknownBusKey", "[bus]\ncycle = 5\n", "bench.toml:2: bus.cycle: unknown key"},
    {"UnknownCardKey", "[[card]]\naddress = 0x300\nadress = 0x308\n",
     "bench.toml:3: card[1].adress: unknown key"},
    {"LineFeedInAKey", "\"bu\\ns\" = 1\n", "bench.toml:1: bu\\x0As: unknown key"},
    {"BusNotATable", "bus = 5\n", "bench.toml:1: bus: expected a [bus] table, not an integer"},
    {"CardNotAnArrayOfTables", "[card]\naddress = 0x300\n",
     "bench.toml:1: card: expected [[card]] tables, not a table"},
    {"CardArrayOfNumbers", "card = [1, 2]\n",
     "bench.toml:1: card: expected [[card]] tables, not an array"},
    {"BooleanAsString", "[[card]]\njumper = \"yes\"\n",
     "bench.toml:2: card[1].jumper: expected true or false, not a string"},
    {"FaultyAsInteger", "[[card]]\neeprom_faulty = 1\n",
     "bench.toml:2: card[1].eeprom_faulty: expected true or false, not an integer"},
    {"EmptyImageName", "[[card]]\neeprom = \"\"\n",
     "bench.toml:2: card[1].eeprom: expected a file name, not an empty string"},
    {"CycleAsFloat", "[bus]\ncycle_ns = 1.5\n",
     "bench.toml:2: bus.cycle_ns: expected an integer, not a floating-point number"},
    {"NegativeCycle", "[bus]\ncycle_ns = -1\n",
     "bench.toml:2: bus.cycle_ns: -1 is outside 0 to 1000000000"},
    // Addresses: the example of the documentation, on the second card.
    {"AddressNotMultipleOf8",
     "[[card]]\naddress = 0x300\n\n[[card]]\nserial = \"VX0002\"\n\naddress = 0x3f9\n",
     "bench.toml:7: card[2].address: 0x3f9 is not a multiple of 8"},
    {"LowestAddressLoads", "[[card]]\naddress = 0x200\n", "(loaded)"},
    {"HighestAddressLoads", "[[card]]\naddress = 0x3f8\n", "(loaded)"},
    {"AddressBelowRange", "[[card]]\naddress = 0x1f8\n",
     "bench.toml:2: card[1].address: 0x1f8 is outside 0x200 to 0x3f8"},
    {"AddressAboveRange", "[[card]]\naddress = 0x400\n",
     "bench.toml:2: card[1].address: 0x400 is outside 0x200 to 0x3f8"},
    {"NegativeAddress", "[[card]]\naddress = -8\n",
     "bench.toml:2: card[1].address: -0x8 is outside 0x200 to 0x3f8"},
    {"AddressAsString", "[[card]]\naddress = \"0x300\"\n",
     "bench.toml:2: card[1].address: expected an address such as 0x300, not a string"},
    // Serial numbers.
    {"SerialTooShort", "[[card]]\nserial = \"VX01\"\n",
     "bench.toml:2: card[1].serial: \"VX01\" is not six characters"},
    {"SerialTooLong", "[[card]]\nserial = \"VX00001\"\n",
     "bench.toml:2: card[1].serial: \"VX00001\" is not six characters"},
    {"SerialNotAscii", "[[card]]\nserial = \"VX\u00b5001\"\n",
     "bench.toml:2: card[1].serial: \"VX\u00b5001\" has a character outside ASCII"},
    {"SerialControlCodeShownEscaped", "[[card]]\nserial = \"VX\\n01\"\n",
     "bench.toml:2: card[1].serial: \"VX\\x0A01\" is not six characters"},
    // Analog inputs, checked in the card's range whichever key comes first.
    {"FifteenInputs", "[[card]]\ninputs = [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]\n",
     "bench.toml:2: card[1].inputs: expected sixteen voltages, not 15"},
    {"InputsNotAnArray", "[[card]]\ninputs = 2.5\n",
     "bench.toml:2: card[1].inputs: expected sixteen voltages, not a floating-point number"},
    {"InputNotANumber", "[[card]]\ninputs = [0, \"1\", 0,0,0,0,0,0,0,0,0,0,0,0,0,0]\n",
     "bench.toml:2: card[1].inputs[2]: expected a voltage, not a string"},
    {"InputAboveUnipolarRange", "[[card]]\ninputs = [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n  5.5]\n",
     "bench.toml:3: card[1].inputs[16]: 5.5 V is outside 0 to 5 V"},
    {"InputBelowUnipolarRange", "[[card]]\ninputs = [-0.001,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]\n",
     "bench.toml:2: card[1].inputs[1]: -0.001 V is outside 0 to 5 V"},
    {"InputAboveBipolarRangeBeforeTheRangeKey",
     "[[card]]\ninputs = [0,0,3,0,0,0,0,0,0,0,0,0,0,0,0,0]\nrange = \"bipolar\"\n",
     "bench.toml:2: card[1].inputs[3]: 3 V is outside -2.5 to 2.5 V"},
    {"InputNotANumberAtAll", "[[card]]\ninputs = [nan,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]\n",
     "bench.toml:2: card[1].inputs[1]: nan V is outside 0 to 5 V"},
    {"UnknownRange", "[[card]]\nrange = \"tripolar\"\n",
     "bench.toml:2: card[1].range: \"tripolar\" is not \"unipolar\" or \"bipolar\""},
    {"DacInputAboveRange", "[[card]]\ndac_to_input = 17\n",
     "bench.toml:2: card[1].dac_to_input: 17 is outside 0 to 16"},
    {"DigitalInputsAboveAByte", "[[card]]\ndigital_inputs = 256\n",
     "bench.toml:2: card[1].digital_inputs: 256 is outside 0 to 255"},
    {"DigitalInputsMisspelt", "[[card]]\ndigital_inputs = \"loop\"\n",
     "bench.toml:2: card[1].digital_inputs: \"loop\" is not \"loopback\" or a byte 0..255"},
    {"DigitalInputsAsBoolean", "[[card]]\ndigital_inputs = true\n",
     "bench.toml:2: card[1].digital_inputs: expected \"loopback\" or a byte 0..255, not a boolean"},
    // Cards that would answer at one address at power-up.
    {"TwoCardsAtOneAddress", "[[card]]\naddress = 0x300\n\n[[card]]\naddress = 0x300\n",
     "bench.toml:4: card[2]: answers at 0x300 like card[1]"},
    {"JumperMeetsCardAt0x200",
     "[[card]]\naddress = 0x200\n[[card]]\naddress = 0x330\njumper = true\n",
     "bench.toml:3: card[2]: answers at 0x200 like card[1]"},
    {"TwoErasedCardsAt0x3F8", "[[card]]\n[[card]]\n[[card]]\n",
     "bench.toml:2: card[2]: answers at 0x3f8 like card[1]"},
    // Image names: the system ends a name at a NUL, so "c.bin\0" would be
    // "c.bin" under another name.
    {"NulInImageName", "[[card]]\neeprom = \"c.bin\\u0000\"\n",
     "bench.toml:2: card[1].eeprom: \"c.bin\\x00\" holds a control byte"},
    {"LineFeedInImageName", "[[card]]\neeprom = \"c\\n.bin\"\n",
     "bench.toml:2: card[1].eeprom: \"c\\x0A.bin\" holds a control byte"},
    {"EscapeInImageName", "[[card]]\neeprom = \"\\u001b[2J.bin\"\n",
     "bench.toml:2: card[1].eeprom: \"\\x1B[2J.bin\" holds a control byte"},
    // The logs' size limit.
    {"LogLimitAtItsLowest", "[logs]\nlimit_bytes = 4096\n", "(loaded)"},
    {"LogLimitTooSmall", "[logs]\nlimit_bytes = 4095\n",
     "bench.toml:2: logs.limit_bytes: 4095 is outside 4096 to 1099511627776"},
    {"LogLimitTooLarge", "[logs]\nlimit_bytes = 1099511627777\n",
     "bench.toml:2: logs.limit_bytes: 1099511627777 is outside 4096 to 1099511627776"},
    {"LogLimitAsString", "[logs]\nlimit_bytes = \"1G\"\n",
     "bench.toml:2: logs.limit_bytes: expected an integer, not a string"},
    {"UnknownLogsKey", "[logs]\nlimit = 5000\n", "bench.toml:2: logs.limit: unknown key"},
    {"LogsNotATable", "logs = 5\n", "bench.toml:1: logs: expected a [logs] table, not an integer"},
    // The trace's signal groups.
    {"TraceNotATable", "trace = [\"memory\"]\n",
     "bench.toml:1: trace: expected a [trace] table, not an array"},
    {"UnknownTraceKey", "[trace]\nsignal = [\"memory\"]\n",
     "bench.toml:2: trace.signal: unknown key"},
    {"SignalsNotAList", "[trace]\nsignals = \"registers\"\n",
     "bench.toml:2: trace.signals: expected a list such as [\"memory\", \"registers\"], not a "
     "string"},
    {"NoSignals", "[trace]\nsignals = []\n",
     "bench.toml:2: trace.signals: names no signals: give \"memory\" or \"registers\" or both"},
    {"UnknownSignalGroup", "[trace]\nsignals = [\"memory\",\n  \"regs\"]\n",
     "bench.toml:3: trace.signals: \"regs\" is not \"memory\" or \"registers\""},
    {"SignalGroupNotAString", "[trace]\nsignals = [1]\n",
     "bench.toml:2: trace.signals: expected \"memory\" or \"registers\", not an integer"},
    {"SignalGroupTwice", "[trace]\nsignals = [\"registers\", \"registers\"]\n",
     "bench.toml:2: trace.signals: \"registers\" is named twice"},
    // Huge texts are shown cut, so a message stays one line a terminal shows.
    {"HugeValueNotEchoed", "[[card]]\nserial = \"" + std::string(1'000'000, 'x') + "\"\n",
     "bench.toml:2: card[1].serial: \"" + std::string(48, 'x') + "...\" is not six characters"},
    {"HugeKeyNotEchoed", std::string(500'000, 'k') + " = 1\n",
     "bench.toml:1: " + std::string(400, 'k') + "...: unknown key"},
    {"HugeImageNameNotEchoed", "[[card]]\neeprom = \"" + std::string(100'000, 'n') + "\"\n",
     "bench.toml:2: card[1].eeprom: " + std::string(48, 'n') +
         "... cannot be locked: File name too long"},
};

INSTANTIATE_TEST_SUITE_P(Keys, BadBenchTest, ::testing::ValuesIn(kBadBenches),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(BenchFileTest, FileThatIsNotTomlNamesTheLine) {
  EXPECT_THAT(ErrorOf("[[card]]\naddress = 0x300\nserial = VX0001\n"),
              StartsWith("bench.toml:3: not TOML: "));
  EXPECT_THAT(ErrorOf("[bus\n"), StartsWith("bench.toml:1: not TOML: "));
  const std::string message = ErrorOf(
      "[[card]]\naddress = 0x300\nserial = \"VX\xff"
      "001\"\n");
  EXPECT_THAT(message, StartsWith("bench.toml:3: not TOML: "));
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

TEST_F(BenchFileTest, MissingBenchFile) {
  const std::string path = (dir_ / "none.toml").string();
  try {
    LoadBenchFile(path);
    FAIL() << "loaded";
  } catch (const BenchFileError& error) {
    EXPECT_EQ(std::string(error.what()), path + ": cannot be read: No such file or directory");
  }
}

// The image's faults, at the line of the card's eeprom key.
TEST_F(BenchFileTest, ImagesThatCannotBeUsed) {
  dir_.WriteBytes("short.bin", std::vector<uint8_t>(63, 0x40));
  dir_.WriteBytes("long.bin", std::vector<uint8_t>(65, 0x40));
  std::filesystem::create_directory(dir_ / "folder.bin");
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"[[card]]\naddress = 0x300\neeprom = \"short.bin\"\n",
       "bench.toml:3: card[1].eeprom: short.bin holds 63 bytes, not 64"},
      {"[[card]]\neeprom = \"long.bin\"\n",
       "bench.toml:2: card[1].eeprom: long.bin holds 65 bytes, not 64"},
      {"[[card]]\neeprom = \"folder.bin\"\n",
       "bench.toml:2: card[1].eeprom: folder.bin is not a file"},
      {"[[card]]\neeprom = \"none/card.bin\"\n",
       "bench.toml:2: card[1].eeprom: none/card.bin cannot be written: No such file or directory"},
      {"[[card]]\neeprom = \"a.bin\"\naddress = 0x300\n[[card]]\neeprom = \"./sub/../a.bin\"\n"
       "address = 0x310\n",
       "bench.toml:5: card[2].eeprom: ./sub/../a.bin is card[1]'s memory too"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.text), c.message) << c.text;
}

// An image is never reached through a link, so a planted one neither
// redirects the card's memory nor is replaced by a save; a FIFO in its place
// or in its lock file's is refused without waiting on it.
TEST_F(BenchFileTest, ImagesBehindLinksOrFifosAreRefused) {
  const auto stored = CardSetup::Image(0x300, "VX0001");
  dir_.WriteBytes("real.bin", Bytes(stored));
  std::filesystem::create_symlink(dir_ / "real.bin", dir_ / "link.bin");
  std::filesystem::create_symlink(dir_ / "gone.bin", dir_ / "dangling.bin");
  std::filesystem::create_symlink(dir_ / "real.bin", dir_ / "locked.bin.lock");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.bin").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir_ / "fifolock.bin.lock").c_str(), 0600), 0);
  const test_support::Deadline deadline(10);  // a load that waited on a FIFO would hang here
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"link.bin", "link.bin is a symbolic link: name the image itself"},
      {"dangling.bin", "dangling.bin is a symbolic link: name the image itself"},
      {"locked.bin", "locked.bin cannot be locked: locked.bin.lock is a symbolic link"},
      {"fifo.bin", "fifo.bin is not a file"},
      {"fifolock.bin", "fifolock.bin cannot be locked: fifolock.bin.lock is not a regular file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf("[[card]]\naddress = 0x310\neeprom = \"" + c.name + "\"\n"),
              "bench.toml:3: card[1].eeprom: " + c.message);
  }
  EXPECT_EQ(test_support::TestTempDir::Read(dir_ / "real.bin"),
            std::string(stored.begin(), stored.end()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "gone.bin"));
}

// Nor through a link in a folder part of its name: that would put the image
// and its lock wherever the link points. Nothing is created there.
TEST_F(BenchFileTest, ImagesBehindLinkedFoldersAreRefused) {
  const test_support::TestTempDir elsewhere;
  std::filesystem::create_directory(dir_ / "real");
  std::filesystem::create_directory(dir_ / "real" / "deeper");
  std::filesystem::create_symlink(elsewhere.path(), dir_ / "sub");
  std::filesystem::create_symlink(elsewhere.path(), dir_ / "real" / "inner");
  std::filesystem::create_symlink(dir_ / "real", dir_ / "alias");
  struct Case {
    std::string name;
    std::string message;  // "(loaded)" for none
  };
  const Case cases[] = {
      {"sub/c.bin", "sub/c.bin is behind sub, a symbolic link: name the folder itself"},
      {"real/inner/c.bin",
       "real/inner/c.bin is behind real/inner, a symbolic link: name the folder itself"},
      {"alias/deeper/c.bin",
       "alias/deeper/c.bin is behind alias, a symbolic link: name the folder itself"},
      {"real/deeper/../c.bin", "(loaded)"},
      {"./real/deeper/c.bin", "(loaded)"},
  };
  for (const Case& c : cases) {
    const std::string message = ErrorOf("[[card]]\naddress = 0x310\neeprom = \"" + c.name + "\"\n");
    EXPECT_EQ(message,
              c.message == "(loaded)" ? c.message : "bench.toml:3: card[1].eeprom: " + c.message);
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "real" / "c.bin"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "real" / "deeper" / "c.bin"));
}

// Hostile bench files are refused before they are parsed: nothing that is no
// regular file is read (nor waited on), nothing longer than a mebibyte, and
// nothing nested deep enough to exhaust the parser's stack.
TEST_F(BenchFileTest, HostileBenchFilesAreRefusedBeforeParsing) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo.toml").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "folder.toml");
  const std::string comment_line = "# " + std::string(1021, 'x') + "\n";  // 1 KiB
  std::string mebibyte;
  for (int i = 0; i < 1024; ++i) mebibyte += comment_line;
  dir_.Write("mebibyte.toml", mebibyte);
  dir_.Write("larger.toml", mebibyte + "\n");
  std::string deep = "[a";
  for (int i = 0; i < 50'000; ++i) deep += ".a";
  dir_.Write("deep.toml", "[bus]\n" + deep + "]\n");
  std::string arrays = "x = ";
  for (int i = 0; i < 50'000; ++i) arrays += "[";
  dir_.Write("arrays.toml", arrays + "\n");
  const std::string prefix = dir_.path().string() + "/";
  struct Case {
    std::string path;
    std::string message;  // after the path; "(loaded)" for none
  };
  const std::string too_deep =
      "nests more than 32 levels deep (table header, dotted key, arrays and inline tables)";
  const Case cases[] = {
      {prefix + "fifo.toml", ": is a FIFO, not a bench file"},
      {"/dev/zero", ": is a character device, not a bench file"},
      {prefix + "folder.toml", ": cannot be read: Is a directory"},
      {prefix + "mebibyte.toml", "(loaded)"},
      {prefix + "larger.toml", ": is 1048577 bytes long; a bench file is at most 1048576"},
      {prefix + "deep.toml", ":2: " + too_deep},
      {prefix + "arrays.toml", ":1: " + too_deep},
  };
  const test_support::Deadline deadline(10);  // a load that waited on the FIFO would hang here
  for (const Case& c : cases) {
    try {
      LoadBenchFile(c.path);
      EXPECT_EQ("(loaded)", c.message) << c.path;
    } catch (const BenchFileError& error) {
      EXPECT_EQ(std::string(error.what()), c.path + c.message);
    }
  }
}

// The lock's holder as a child process: it loads the bench for use, says
// so on a pipe and keeps its hold until it is killed.
class LockHolder {
 public:
  LockHolder(const std::string& bench, ImageUse use) {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      try {
        const BenchFile file = LoadBenchFile(bench, use);
        (void)!::write(ready[1], "+", 1);
        for (;;) ::pause();
      } catch (const BenchFileError&) {
        (void)!::write(ready[1], "-", 1);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    loaded_ = ::read(ready[0], &answer, 1) == 1 && answer == '+';
    ::close(ready[0]);
  }
  ~LockHolder() { Kill(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool loaded() const { return loaded_; }
  pid_t pid() const { return pid_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool loaded_ = false;
};

// The writer of an image holds it alone and readers hold it together; a run
// that cannot get its hold says who has it. A killed holder's hold ends
// with it.
TEST_F(BenchFileTest, ImageHeldByAnotherRunIsRefused) {
  const std::string bench =
      dir_.Write("bench.toml", "[[card]]\naddress = 0x300\neeprom = \"card.bin\"\n").string();
  struct Case {
    std::string name;
    ImageUse holder;
    ImageUse second;
    bool refused;
  };
  const Case cases[] = {
      {"writer, then writer", ImageUse::kWrite, ImageUse::kWrite, true},
      {"writer, then reader", ImageUse::kWrite, ImageUse::kRead, true},
      {"reader, then writer", ImageUse::kRead, ImageUse::kWrite, true},
      {"reader, then reader", ImageUse::kRead, ImageUse::kRead, false},
  };
  // The holder is a fork of this test binary, so it carries this process's name.
  std::string own_name;
  std::getline(std::ifstream("/proc/self/comm"), own_name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockHolder holder(bench, c.holder);
    ASSERT_TRUE(holder.loaded());
    std::string message = "(loaded)";
    try {
      LoadBenchFile(bench, c.second);
    } catch (const BenchFileError& error) {
      message = error.what();
    }
    std::string expected = "(loaded)";
    if (c.refused) {
      expected = bench + ":3: card[1].eeprom: card.bin is in use by process ";
      expected += std::to_string(holder.pid()) + " (" + own_name + ")";
    }
    EXPECT_EQ(message, expected);
    holder.Kill();
    EXPECT_NO_THROW(LoadBenchFile(bench, c.second));
  }
}

// A run held up at the last moment before it takes an image's lock (stopped,
// swapped out), while another run creates the image and saves an address
// change: the held run, once it goes on, finds the change and keeps it,
// rather than creating the image afresh over it. So whether the image exists
// is looked at only under the lock, wherever before it a look would be.
TEST_F(BenchFileTest, RunHeldUpBeforeItsLockKeepsWhatAWriterSavedMeanwhile) {
  const std::string bench = dir_.Write("bench.toml",
                                       "[[card]]\naddress = 0x200\nserial = \"VX0001\"\n"
                                       "eeprom = \"card.bin\"\n")
                                .string();
  const EepromImage changed = CardSetup::Image(0x300, "VX0001");
  // The other run, a process of its own: it holds the image alone while it
  // saves, which it can only while the held run has no lock yet.
  static const EepromImage* saved_meanwhile;
  static int writer_status;
  saved_meanwhile = &changed;
  writer_status = -1;
  test_hooks::before_image_lock = [](const std::filesystem::path& image) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      test_hooks::before_image_lock = nullptr;  // the other run is not held up
      ImageLock lock;
      std::string failure;
      if (!lock.Take(image, ImageUse::kWrite, &failure)) ::_exit(1);
      ::_exit(SaveImage(image, *saved_meanwhile, &failure) ? 0 : 2);
    }
    ::waitpid(pid, &writer_status, 0);
  };
  struct Unhook {
    ~Unhook() { test_hooks::before_image_lock = nullptr; }
  } unhook;
  for (const ImageUse use : {ImageUse::kRead, ImageUse::kWrite}) {
    SCOPED_TRACE(use == ImageUse::kRead ? "reader held up" : "writer held up");
    std::filesystem::remove(dir_ / "card.bin");
    const BenchFile file = LoadBenchFile(bench, use);
    ASSERT_TRUE(WIFEXITED(writer_status) && WEXITSTATUS(writer_status) == 0) << writer_status;
    EXPECT_EQ(Bytes(file.setup.cards[0].eeprom), Bytes(changed));
    EXPECT_EQ(test_support::TestTempDir::Read(dir_ / "card.bin"),
              std::string(changed.begin(), changed.end()));
  }
}

// The temporary files that killed saves leave beside an image are cleared
// by the next run that holds the image alone, and only they: a reader may
// run beside a save of its own, and other names are not the bench's.
TEST_F(BenchFileTest, WriterClearsWhatKilledSavesLeft) {
  dir_.WriteBytes("card.bin", Bytes(CardSetup::Image(0x300, "VX0001")));
  dir_.Write("victim", "kept");
  const std::vector<std::string> left = {"card.bin.tmp-Ab12Cd", "card.bin.tmp-zzzzzz"};
  const std::vector<std::string> others = {"card.bin.tmp",
                                           "card.bin.tmp-Ab12C",
                                           "card.bin.tmp-Ab12Cde",
                                           "card.bin.tmp-Ab_2Cd",
                                           "other.bin.tmp-Ab12Cd",
                                           "card.bin.lock",
                                           "victim",
                                           "card.bin",
                                           "bench.toml"};
  for (const std::string& name : left) dir_.Write(name, "torn");
  std::filesystem::create_symlink(dir_ / "victim", dir_ / "card.bin.tmp-L1nk00");
  for (const std::string& name : others) {
    if (!std::filesystem::exists(dir_ / name)) dir_.Write(name, "other");
  }
  const auto names = [this] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::string bench =
      dir_.Write("bench.toml", "[[card]]\naddress = 0x300\neeprom = \"card.bin\"\n").string();

  std::vector<std::string> all = others;
  all.insert(all.end(), left.begin(), left.end());
  all.push_back("card.bin.tmp-L1nk00");
  std::sort(all.begin(), all.end());
  LoadBenchFile(bench, ImageUse::kRead);
  EXPECT_EQ(names(), all);

  std::vector<std::string> kept = others;
  std::sort(kept.begin(), kept.end());
  LoadBenchFile(bench, ImageUse::kWrite);
  EXPECT_EQ(names(), kept);
  EXPECT_EQ(test_support::TestTempDir::Read(dir_ / "victim"), "kept");
}

TEST_F(BenchFileTest, TraceSignalsReachTheRun) {
  struct Case {
    std::string text;
    TraceSignals signals;
  };
  const Case cases[] = {
      {"", {true, false}},
      {"[trace]\n", {true, false}},
      {"[trace]\nsignals = [\"memory\"]\n", {true, false}},
      {"[trace]\nsignals = [\"registers\"]\n", {false, true}},
      {"[trace]\nsignals = [\"registers\", \"memory\"]\n", {true, true}},
  };
  for (const Case& c : cases) {
    const TraceSignals signals = Load(c.text).trace_signals;
    EXPECT_EQ(signals.memory, c.signals.memory) << c.text;
    EXPECT_EQ(signals.registers, c.signals.registers) << c.text;
  }
}

TEST_F(BenchFileTest, LogLimitReachesTheRun) {
  EXPECT_EQ(Load("").log_limit_bytes, uint64_t{1} << 30);
  EXPECT_EQ(Load("[logs]\nlimit_bytes = 65536\n").log_limit_bytes, 65536u);
}

// The power-up address comes from an existing image, not from the bench.
// A conflict an image made (a card moved onto another) names that image and
// the way out; one the bench keys or the jumper make does not.
TEST_F(BenchFileTest, AddressConflictSeenThroughTheImage) {
  dir_.WriteBytes("moved.bin", Bytes(CardSetup::Image(0x330, "VX0001")));
  dir_.WriteBytes("stayed.bin", Bytes(CardSetup::Image(0x330, "VX0002")));
  const std::string way_out =
      ", as moved.bin holds: take one card out of the bench and move the other with"
      " aiosetup-sim, or delete the image";
  struct Case {
    const char* bench;
    std::string error;
  };
  const Case cases[] = {
      {"[[card]]\neeprom = \"moved.bin\"\naddress = 0x200\n[[card]]\naddress = 0x330\n",
       "bench.toml:4: card[2]: answers at 0x330 like card[1]" + way_out},
      {"[[card]]\naddress = 0x330\n[[card]]\neeprom = \"moved.bin\"\naddress = 0x200\n",
       "bench.toml:3: card[2]: answers at 0x330 like card[1]" + way_out},
      // A new image is made from the keys: the keys conflict, not an image.
      {"[[card]]\neeprom = \"new.bin\"\naddress = 0x300\n[[card]]\naddress = 0x300\n",
       "bench.toml:4: card[2]: answers at 0x300 like card[1]"},
      // Both from images: the one that holds another address than its keys
      // moved, not the one still where its keys put it.
      {"[[card]]\neeprom = \"moved.bin\"\naddress = 0x200\n"
       "[[card]]\neeprom = \"stayed.bin\"\naddress = 0x330\n",
       "bench.toml:4: card[2]: answers at 0x330 like card[1]" + way_out},
      // The jumper, not the image, puts the card at 0x200.
      {"[[card]]\naddress = 0x200\n[[card]]\neeprom = \"moved.bin\"\njumper = true\n",
       "bench.toml:3: card[2]: answers at 0x200 like card[1]"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.bench), c.error) << c.bench;
  EXPECT_EQ(ErrorOf("[[card]]\neeprom = \"moved.bin\"\naddress = 0x200\n"
                    "[[card]]\naddress = 0x200\n")
                .find("(loaded)"),
            0u);
}

// The benches shipped with the programs are valid and describe what their
// names say.
TEST_F(BenchFileTest, ShippedBenchesLoad) {
  struct Case {
    std::string name;
    size_t cards;
    std::vector<uint16_t> addresses;
  };
  const Case cases[] = {
      {"default.toml", 1, {0x200}},
      {"two-cards.toml", 2, {0x200, 0x310}},
      {"jumpered.toml", 1, {0x200}},
      {"faulty-eeprom.toml", 1, {0x200}},
      {"erased-eeprom.toml", 1, {0x3F8}},
      {"digital-faults.toml", 1, {0x200}},
      {"dac-bit-stuck.toml", 1, {0x200}},
      {"dac-gain.toml", 1, {0x200}},
      {"converter-faults.toml", 2, {0x200, 0x210}},
      {"open-and-shorted-inputs.toml", 1, {0x200}},
      {"living-inputs.toml", 1, {0x200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = test_support::TestTempDir::Read(
        std::filesystem::path(VELTRIX_SOURCE_DIR) / "sim/benches" / c.name);
    ASSERT_FALSE(text.empty());
    const BenchFile file = Load(text);
    ASSERT_EQ(file.setup.cards.size(), c.cards);
    platform::VirtualClock clock;
    Bench bench(file.setup, clock);
    for (size_t i = 0; i < c.cards; ++i) EXPECT_EQ(bench.card(i).address(), c.addresses[i]);
  }
}

// The built-in bench, what the -sim programs run without a bench file, and
// sim/benches/default.toml, which shows it as a file, are one bench: every
// setting of the bus, the card and the logs alike.
TEST_F(BenchFileTest, BuiltInBenchIsDefaultToml) {
  const BenchFile file = LoadBenchFile(
      (std::filesystem::path(VELTRIX_SOURCE_DIR) / "sim/benches/default.toml").string());
  const BenchFile built_in;  // as the -sim programs keep it without a file
  EXPECT_TRUE(file.setup == BenchSetup::Default());
  EXPECT_EQ(file.log_limit_bytes, built_in.log_limit_bytes);
  EXPECT_TRUE(file.trace_signals == built_in.trace_signals);
  EXPECT_TRUE(file.images[0].empty()) << "its memory lasts for the run only";
}

}  // namespace
}  // namespace sim
