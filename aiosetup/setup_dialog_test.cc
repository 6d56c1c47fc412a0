// The whole setup dialog on the test screen and the simulated bench: keys in,
// then the screen, the card, and the EEPROM instructions and waits the
// program sent, read back from the port accesses.
#include "aiosetup/setup_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card/card_addresses.h"
#include "sim/model/bench.h"
#include "testing/eeprom_trace.h"

namespace aiosetup {
namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;
using Ops = std::vector<std::string>;

// Typed as decimal text and built from the constant, so the tests follow whichever erase key the
// build sets.
const std::string kErase = std::to_string(ERASE_KEY);
// Numbers whose low 16 bits are a key the prompts take (0, EXIT_KEY,
// ERASE_KEY): refused whole, never taken for that key.
const std::string kCutToZero = "65536";
// 65552 is 65536 + 16. ReadKeyEntry compares the 32-bit entry before it narrows it to Key;
// narrowed first, this would end the program.
const std::string kCutToExit = "65552";
const std::string kCutToErase = std::to_string(65536 + ERASE_KEY);
// The same trap from below zero: with an erase key of 255 this is -65281, whose low 16 bits are
// again 255.
const std::string kNegativeCutToErase = std::to_string(ERASE_KEY - 65536);

Ops Cat(std::initializer_list<Ops> parts) {
  Ops all;
  for (const Ops& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Operations are labelled with the control port, not the card base: a card at 0x200 appears as
// port 0x203. The trailing space lets the operation name follow directly.
std::string Card(uint16_t base) {
  return "0x" + test_support::Hex(base + 3u) + " ";
}
// EepromWrite of the code to location 0, then the dialog's 20 ms.
Ops Write(uint16_t base, uint8_t code) {
  const std::string at = Card(base);
  // The 100 ms lie between WRITE and EWDS because the write cycle must run out before writing is
  // disabled again. The order is part of what is tested.
  return {at + "EWEN", at + "WRITE 0 " + test_support::Hex(code), "wait 100", at + "EWDS",
          "wait 20"};
}
// No wait belongs to the read itself: the direct check has none after it, and Recover adds its own
// 10 ms.
Ops Check(uint16_t base) {
  return {Card(base) + "READ 0"};
}
Ops Reload(uint16_t base) {
  return {Card(base) + "RELOAD", "wait 200"};
}
// The erase with its reload and the 100 ms before the map is drawn again.
Ops Erase(uint16_t base) {
  const std::string at = Card(base);
  // The last two waits stay separate entries: 200 ms from SendReload, then 100 ms from EraseCard.
  // The earlier 100 ms is the erase cycle.
  return {at + "EWEN", at + "ERAL", "wait 100", at + "EWDS", at + "RELOAD", "wait 200", "wait 100"};
}
// One recovery attempt: written and reloaded through base, checked at the new address.
Ops Recover(uint16_t base, uint16_t new_base, uint8_t code) {
  // Here the reload comes before the check, the reverse of the direct write, because the check is
  // made at the new address. The 10 ms pass whether or not the code matched.
  return Cat({Write(base, code), Reload(base), Check(new_base), {"wait 10"}});
}

// Location 0 of the image holds the address code, the address divided by 8 (0x200 gives 0x40).
// Tests also use the image of a fresh CardAt as the reference for an EEPROM that must not have
// changed.
sim::CardSetup CardAt(uint16_t address, std::string_view serial = "VX0001") {
  sim::CardSetup card = sim::CardSetup::Default();
  card.eeprom = sim::CardSetup::Image(address, serial);
  return card;
}

// The list replaces the cards of the setup, and its order is the index CardNo takes. An empty list
// gives a bench without a card.
sim::BenchSetup Cards(std::initializer_list<sim::CardSetup> cards) {
  sim::BenchSetup setup;
  setup.cards = cards;
  return setup;
}

// One simulated machine with its screen, installed as the program's console and ports. Main
// reaches both through the installed pointers, so the rig has to stay alive and in place while
// Main runs.
struct Rig {
  explicit Rig(const sim::BenchSetup& setup)
      : bench(setup, clock), ports(&bench.ports()), screen(clock, ports) {
    platform::InstallConsole(&screen);
    platform::InstallPorts(&ports);
  }
  // The declaration order is the construction order and must stay: the bench needs the clock, the
  // recorder needs the bench's ports, and the screen needs the clock and the recorder.
  platform::VirtualClock clock;
  sim::Bench bench;
  test_support::RecordingPorts ports;
  test_support::WaitLog screen;
};

class DialogTest : public ::testing::Test {
 protected:
  // Replaces the whole rig, so the next Run starts with a fresh screen, fresh cards and empty
  // logs. The new rig installs itself before the old one is destroyed.
  void SetUpBench(const sim::BenchSetup& setup) { rig_ = std::make_unique<Rig>(setup); }
  // The exit status, or nullopt when the program waits for a key after them.
  std::optional<int> Run(std::string_view keys) {
    // A test that names no bench gets the default one. A second Run without SetUpBench would go on
    // with the same rig and add to its logs, which is why the loops below set up a bench for each
    // case.
    if (!rig_) SetUpBench(sim::BenchSetup::Default());
    rig_->screen.Type(keys);
    try {
      // Main loops at a prompt until it gets a key it takes, so running out of typed keys is the
      // only way to stop it there. The exception unwinds Main and leaves the screen and the logs
      // as they were at that prompt.
      return Main();
    } catch (const test_support::KeyScriptEnded&) {
      return std::nullopt;
    }
  }
  // Turns the recorded port accesses and waits into one list in the notation of the helpers above,
  // with a whole map scan as the single entry "scan". Tests compare the full list, so an extra
  // operation fails as surely as a missing one.
  Ops Operations() const {
    return test_support::Operations(rig_->ports.accesses(), rig_->screen.waits);
  }
  const test_support::TestScreen& Screen() const { return rig_->screen; }
  std::string Text(int x, int y, int length) const { return Screen().Text(x, y, length); }
  // Checks from column x to column 80, the right edge: Blank(70, 4) looks at the 11 cells of the
  // entry field.
  bool Blank(int x, int y) const { return Text(x, y, 81 - x) == std::string(81 - x, ' '); }
  // Compares the foreground only. The numbers used below are 7 for light grey, 10 for light green
  // and 15 for white.
  bool Colour(int x, int y, int length, int fg) const {
    for (int i = 0; i < length; ++i) {
      if (Screen().At(x + i, y).fg != fg) return false;
    }
    return true;
  }
  void ExpectCursor(int x, int y) const {
    EXPECT_EQ(Screen().screen().cursor_x(), x);
    EXPECT_EQ(Screen().screen().cursor_y(), y);
  }
  sim::VeltrixCard& CardNo(size_t i) { return rig_->bench.card(i); }

  // Null until the first SetUpBench or Run; each test has its own fixture object and so starts
  // without a rig.
  std::unique_ptr<Rig> rig_;
};

// Uses the default bench, whose card is at 0x200. Key 0 names that address as the old one and key
// 12 selects 0x330, whose code is 0x330 / 8 = 0x66.
TEST_F(DialogTest, TypicalRunMovesTheCardTo330) {
  ASSERT_EQ(Run("0\r12\r"), 0);

  // The read goes to 0x200 because the card keeps its old address until the reload; only the scan
  // after that finds it at 0x330.
  EXPECT_THAT(
      Operations(),
      ElementsAreArray(Cat({{"scan"}, Write(0x200, 0x66), Check(0x200), Reload(0x200), {"scan"}})));
  EXPECT_EQ(CardNo(0).address(), 0x330);
  EXPECT_EQ(CardNo(0).eeprom()[0], 0x66);

  // The version is spelled out instead of taken from kBannerVersion, so a changed constant shows
  // up here.
  const std::string banner = std::string(kAiosetupMakerNotice) + "  V2.01  15.11.1995";
  EXPECT_EQ(Screen().Row(1), "   " + banner);
  EXPECT_TRUE(Colour(4, 1, int(banner.size()), 10));
  EXPECT_EQ(Text(4, 2, 28), "SETUP VELTRIX -  chip ZORNAC");
  EXPECT_TRUE(Colour(4, 2, 28, 7));
  EXPECT_EQ(Text(46, 2, 27), "SET OLD CARD ADRESS  : 200H");
  EXPECT_EQ(Text(46, 3, 27), "SET NEW CARD ADRESS  : 330H");
  EXPECT_TRUE(Colour(46, 2, 27, 15) && Colour(46, 3, 27, 15));
  // The header starts in column 2 and the prompt in column 46. The prompt's 23 characters end in
  // column 68, column 69 stays blank and the typed 12 stands in column 70.
  EXPECT_EQ(Screen().Row(4), " KEY -- ADRESS MAP ---  --- S/N ---" + std::string(10, ' ') +
                                 "KEY (0..15), 16 exit :  12");
  EXPECT_TRUE(Colour(2, 4, 35, 7) && Colour(46, 4, 23, 15) && Colour(70, 4, 2, 15));

  EXPECT_EQ(Screen().Row(21), " ADDRESS SET O.K. on 330H");
  // Green because TakeNewKey leaves that colour set and WriteAndCheck prints before the map is
  // drawn again.
  EXPECT_TRUE(Colour(2, 21, 24, 10));
  // The map after the reload; the address list was cleared before the write.
  EXPECT_EQ(Screen().Row(5), "  0  200H  not active");
  EXPECT_EQ(Screen().Row(17), " 12  330H  ** VALID **    VX0001");
  for (int row = 5; row <= 20; ++row) EXPECT_TRUE(Blank(40, row)) << row;
  ExpectCursor(1, 24);
}

struct AtOnceCase {
  const char* name;
  uint16_t card;
  const char* keys;
  uint16_t new_address;
  const char* label;
};

class WriteAtOnceTest : public DialogTest, public ::testing::WithParamInterface<AtOnceCase> {};

TEST_P(WriteAtOnceTest, ReportsSuccessAndShowsTheCardAtItsNewAddress) {
  const AtOnceCase& c = GetParam();
  SetUpBench(Cards({CardAt(c.card)}));
  ASSERT_EQ(Run(c.keys), 0);
  // Computed with the function the dialog itself uses, so this alone would not notice a wrong
  // formula; the literal 0x66 of the typical run pins it.
  const uint8_t code = card::AddressCode(c.new_address);
  EXPECT_THAT(Operations(),
              ElementsAreArray(
                  Cat({{"scan"}, Write(c.card, code), Check(c.card), Reload(c.card), {"scan"}})));
  EXPECT_EQ(CardNo(0).address(), c.new_address);
  EXPECT_EQ(Screen().Row(21), std::string(" ADDRESS SET O.K. on ") + c.label);
  // The search has no bound, so new_address must be the address of one of the slots.
  int key = 0;
  while (card::AddressSlots[key].address != c.new_address) ++key;
  // Slot n is drawn in row n + 5, its number right-aligned to column 3: slot 8 is in row 13 with
  // two leading blanks, slot 12 in row 17 with one.
  EXPECT_EQ(Text(1, key + 5, 32), (key < 10 ? "  " : " ") + std::to_string(key) + "  " +
                                      std::string(card::AddressSlots[key].label) +
                                      "  ** VALID **    VX0001");
  ExpectCursor(1, 24);
}

// SameKey writes the code the card already holds and still goes through the full write, check and
// reload. In BothOnOneLine the first prompt takes 0 and has to leave the 8 for the second; were
// the rest of the line dropped, Main would run out of keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, WriteAtOnceTest,
    ::testing::Values(AtOnceCase{"SameKey", 0x200, "0\r0\r", 0x200, "200H"},
                      AtOnceCase{"LastToSecond", 0x360, "15\r1\r", 0x208, "208H"},
                      AtOnceCase{"BothOnOneLine", 0x200, "0 8\r", 0x300, "300H"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A refused entry clears the field and asks again, so Main is left waiting. The erase key passes
// ReadKeyEntry but is no slot key, and TakeOldKey ignores it. 4294967296 and -65536 would become 0
// if cut to 32 or 16 bits, and "abc" must not read as 0 either, since 0 is a slot.
TEST_F(DialogTest, OldKeyPromptTakesOnlySlotKeys) {
  for (const std::string& entry :
       {std::string("17"), std::string("-1"), std::string("abc"), std::string("65"), kErase,
        std::string("4294967296"), kCutToZero, kCutToExit, kCutToErase, std::string("-65536")}) {
    SCOPED_TRACE(entry);
    SetUpBench(sim::BenchSetup::Default());
    ASSERT_EQ(Run(entry + "\r"), std::nullopt);
    EXPECT_THAT(Operations(), ElementsAreArray(Ops{"scan"}));
    // The whole EEPROM is compared, so a write to any location would show, not just one to the
    // address code.
    EXPECT_EQ(CardNo(0).eeprom(), CardAt(0x200).eeprom);
    EXPECT_TRUE(Blank(69, 2)) << "no old label";
    EXPECT_TRUE(Blank(46, 3)) << "no new-key prompt";
    EXPECT_TRUE(Blank(70, 4)) << "entry field cleared";
    ExpectCursor(70, 4);
  }
}

TEST_F(DialogTest, AcceptedOldKeyShowsItsLabelAndTheAddressList) {
  struct Case {
    const char* entry;
    const char* label;
  };
  for (const Case& c : {Case{"0", "200H"}, Case{" 15", "360H"}, Case{"9", "308H"}}) {
    SCOPED_TRACE(c.entry);
    SetUpBench(sim::BenchSetup::Default());
    ASSERT_EQ(Run(std::string(c.entry) + "\r"), std::nullopt);
    EXPECT_EQ(Text(46, 2, 27), std::string("SET OLD CARD ADRESS  : ") + c.label);
    EXPECT_EQ(Text(46, 3, 23), "SET NEW CARD ADRESS  : ");
    // Key n is listed in row n + 5. The blank after the number is compared too, so a leftover
    // digit behind it would fail.
    EXPECT_EQ(Text(46, 5, 9), "200H   0 ");
    EXPECT_EQ(Text(46, 14, 9), "308H   9 ");
    EXPECT_EQ(Text(46, 20, 10), "360H   15 ");
    EXPECT_TRUE(Colour(46, 5, 8, 15) && Colour(46, 20, 9, 15));
    EXPECT_TRUE(Blank(70, 4));
    ExpectCursor(70, 4);
    // Choosing the old key sets OldAddress and the screen only; no card is accessed before the new
    // key is taken.
    EXPECT_THAT(Operations(), ElementsAreArray(Ops{"scan"}));
  }
}

TEST_F(DialogTest, NewKeyPromptIgnoresOtherNumbers) {
  // Of 254 and 255 the one that is not the erase key is typed, so that an ordinary refused number
  // is tested in every build.
  for (const std::string& entry : {std::string("17"), std::string("-1"), std::string("x"),
                                   std::string("65"), std::string(ERASE_KEY == 255 ? "254" : "255"),
                                   kCutToZero, kCutToExit, kCutToErase, kNegativeCutToErase}) {
    SCOPED_TRACE(entry);
    SetUpBench(sim::BenchSetup::Default());
    ASSERT_EQ(Run("0\r" + entry + "\r"), std::nullopt);
    EXPECT_THAT(Operations(), ElementsAreArray(Ops{"scan"}));
    EXPECT_TRUE(Blank(69, 3));
    EXPECT_TRUE(Blank(70, 4));
    // The address list stays while the prompt repeats; TakeNewKey clears it only once a slot key
    // is taken.
    EXPECT_EQ(Text(46, 17, 9), "330H   12");
  }
}

TEST_F(DialogTest, ExitKeyClearsTheScreenAndEnds) {
  struct Case {
    std::string keys;
    Ops ops;
  };
  // The third case leaves after an erase. Exit undoes nothing, so the erase and its second scan
  // stay in the list.
  const Case cases[] = {
      {"16\r", {"scan"}},
      {"0\r16\r", {"scan"}},
      {"0\r" + kErase + "\r16\r", Cat({{"scan"}, Erase(0x200), {"scan"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUpBench(sim::BenchSetup::Default());
    ASSERT_EQ(Run(c.keys), 0);
    // 25 line ends and nothing else: every row is empty, the map and the banner included.
    EXPECT_EQ(Screen().Dump(), std::string(25, '\n'));
    ExpectCursor(1, 1);
    EXPECT_THAT(Operations(), ElementsAreArray(c.ops));
  }
  // The erase of the last case stays.
  EXPECT_THAT(CardNo(0).eeprom(), Each(0xFF));
}

TEST_F(DialogTest, EraseKeyAtTheNewKeyPromptErasesTheCardAtTheOldAddress) {
  // The second card keeps the 330H row valid after the erase, which the check of the leftover list
  // entry below depends on.
  SetUpBench(Cards({CardAt(0x200), CardAt(0x330, "AB1234")}));
  ASSERT_EQ(Run("0\r" + kErase + "\r"), std::nullopt);

  EXPECT_THAT(Operations(), ElementsAreArray(Cat({{"scan"}, Erase(0x200), {"scan"}})));
  EXPECT_THAT(CardNo(0).eeprom(), Each(0xFF));
  // An erased location 0 gives 0xFF * 8 = 0x7F8, of which ten address lines keep 0x3F8.
  EXPECT_EQ(CardNo(0).address(), ERASED_ADDRESS);
  // The dialog has to follow the card: the next write or erase goes through OldAddress, and
  // nothing answers at 0x200 any more.
  EXPECT_EQ(OldAddress, ERASED_ADDRESS);
  EXPECT_EQ(Screen().Row(5), "  0  200H  not active");
  // The list is not drawn again: only the entry on a still valid row is left.
  EXPECT_EQ(Text(46, 17, 9), "330H   12");
  EXPECT_TRUE(Blank(33, 6));
  EXPECT_TRUE(Blank(69, 3));
  EXPECT_TRUE(Blank(70, 4));
  ExpectCursor(70, 4);
}

TEST_F(DialogTest, AfterAnEraseTheCardIsReachedAt3F8) {
  struct Case {
    std::string keys;
    Ops after_first_erase;
    std::optional<int> status;
    uint16_t card_at;
  };
  // Both cases continue at the new-key prompt without naming the old address again. The second
  // erase goes out through 0x3F8, and key 5 writes 0x228 / 8 = 0x45 there and succeeds directly,
  // without a recovery attempt.
  const Case cases[] = {
      {"0\r" + kErase + "\r" + kErase + "\r", Cat({Erase(ERASED_ADDRESS), {"scan"}}), std::nullopt,
       ERASED_ADDRESS},
      {"0\r" + kErase + "\r5\r",
       Cat({Write(ERASED_ADDRESS, 0x45), Check(ERASED_ADDRESS), Reload(ERASED_ADDRESS), {"scan"}}),
       0, 0x228},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SetUpBench(sim::BenchSetup::Default());
    ASSERT_EQ(Run(c.keys), c.status);
    EXPECT_THAT(Operations(),
                ElementsAreArray(Cat({{"scan"}, Erase(0x200), {"scan"}, c.after_first_erase})));
    EXPECT_EQ(CardNo(0).address(), c.card_at);
  }
  // The rig of the last case is still in place, so these lines look at the card moved to 228H.
  EXPECT_EQ(Screen().Row(21), " ADDRESS SET O.K. on 228H");
  // The serial number went with the erase.
  EXPECT_EQ(Text(1, 10, 26), "  5  228H  ** VALID **    ");
  // The serial number is shown as stored, so six erased bytes appear as six 0xFF characters.
  EXPECT_EQ(Text(27, 10, 6), std::string(6, '\xFF'));
}

// card_at serves twice: as the address the card must answer at in the end and as the source of the
// code expected in location 0.
struct RecoveryCase {
  const char* name;
  sim::CardSetup card;
  const char* keys;
  Ops ops;  // after the first scan
  uint16_t card_at;
};

sim::CardSetup ErasedCard() {
  sim::CardSetup card = CardAt(0x200);
  card.eeprom.fill(0xFF);
  return card;
}

// The EEPROM says 0x330 but the jumper holds the card at 0x200, so its stored code and its real
// address disagree from the start.
sim::CardSetup JumperedCard() {
  sim::CardSetup card = CardAt(0x330);
  card.jumper = true;
  return card;
}

class RecoveryTest : public DialogTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, EndsWithoutMessageOnceTheCardAnswersAtItsNewAddress) {
  const RecoveryCase& c = GetParam();
  SetUpBench(Cards({c.card}));
  ASSERT_EQ(Run(c.keys), 0);
  // The failed first attempt contributes a write and a check but no reload, since WriteAndCheck
  // returns before SendReload on a mismatch.
  EXPECT_THAT(Operations(), ElementsAreArray(Cat({{"scan"}, c.ops})));
  EXPECT_EQ(CardNo(0).address(), c.card_at);
  EXPECT_EQ(CardNo(0).eeprom()[0], card::AddressCode(c.card_at));
  EXPECT_TRUE(Blank(1, 21)) << "no message";
  // Recover does not move the cursor after its last scan, unlike the direct path, which puts it at
  // column 1 of row 24.
  ExpectCursor(23, 20);  // behind the last row of the map
}

// The first case ends after the attempt through 0x3F8. The other two need the one through 0x200 as
// well, and that path draws the map twice, once before and once after clearing row 24.
INSTANTIATE_TEST_SUITE_P(
    Attempts, RecoveryTest,
    ::testing::Values(
        // An erased card answers at 0x3F8 whatever key it is given as.
        RecoveryCase{"ErasedCardThrough3F8", ErasedCard(), "0\r12\r",
                     Cat({Write(0x200, 0x66), Check(0x200), Recover(0x3F8, 0x330, 0x66), {"scan"}}),
                     0x330},
        // A jumpered card stays at 0x200, so only key 0 can check there.
        RecoveryCase{"JumperedCardThrough200", JumperedCard(), "12\r0\r",
                     Cat({Write(0x330, 0x40),
                          Check(0x330),
                          Recover(0x3F8, 0x200, 0x40),
                          Recover(0x200, 0x200, 0x40),
                          {"scan", "scan"}}),
                     0x200},
        RecoveryCase{"WrongOldKeyThrough200", CardAt(0x200), "3\r12\r",
                     Cat({Write(0x218, 0x66),
                          Check(0x218),
                          Recover(0x3F8, 0x330, 0x66),
                          Recover(0x200, 0x330, 0x66),
                          {"scan", "scan"}}),
                     0x330}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct FailureCase {
  const char* name;
  bool card;  // a card at 0x200 that refuses writes, or none
  char answer;
  bool ends;
};

class FailureTest : public DialogTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ShowsTheErrorAndAsksToRepeat) {
  const FailureCase& c = GetParam();
  // This card answers reads with its old code 0x40, so each check compares 0x40 or an empty bus
  // with 0x66 and fails.
  sim::CardSetup faulty = CardAt(0x200);
  faulty.eeprom_faulty = true;
  SetUpBench(c.card ? Cards({faulty}) : Cards({}));
  // The answer needs no Enter: AskRepeat takes a single key.
  const std::optional<int> status = Run(std::string("0\r12\r") + c.answer);

  // The same list holds with and without a card, as the dialog tries all three ways before it
  // gives up. The last scan is the one AskRepeat makes before its messages.
  const Ops failed = Cat({{"scan"},
                          Write(0x200, 0x66),
                          Check(0x200),
                          Recover(0x3F8, 0x330, 0x66),
                          Recover(0x200, 0x330, 0x66),
                          {"scan"}});
  if (c.ends) {
    EXPECT_EQ(status, 0);
    EXPECT_THAT(Operations(), ElementsAreArray(failed));
    // 22 characters of text and 13 blanks fill columns 46 to 80, which proves that the old prompt
    // and entry behind the message are gone.
    EXPECT_EQ(Text(46, 4, 35), "EEPROM write ERROR !!!" + std::string(13, ' '));
    EXPECT_EQ(Text(46, 5, 35), "new adress NOT accept !!!" + std::string(10, ' '));
    EXPECT_EQ(Text(46, 6, 12), "repeat, Y/N ");
    // AskRepeat sets no colour of its own. The text is grey because the scan just before it leaves
    // that colour, although TakeNewKey had set light green.
    EXPECT_TRUE(Colour(46, 4, 22, 7) && Colour(46, 5, 25, 7) && Colour(46, 6, 12, 7));
    ExpectCursor(10, 24);
  } else {
    // A new pass, waiting for the old key; what it does not overwrite stays.
    EXPECT_EQ(status, std::nullopt);
    EXPECT_THAT(Operations(), ElementsAreArray(Cat({failed, {"scan"}})));
    // The 200H is left from the first pass: StartPass rewrites the prompt without clearing behind
    // it, while it does clear row 3.
    EXPECT_EQ(Text(46, 2, 27), "SET OLD CARD ADRESS  : 200H");
    EXPECT_TRUE(Blank(46, 3));
    EXPECT_EQ(Text(46, 4, 23), "KEY (0..15), 16 exit : ");
    EXPECT_TRUE(Blank(70, 4));
    // Row 5 is a valid card's row, not cleared behind; row 6 is not active.
    EXPECT_EQ(Text(46, 5, 25), c.card ? "new adress NOT accept !!!" : std::string(25, ' '));
    EXPECT_TRUE(Blank(23, 6));
    ExpectCursor(70, 4);
  }
  if (c.card) {
    // Three writes were sent, yet the card must still hold its complete old contents.
    EXPECT_EQ(CardNo(0).eeprom(), CardAt(0x200).eeprom);
  }
}

// Only n and N end the program; Enter and Esc count as a yes and start another pass.
INSTANTIATE_TEST_SUITE_P(Answers, FailureTest,
                         ::testing::Values(FailureCase{"LowerN", true, 'n', true},
                                           FailureCase{"UpperN", true, 'N', true},
                                           FailureCase{"LowerY", true, 'y', false},
                                           FailureCase{"UpperY", true, 'Y', false},
                                           FailureCase{"Enter", true, '\r', false},
                                           FailureCase{"Esc", true, '\x1b', false},
                                           FailureCase{"NoCardN", false, 'n', true},
                                           FailureCase{"NoCardY", false, 'y', false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace aiosetup
