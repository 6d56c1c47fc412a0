#include "testing/test_screen.h"

#include <algorithm>

namespace test_support {

void TestScreen::Type(std::string_view keys, uint64_t at_ms) {
  for (char c : keys) TypeKey(static_cast<uint8_t>(c), at_ms);
}

void TestScreen::TypeKey(uint8_t key, uint64_t at_ms) {
  uint64_t at_ns = at_ms * 1'000'000;
  if (!keys_.empty()) at_ns = std::max(at_ns, keys_.back().at_ns);
  keys_.push_back(Key{key, at_ns});
}

void TestScreen::TypeExtended(uint8_t scan_code, uint64_t at_ms) {
  TypeKey(0, at_ms);
  TypeKey(scan_code, at_ms);
}

bool TestScreen::KeyAvailable() {
  beeps_ += static_cast<int>(screen().TakeBeeps());
  if (keys_.empty()) throw KeyScriptEnded();
  if (keys_.front().at_ns <= clock_.now_ns) return true;
  if (last_idle_poll_ns_ == clock_.now_ns) {
    // Nothing moved the clock since the last poll: a pure wait.
    clock_.now_ns = keys_.front().at_ns;
    return true;
  }
  last_idle_poll_ns_ = clock_.now_ns;
  return false;
}

uint8_t TestScreen::ReadKey() {
  beeps_ += static_cast<int>(screen().TakeBeeps());
  if (keys_.empty()) throw KeyScriptEnded();
  Key key = keys_.front();
  keys_.pop_front();
  clock_.now_ns = std::max(clock_.now_ns, key.at_ns);
  return key.code;
}

std::string TestScreen::Text(int x, int y, int length) const {
  std::string text;
  for (int i = 0; i < length && x + i <= platform::ScreenBuffer::kColumns; ++i) {
    text += static_cast<char>(At(x + i, y).ch);
  }
  return text;
}

std::string TestScreen::Row(int y) const {
  std::string row = Text(1, y, platform::ScreenBuffer::kColumns);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::string TestScreen::Dump() const {
  std::string dump;
  for (int y = 1; y <= platform::ScreenBuffer::kRows; ++y) dump += Row(y) + "\n";
  return dump;
}

}  // namespace test_support
