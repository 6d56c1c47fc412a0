// The test program on the in-memory screen and virtual clock, over recorded
// ports whose reads answer as a card at CardBase would: the comparator
// against a fixed input code per multiplexer channel, the digital inputs
// looped back from the outputs. Test-only.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "aiotest/program_state.h"
#include "card/card_registers.h"
#include "platform/console.h"
#include "platform/ports.h"
#include "platform/virtual_clock.h"
#include "testing/recording_ports.h"
#include "testing/test_screen.h"

namespace test_support {

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : screen_(clock_) {
    platform::InstallConsole(&screen_);
    platform::InstallPorts(&ports_);
    ports_.on_read = [this](uint16_t port) { return Answer(port); };
    // A new tick at every look, so that a wait on the tick count always ends.
    ports_.on_tick = [this] { return ticks_++; };
    card::SelectCard(0x230);
    aiotest::UnipolarMode = true;
    aiotest::MenuKey = 0;
  }

  // Text and colours of the cells from column x of row y.
  ::testing::AssertionResult Cells(int x, int y, std::string_view text, int fg, int bg) const {
    std::string shown = screen_.Text(x, y, static_cast<int>(text.size()));
    if (shown != text) {
      return ::testing::AssertionFailure() << "row " << y << " from column " << x << " shows \""
                                           << shown << "\", not \"" << text << "\"\n"
                                           << screen_.Dump();
    }
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      const platform::Cell& cell = screen_.At(x + i, y);
      if (cell.fg != fg || cell.bg != bg) {
        return ::testing::AssertionFailure()
               << "cell " << x + i << "," << y << " is " << int{cell.fg} << " on " << int{cell.bg}
               << ", not " << fg << " on " << bg;
      }
    }
    return ::testing::AssertionSuccess();
  }
  int CursorX() const { return screen_.screen().cursor_x(); }
  int CursorY() const { return screen_.screen().cursor_y(); }

  // Forgets the recorded accesses and the conversions counted.
  void ClearPorts() {
    ports_.Clear();
    comparator_reads_ = 0;
  }
  // Conversions seen so far: each ends with its twelfth comparator read.
  uint64_t conversions() const { return comparator_reads_ / 12; }

  platform::VirtualClock clock_;
  TestScreen screen_;
  RecordingPorts ports_;
  // Input code of each multiplexer channel, as the comparator sees it.
  std::array<uint16_t, 16> input_codes_{};
  // Virtual time each read takes, so that pause-free loops let time pass.
  uint64_t read_ns_ = 0;

 private:
  uint8_t LastWrite(uint16_t port) const {
    const auto& log = ports_.accesses();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
      if (it->is_write && it->port == port) return it->value;
    }
    return 0;
  }

  uint8_t Answer(uint16_t port) {
    clock_.Advance(read_ns_);
    using card::CardBase;
    if (port == CardBase + card::REG_DIGITAL) return LastWrite(port);
    if (port == CardBase + card::REG_TRIAL_LOW) {
      ++comparator_reads_;
      const uint8_t high = LastWrite(CardBase + card::REG_TRIAL_HIGH);
      const uint16_t trial = ((high & 0x0F) << 8) | LastWrite(CardBase + card::REG_TRIAL_LOW);
      return trial > input_codes_[high >> 4] ? 1 : 0;
    }
    return 0xFF;
  }

  uint64_t comparator_reads_ = 0;
  uint16_t ticks_ = 0;
};

}  // namespace test_support
