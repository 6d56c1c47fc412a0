/*
 * Bytes read from the descriptor pass through the decoder into the key queue, and a deadline ends
 * an escape sequence left unfinished. Poll and Wait hand the reported events to Take, which renews
 * that deadline, then call ExpireEscape, which flushes the decoder once it has passed. No timer
 * runs between calls, so a lone Esc turns into a key only inside a later Poll or Wait.
 */
#include "terminal/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/monotonic_time.h"
#include "terminal/terminal_signals.h"

namespace terminal {

int64_t EscDelayNs(const char* escdelay) {
  constexpr int64_t kDefaultMs = 100;
  constexpr int64_t kLongestMs = 60000;
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultMs * 1'000'000;
  int64_t ms = 0;
  for (const char* p = escdelay; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefaultMs * 1'000'000;
    ms = ms * 10 + (*p - '0');
    // Checked after every digit, so ms never exceeds 60000 * 10 + 9 and a long string cannot
    // overflow it.
    if (ms > kLongestMs) return kDefaultMs * 1'000'000;
  }
  return ms * 1'000'000;
}

void TerminalInput::Poll() {
  pollfd in{fd_, POLLIN, 0};
  if (poll(&in, 1, 0) > 0) Take(in.revents);
  ExpireEscape(platform::NowNs());
}

void TerminalInput::Wait(int64_t timeout_ns) {
  const int64_t now = platform::NowNs();
  ExpireEscape(now);
  // With 40 ms left to the deadline, a wait of 500 ms or without limit becomes 40 ms.
  if (decoder_.pending()) {
    const int64_t left = std::max<int64_t>(escape_deadline_ns_ - now, 0);
    timeout_ns = timeout_ns < 0 ? left : std::min(timeout_ns, left);
  }
  // The wake signals are blocked from the flag check until ppoll unblocks
  // them, so one arriving in between still ends the wait.
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &signals::WakeSignals(), &before);
  if (!signals::AnyPending()) {
    pollfd in{fd_, POLLIN, 0};
    timespec limit{static_cast<time_t>(timeout_ns / 1'000'000'000),
                   static_cast<long>(timeout_ns % 1'000'000'000)};
    if (ppoll(&in, 1, timeout_ns < 0 ? nullptr : &limit, &before) > 0) Take(in.revents);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ExpireEscape(platform::NowNs());
}

void TerminalInput::KeepKeys(size_t count) {
  // One full turn of the queue keeps the order; n is fixed first because Push changes the size.
  for (size_t i = 0, n = keys_.size(); i < n; ++i) {
    const uint8_t key = keys_.Pop();
    if (i < count) keys_.Push(key);
  }
}

void TerminalInput::Take(short revents) {
  // POLLIN goes first: a hangup can be reported together with bytes still unread.
  if (revents & POLLIN) {
    uint8_t bytes[256];
    const ssize_t n = read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.Feed(std::span(bytes, static_cast<size_t>(n)), keys_);
      // Each read renews the delay: a sequence whose bytes keep coming stays
      // whole, one whose next byte is late is dropped.
      if (decoder_.pending()) escape_deadline_ns_ = platform::NowNs() + esc_delay_ns_;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      lost_ = true;
    }
  } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    lost_ = true;
  }
}

void TerminalInput::ExpireEscape(int64_t now_ns) {
  if (decoder_.pending() && now_ns >= escape_deadline_ns_) decoder_.Flush(keys_);
}

}  // namespace terminal
