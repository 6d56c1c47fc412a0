/*
 * Runs the whole program through Main on scripted keys and checks what it leaves behind: screen
 * cells with their colours, the cursor, the globals and the recorded port accesses. Main returns
 * when a menu step leaves '0' in MenuKey; a script without that ending runs dry, and
 * KeyScriptEnded stops the program at the prompt or loop under test. A repeated call starts at the
 * start-up dialog, which clears the screen itself, but CardBase, UnipolarMode and MenuKey outlast
 * the call.
 */
#include "aiotest/startup_menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_settings.h"
#include "testing/aiotest_fixture.h"

namespace aiotest {
namespace {
using ::testing::ElementsAre;

class StartupMenuTest : public test_support::ProgramTest {};

TEST_F(StartupMenuTest, AddressPromptShowsTheListAndDropsKeysItDoesNotOffer) {
  screen_.Type("89aZ\r ");
  // Read as two keys, 0 and then 0x3B. AskCardIndex takes 0x30..0x37, so both halves are dropped;
  // a scan code inside that range would pass for a digit.
  screen_.TypeExtended(0x3B);  // F1
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);

  const std::string banner = std::string(kAiotestMakerNotice) + "  V6.00  5.1.1995";
  EXPECT_TRUE(Cells(4, 1, banner, 10, 0));
  EXPECT_TRUE(Cells(4, 2, "TEST VELTRIX - 12 bit/16 channel A/D + 12 bit D/A + DIGITAL I/O", 7, 0));
  EXPECT_TRUE(Cells(50, 5, "Adresa karty 0..7 : ", 7, 0));
  const char* rows[8] = {"200H   0", "210H   1", "220H   2", "230H   3",
                         "300H   4", "310H   5", "320H   6", "3F8H   7"};
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(Cells(50, 6 + k, rows[k], 7, 0));
  // Nothing echoed, nothing selected, the wait goes on at the prompt.
  EXPECT_EQ(screen_.Row(5), std::string(49, ' ') + "Adresa karty 0..7 :");
  // The prompt fills columns 50..69 and the cursor is then set to 71, so an echoed key would have
  // pushed it to 72.
  EXPECT_EQ(CursorX(), 71);
  EXPECT_EQ(CursorY(), 5);
  EXPECT_TRUE(ports_.accesses().empty());
}

TEST_F(StartupMenuTest, PolarityPromptFollowsTheChosenAddress) {
  // The '3' would be a valid address key, but '7' has already answered that prompt, so AskPolarity
  // refuses it like the others.
  screen_.Type("7x3\r ");
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);

  EXPECT_EQ(card::CardBase, 0x3F8);
  EXPECT_THAT(ports_.accesses(), ElementsAre(test_support::Out(0x3F8, 0)));
  // The list and the echo are gone; the choice stands in its place.
  for (int row = 6; row <= 13; ++row) EXPECT_EQ(screen_.Row(row), "") << row;
  EXPECT_TRUE(Cells(50, 5, "Adresa karty: ", 10, 0));
  EXPECT_TRUE(Cells(64, 5, "3F8H", 15, 0));
  EXPECT_EQ(screen_.Row(5), std::string(49, ' ') + "Adresa karty: 3F8H");
  // "Polarita : Unipolar/Bipolar : " with the two capitals in light green.
  EXPECT_TRUE(Cells(39, 3, "Polarita : ", 7, 0));
  // AskPolarity writes both capitals first with eight blanks between them, then fills columns
  // 51..58 with "nipolar/", which puts the B at 59.
  EXPECT_TRUE(Cells(50, 3, "U", 10, 0));
  EXPECT_TRUE(Cells(51, 3, "nipolar/", 7, 0));
  EXPECT_TRUE(Cells(59, 3, "B", 10, 0));
  EXPECT_TRUE(Cells(60, 3, "ipolar : ", 7, 0));
  // The refused keys left no echo.
  EXPECT_EQ(screen_.Row(3), std::string(38, ' ') + "Polarita : Unipolar/Bipolar :");
  EXPECT_EQ(CursorX(), 69);
  EXPECT_EQ(CursorY(), 3);
}

