#include "sim/recording/log_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/termination_signals.h"

namespace sim {
namespace {

// The signals that end a program: held back while a flush changes what is
// left to write, so an emergency flush from their handler finds it whole.
const sigset_t& EndingSignals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    platform::ForEachTerminationSignal([&s](int signo) { sigaddset(&s, signo); });
    return s;
  }();
  return set;
}

// While a flush waits for its reader only an ending signal (not held back by
// the caller) interrupts the wait; a resize or a child is no reason to
// stop waiting.
sigset_t WaitMask(const sigset_t& caller) {
  sigset_t mask;
  sigfillset(&mask);
  platform::ForEachTerminationSignal([&](int signo) {
    if (!sigismember(&caller, signo)) sigdelset(&mask, signo);
  });
  return mask;
}

}  // namespace

LogFile::LogFile(const std::string& path) {
  // A FIFO (a live reader) is opened without waiting for its reader: one
  // without a reader is an error, not a hang before the terminal starts. A
  // link at the path is refused: one planted there would have the log
  // truncate whatever it names, with the rights of whoever runs the bench.
  // The file stays non-blocking: a flush waits for a slow reader in poll,
  // where a signal can reach it (see Flush).
  fd_ = ::open(path.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) errno_ = errno;
}

std::string LogFile::error() const {
  if (errno_ == ENXIO) return "a FIFO without a reader";
  if (errno_ == ELOOP) return "a symbolic link";
  if (errno_ == EAGAIN) return "its reader took nothing between two signals";
  return errno_ ? std::strerror(errno_) : "";
}

LogFile::~LogFile() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
}

void LogFile::Append(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kBufferSize) Flush();
    const size_t n = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void LogFile::Limit(uint64_t bytes, std::string_view cut_line) {
  cut_line = cut_line.substr(0, kMaxCutLine);
  std::memcpy(cut_line_.data(), cut_line.data(), cut_line.size());
  cut_line_[cut_line.size()] = '\n';
  cut_line_size_ = cut_line.size() + 1;
  limit_ = std::max<uint64_t>(bytes, cut_line_size_);
}

void LogFile::Flush() {
  sigset_t caller;
  pthread_sigmask(SIG_BLOCK, &EndingSignals(), &caller);
  if (!draining_) Stage();
  Drain(caller);
  pthread_sigmask(SIG_SETMASK, &caller, nullptr);
}

// Settles what this flush writes: the buffer, or the whole lines of it that
// fit and then the cut line, copied behind them.
void LogFile::Stage() {
  if (cut_) {
    used_ = 0;
    return;
  }
  const uint64_t room = limit_ - cut_line_size_ - std::min(written_, limit_ - cut_line_size_);
  if (used_ > room || cut_now_) {
    const size_t span = static_cast<size_t>(std::min<uint64_t>(room, used_));
    const void* end = span ? ::memrchr(buffer_.data(), '\n', span) : nullptr;
    const size_t keep =
        end ? static_cast<size_t>(static_cast<const char*>(end) - buffer_.data()) + 1 : 0;
    std::memcpy(buffer_.data() + keep, cut_line_.data(), cut_line_size_);
    used_ = keep + cut_line_size_;
    cut_ = true;
  }
  out_ = 0;
  draining_ = true;
}

// Writes what Stage settled. Every step leaves out_ at what has gone, so a
// signal's emergency flush during the wait goes on where this one stopped.
void LogFile::Drain(const sigset_t& caller) {
  while (fd_ >= 0 && out_ < used_) {
    const ssize_t n = ::write(fd_, buffer_.data() + out_, used_ - out_);
    if (n > 0) {
      out_ += static_cast<size_t>(n);
      written_ += static_cast<uint64_t>(n);
      progressed_ = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && !no_wait_ && WaitForReader(caller)) continue;
    // A full disk or a reader gone (or given up) loses the log, not the run.
    if (errno_ == 0) errno_ = n < 0 ? errno : ENOSPC;
    break;
  }
  used_ = 0;
  out_ = 0;
  draining_ = false;
}

// Waits until the reader takes more. A slow reader is waited for across a
// signal; one that took nothing between two signals is given up (false),
// so a stalled reader cannot hold the program's end for ever.
bool LogFile::WaitForReader(const sigset_t& caller) {
  pollfd ready{fd_, POLLOUT, 0};
  const sigset_t mask = WaitMask(caller);
  if (::ppoll(&ready, 1, nullptr, &mask) >= 0 || errno != EINTR) return true;
  if (signal_seen_ && !progressed_) {
    errno = EAGAIN;
    return false;
  }
  signal_seen_ = true;
  progressed_ = false;
  return true;
}

void LogFile::Cut() {
  cut_now_ = true;
  Flush();
}

void LogFile::FlushWithoutWaiting() {
  if (fd_ < 0) return;
  no_wait_ = true;
  Flush();
}

}  // namespace sim
