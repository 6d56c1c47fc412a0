// An output file written through a fixed buffer: one write() per full
// buffer, not per line, for logs fed from every port access. The file stops
// at a size limit: what would pass it is dropped after a last line that says
// so, at a line boundary, so the file stays whole and bounded.
#pragma once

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
    if (used_ + n > buffer_.size()) Flush();
    return buffer_.data() + used_;
  }
  void Commit(size_t n) { used_ += n; }
  void Append(std::string_view text);
  // Hands the buffered bytes to the kernel. Uses only write(), so it may run
  // from an exit handler at any moment between two records.
  void Flush();
  // The same for an emergency exit from a signal handler, which must never
  // wait: the file is made non-blocking first (fcntl), so a FIFO whose
  // reader has stopped reading takes what fits and the rest is lost.
  void FlushWithoutWaiting();

  static constexpr size_t kMaxRecord = 256;
  static constexpr size_t kMaxCutLine = 160;
  static constexpr uint64_t kDefaultLimit = uint64_t{1} << 30;

 private:
  // Writes all of size bytes, or notes the first failure.
  void WriteOut(const char* data, size_t size);

  std::array<char, 64 * 1024> buffer_;
  size_t used_ = 0;
  int fd_ = -1;
  int errno_ = 0;  // of the first failed open or write
  uint64_t written_ = 0;
  uint64_t limit_ = kDefaultLimit;
  std::array<char, kMaxCutLine + 1> cut_line_{};  // with its line end
  size_t cut_line_size_ = 0;
  bool cut_ = false;
  bool cut_now_ = false;  // Cut() was called
};

}  // namespace sim