// Each address key selects its own port: the start-up's first access is the
// zero written to that card's digital outputs, and the label beside it.
TEST_F(StartupMenuTest, EveryAddressKeyWritesItsOwnPortFirst) {
  struct Case {
    char key;
    uint16_t port;
    const char* label;
  };
  const Case cases[] = {
      {'0', 0x200, "200H"}, {'1', 0x210, "210H"}, {'2', 0x220, "220H"}, {'3', 0x230, "230H"},
      {'4', 0x300, "300H"}, {'5', 0x310, "310H"}, {'6', 0x320, "320H"}, {'7', 0x3F8, "3F8H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Otherwise front() would still be the first case's write to 0x200.
    ClearPorts();
    screen_.Type(std::string(1, c.key));
    EXPECT_THROW(Main(), test_support::KeyScriptEnded);
    ASSERT_FALSE(ports_.accesses().empty());
    EXPECT_EQ(ports_.accesses().front(), test_support::Out(c.port, 0));
    EXPECT_EQ(card::CardBase, c.port);
    EXPECT_TRUE(Cells(64, 5, c.label, 15, 0));
  }
}

TEST_F(StartupMenuTest, StartupShowsTheHeaderBesideTheMenu) {
  struct Case {
    const char* keys;
    bool unipolar;
    const char* word;
  };
  const Case cases[] = {
      {"3b", false, "Bipolarni"},
      {"3B", false, "Bipolarni"},
      {"3u", true, "Unipolarni"},
      {"3U", true, "Unipolarni"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ClearPorts();
    screen_.Type(c.keys);
    EXPECT_THROW(Main(), test_support::KeyScriptEnded);

    EXPECT_EQ(UnipolarMode, c.unipolar);
    // MenuKey keeps the letter in the case it was typed; the menu's blocking read throws before
    // its result is assigned.
    EXPECT_EQ(MenuKey, c.keys[1]);
    EXPECT_EQ(card::CardBase, 0x230);
    EXPECT_THAT(ports_.accesses(), ElementsAre(test_support::Out(0x230, 0)));
    // This row shows that the letter was accepted: UnipolarMode may still hold the previous case's
    // value, and MenuKey takes refused keys too.
    EXPECT_EQ(screen_.Row(3), std::string(38, ' ') + "Polarita : " + c.word);
    EXPECT_TRUE(Cells(50, 3, c.word, 10, 0));
    EXPECT_TRUE(Cells(50, 5, "Adresa karty: ", 10, 0));
    EXPECT_TRUE(Cells(64, 5, "230H", 15, 0));

    struct Text {
      int x, y;
      const char* text;
      int fg, bg;
    };
    // "Vyber funkci:" keeps the 7 on 0 set at the end of RunStartupDialog; DrawMenu sets its own
    // colours for the digits, the item texts and the prompt.
    const Text menu[] = {
        {10, 5, "Vyber funkci:", 7, 0},
        {24, 5, " : ", 15, 1},
        {32, 5, "0", 15, 1},
        {34, 5, "Konec testu", 15, 0},
        {12, 6, "1", 15, 1},
        {14, 6, "Test zvoleneho kanalu", 15, 0},
        {12, 7, "2", 15, 1},
        {14, 7, "Test vsech kanalu", 15, 0},
        {12, 8, "3", 15, 1},
        {14, 8, "Test MPX & doby prevodu", 15, 0},
        {12, 9, "4", 15, 1},
        {14, 9, "Test I/O linek", 15, 0},
        {12, 10, "5", 15, 1},
        {14, 10, "Reset", 15, 0},
        {12, 11, "6", 15, 1},
        {14, 11, "D/A data", 15, 0},
    };
    for (const Text& t : menu) EXPECT_TRUE(Cells(t.x, t.y, t.text, t.fg, t.bg));
    EXPECT_EQ(screen_.Row(12), "");  // "7" and "8" are not listed
    EXPECT_EQ(CursorX(), 26);
    EXPECT_EQ(CursorY(), 5);
  }
}

// Where the program stands after the keys that follow "3b": ended, or
// waiting for a key with the cursor at a given cell (the menu waits at 26,5),
// and a text that shows which item ran (at column x of row y; x = 0 compares
// the whole row).
TEST_F(StartupMenuTest, MenuKeysChooseTheNextStep) {
  struct Shown {
    int x, y;
    const char* text;
  };
  struct Case {
    const char* what;
    // Bytes rather than a C string, because an extended key begins with 0.
    std::vector<uint8_t> keys;
    bool ends;
    int wait_x, wait_y;  // 0: not checked
    // Left empty in the cases that end, where text is null and is not read.
    Shown shown;
  };
  // Stop keys come in two kinds. The ramps leave theirs queued, so in {'7', '4'} the '4' ends the
  // ramp and TakeMenuKey then reads it as the next choice. TestIoLines reads its key into MenuKey,
  // so in {'4', '6'} the '6' is used up and the menu waits, while in {'4', '0'} Main finds '0'
  // after the item and ends.
  const Case cases[] = {
      {"0 ends", {'0'}, true, 0, 0, {}},
      {"keys outside 0..8 are dropped", {'9', 'a', '\r', ' ', 0, 0x3B}, false, 26, 5, {0, 12, ""}},
      {"an extended key's 0 is dropped, its scan code 0x31 is 1",
       {0, 0x31},
       false,
       58,
       12,
       {14, 12, "Zadej cislo kanalu 1..16 (0 - konec testu)"}},
      {"an extended key 0x30 is 0", {0, 0x30}, true, 0, 0, {}},
      {"7 runs although not listed, 4 stops it and starts item 4",
       {'7', '4'},
       false,
       0,
       0,
       {50, 7, "Zapis + cteni I/O.."}},
      {"8 stopped by 6 starts the D/A entry", {'8', '6'}, false, 29, 11, {24, 11, " N = "}},
      {"7 stopped by 0 ends", {'7', '0'}, true, 0, 0, {}},
      {"8 stopped by 0 ends", {'8', '0'}, true, 0, 0, {}},
      {"8 stopped by x leaves the menu waiting", {'8', 'x'}, false, 26, 5, {0, 12, ""}},
      {"2 stopped by 0 ends", {'2', '0'}, true, 0, 0, {}},
      {"2 stopped by 1 is no menu choice", {'2', '1'}, false, 26, 5, {0, 12, ""}},
      {"2 stopped by a function key: its scan code 0x31 is the choice",
       {'2', 0, 0x31},
       false,
       58,
       12,
       {14, 12, "Zadej cislo kanalu 1..16 (0 - konec testu)"}},
      {"4 stopped by 0 ends", {'4', '0'}, true, 0, 0, {}},
      {"4 stopped by 6 is no menu choice",
       {'4', '6'},
       false,
       26,
       5,
       {0, 11, "           6 D/A data"}},
      {"1 with nothing measured keeps 1", {'1', '0', '\r'}, false, 26, 5, {0, 12, ""}},
      {"1 stopped by 0, then entry 0, ends", {'1', '5', '\r', '0', '0', '\r'}, true, 0, 0, {}},
      {"1 stopped by x, then entry 0, returns",
       {'1', '5', '\r', 'x', '0', '\r'},
       false,
       26,
       5,
       {0, 14, ""}},
      {"3 returns to the menu", {'3'}, false, 26, 5, {10, 22, "Doba jednoho prevodu je: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new screen for each case keeps text and unread keys from reaching the next one.
    test_support::TestScreen screen(clock_);
    platform::InstallConsole(&screen);
    screen.Type("3b");
    for (uint8_t key : c.keys) screen.TypeKey(key);
    if (c.ends) {
      EXPECT_EQ(Main(), 0);
      EXPECT_EQ(screen.Dump(), std::string(25, '\n'));
      EXPECT_EQ(screen.keys_left(), 0u);
    } else {
      EXPECT_THROW(Main(), test_support::KeyScriptEnded);
      if (c.wait_x != 0) {
        EXPECT_EQ(screen.screen().cursor_x(), c.wait_x);
        EXPECT_EQ(screen.screen().cursor_y(), c.wait_y);
      }
      const Shown& s = c.shown;
      // Text reads as many cells as the expected string has, so trailing blanks count, as in " N =
      // "; Row drops them.
      const std::string text =
          s.x == 0 ? screen.Row(s.y) : screen.Text(s.x, s.y, static_cast<int>(std::strlen(s.text)));
      EXPECT_EQ(text, s.text) << screen.Dump();
    }
  }
  // The last case's screen is destroyed with its loop pass, so the fixture's own must be installed
  // again before anything else uses the console.
  platform::InstallConsole(&screen_);
}

TEST_F(StartupMenuTest, ResetAsksAgainAndZeroesOnlyTheNewCard) {
  screen_.Type("3b5");
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);
  // The screen was cleared: only the banner and the address list stand.
  EXPECT_EQ(screen_.Row(3), "");
  // The 49 leading blanks also show that the menu is gone: its "1" stood at column 12 of this row.
  EXPECT_EQ(screen_.Row(6), std::string(49, ' ') + "200H   0");
  EXPECT_EQ(screen_.Row(11), std::string(49, ' ') + "310H   5");
  EXPECT_EQ(CursorX(), 71);
  EXPECT_EQ(CursorY(), 5);

  ClearPorts();
  screen_.Type("3b51u");
  EXPECT_THROW(Main(), test_support::KeyScriptEnded);
  // SelectCard runs before WriteDigital, so the reset's zero goes to 0x210, and the card at 0x230
  // gets no second write.
  EXPECT_THAT(ports_.accesses(),
              ElementsAre(test_support::Out(0x230, 0), test_support::Out(0x210, 0)));
  EXPECT_EQ(card::CardBase, 0x210);
  EXPECT_TRUE(UnipolarMode);
  EXPECT_TRUE(Cells(50, 3, "Unipolarni", 10, 0));
  EXPECT_TRUE(Cells(64, 5, "210H", 15, 0));
  EXPECT_TRUE(Cells(14, 11, "D/A data", 15, 0));
  EXPECT_EQ(CursorX(), 26);
  EXPECT_EQ(CursorY(), 5);
}

}  // namespace
}  // namespace aiotest
