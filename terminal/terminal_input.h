// Keys from the terminal: raw bytes read from the input descriptor, decoded
// into the key queue. Reads never block unless asked to wait. Once the Esc
// delay passes after the last byte with nothing following it, a lone Esc
// becomes the Esc key and an unfinished escape sequence is dropped whole.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/key_queue.h"
#include "terminal/key_decoder.h"

namespace terminal {

// The Esc delay that ESCDELAY gives in milliseconds, as for curses
// programs: a whole number from 0 to 60000; unset or anything else gives
// 100 ms, long enough for a function key's bytes split over a slow link.
int64_t EscDelayNs(const char* escdelay);

class TerminalInput {
 public:
  TerminalInput(int fd, bool utf8, int64_t esc_delay_ns = EscDelayNs(std::getenv("ESCDELAY")))
      : fd_(fd), esc_delay_ns_(esc_delay_ns), decoder_(utf8) {}

  int64_t esc_delay_ns() const { return esc_delay_ns_; }

  platform::KeyQueue& keys() { return keys_; }
  KeyDecoder& decoder() { return decoder_; }
  // Takes what the terminal has sent, without waiting.
  void Poll();
  // Waits until bytes come, a wake signal arrives (terminal_signals) or
  // timeout_ns pass (negative: no limit), and takes the bytes.
  void Wait(int64_t timeout_ns);
  // Keeps the first count keys of the queue and drops those after them.
  void KeepKeys(size_t count);
  // The input has ended: the terminal hung up.
  bool lost() const { return lost_; }

 private:
  void Take(short revents);
  void ExpireEscape(int64_t now_ns);

  int fd_;
  int64_t esc_delay_ns_;
  KeyDecoder decoder_;
  platform::KeyQueue keys_;
  int64_t escape_deadline_ns_ = 0;
  bool lost_ = false;
};

}  // namespace terminal
