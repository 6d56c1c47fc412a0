// The queue of typed keys between the terminal reader and the program: a
// fixed ring of key bytes, so queuing a key never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

class KeyQueue {
 public:
  static constexpr size_t kCapacity = 64;  // bytes; an extended key takes two

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }

  // A key with a character code. A full queue drops it, as the PC's
  // keyboard buffer does.
  void Push(uint8_t key) {
    if (count_ < kCapacity) Append(key);
  }
  // A key without a character code: 0 and its scan code, both or neither.
  void PushExtended(uint8_t scan_code) {
    if (count_ + 2 > kCapacity) return;
    Append(0);
    Append(scan_code);
  }
  // The oldest key byte; the queue must not be empty.
  uint8_t Pop() {
    uint8_t key = ring_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return key;
  }

 private:
  void Append(uint8_t key) {
    ring_[(head_ + count_) % kCapacity] = key;
    ++count_;
  }

  std::array<uint8_t, kCapacity> ring_{};
  size_t head_ = 0;
  size_t count_ = 0;
};

}  // namespace platform
