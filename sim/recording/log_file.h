// An output file written through a fixed buffer: one write() per full
// buffer, not per line, for logs fed from every port access. The file stops
// at a size limit: what would pass it is dropped after a last line that says
// so, at a line boundary, so the file stays whole and bounded.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

class LogFile {
 public:
  // Creates or truncates path, never through a link at it; on failure ok()
  // is false.
  explicit LogFile(const std::string& path);
  ~LogFile();  // flushes and closes
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool ok() const { return fd_ >= 0 && errno_ == 0; }
  // Why the file could not be opened or written; empty while ok().
  std::string error() const;

  // The file holds at most bytes, cut_line (with its line end) included:
  // once more would pass, the lines that fit, then cut_line, and nothing
  // after. cut_line is at most kMaxCutLine characters. (The cut falls
  // between lines as long as no line straddles two buffers, which records
  // written through Reserve never do.)
  void Limit(uint64_t bytes, std::string_view cut_line);
  // Ends the file here as the limit would: what is buffered (the whole
  // lines that fit), then cut_line, and nothing after.
  void Cut();
  // Whether the limit cut the file.
  bool cut() const { return cut_; }

  // Room for at least n bytes at the returned pointer; Commit(n) keeps them.
  // n must not exceed kMaxRecord.
  char* Reserve(size_t n) {
    if (used_ + n > kBufferSize) Flush();
    return buffer_.data() + used_;
  }
  void Commit(size_t n) { used_ += n; }
  void Append(std::string_view text);
  // Hands the buffered bytes to the kernel, waiting for a slow reader (a
  // FIFO) as long as it takes them; a reader that takes nothing between two
  // ending signals is given up (error() says so). Uses only async-signal-
  // safe calls, so it may run from an exit handler at any moment between
  // two records; the ending signals are held back while it works, but for
  // its wait.
  void Flush();
  // The same for an emergency exit from a signal handler, which must never
  // wait: what the kernel takes now goes out (a flush the signal
  // interrupted goes on where it stopped), the rest is lost.
  void FlushWithoutWaiting();

  static constexpr size_t kMaxRecord = 256;
  static constexpr size_t kMaxCutLine = 160;
  static constexpr uint64_t kDefaultLimit = uint64_t{1} << 30;

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  void Stage();
  void Drain(const sigset_t& caller);
  bool WaitForReader(const sigset_t& caller);

  // The records, and room behind them for the cut line.
  std::array<char, kBufferSize + kMaxCutLine + 1> buffer_;
  size_t used_ = 0;
  size_t out_ = 0;         // of used_, written by the flush under way
  bool draining_ = false;  // a flush is under way (a signal came in its wait)
  int fd_ = -1;
  int errno_ = 0;  // of the first failed open or write
  uint64_t written_ = 0;
  uint64_t limit_ = kDefaultLimit;
  std::array<char, kMaxCutLine + 1> cut_line_{};  // with its line end
  size_t cut_line_size_ = 0;
  bool cut_ = false;
  bool cut_now_ = false;  // Cut() was called
  volatile sig_atomic_t no_wait_ = 0;
  bool signal_seen_ = false;  // a signal came during a wait for the reader
  bool progressed_ = false;   // the reader took bytes since that signal
};

}  // namespace sim
