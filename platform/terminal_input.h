// Keys from the terminal: raw bytes read from the input descriptor, decoded
// into the key queue. Reads never block unless asked to wait; a lone Esc
// becomes the Esc key once kEscDelayNs pass without a byte following it.
#pragma once

#include <cstdint>

#include "platform/key_decoder.h"
#include "platform/key_queue.h"

namespace platform {

class TerminalInput {
 public:
  static constexpr int64_t kEscDelayNs = 25'000'000;

  TerminalInput(int fd, bool utf8) : fd_(fd), decoder_(utf8) {}

  KeyQueue& keys() { return keys_; }
  // Takes what the terminal has sent, without waiting.
  void Poll();
  // Waits until bytes come, a wake signal arrives (terminal_signals) or
  // timeout_ns pass (negative: no limit), and takes the bytes.
  void Wait(int64_t timeout_ns);
  // The input has ended: the terminal hung up.
  bool lost() const { return lost_; }

 private:
  void Take(short revents);
  void ExpireEscape(int64_t now_ns);

  int fd_;
  KeyDecoder decoder_;
  KeyQueue keys_;
  int64_t escape_deadline_ns_ = 0;
  bool lost_ = false;
};

}  // namespace platform
