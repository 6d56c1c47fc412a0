// The console in memory, for tests: the 80 x 25 cells can be read back one by
// one, keys come from a script in which each key has its arrival time on a
// virtual clock, and SleepMs advances that clock instead of sleeping. A whole
// dialog then runs in milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/virtual_clock.h"

namespace test_support {

// Thrown when the program waits for a key and the script has none left: the
// end of a scripted run.
struct KeyScriptEnded : std::runtime_error {
  KeyScriptEnded() : std::runtime_error("the key script has no more keys") {}
};

class TestScreen : public platform::Console {
 public:
  explicit TestScreen(platform::VirtualClock& clock) : clock_(clock) {}

  // Each byte of keys is one key, all arriving at at_ms on the virtual clock
  // (never earlier than the keys already scripted).
  void Type(std::string_view keys, uint64_t at_ms = 0);
  void TypeKey(uint8_t key, uint64_t at_ms = 0);
  // A key without a character code: 0, then its scan code.
  void TypeExtended(uint8_t scan_code, uint64_t at_ms = 0);
  size_t keys_left() const { return keys_.size(); }

  // Waiting for a key advances the clock to the next key's arrival. A poll
  // loop in which nothing else moves the clock also jumps to it, so a busy
  // wait does not spin for ever. With no key left, both throw KeyScriptEnded.
  bool KeyAvailable() override;
  uint8_t ReadKey() override;
  void SleepMs(uint16_t ms) override { clock_.Advance(uint64_t{ms} * 1'000'000); }

  // Reading the screen back.
  const platform::Cell& At(int x, int y) const { return screen().At(x, y); }
  // length characters from column x of row y.
  std::string Text(int x, int y, int length) const;
  // The whole row, trailing blanks removed.
  std::string Row(int y) const;
  // All 25 rows, one per line, for failure messages.
  std::string Dump() const;
  int beeps() const { return beeps_; }

 private:
  struct Key {
    uint8_t code;
    uint64_t at_ns;
  };

  platform::VirtualClock& clock_;
  std::deque<Key> keys_;
  uint64_t last_idle_poll_ns_ = UINT64_MAX;
  int beeps_ = 0;
};

}  // namespace test_support
