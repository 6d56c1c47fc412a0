// An output file written through a fixed buffer: one write() per full
// buffer, not per line, for logs fed from every port access.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

class LogFile {
 public:
  // Creates or truncates path; on failure ok() is false.
  explicit LogFile(const std::string& path);
  ~LogFile();  // flushes and closes
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool ok() const { return fd_ >= 0 && errno_ == 0; }
  // Why the file could not be opened or written; empty while ok().
  std::string error() const;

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

  static constexpr size_t kMaxRecord = 256;

 private:
  std::array<char, 64 * 1024> buffer_;
  size_t used_ = 0;
  int fd_ = -1;
  int errno_ = 0;  // of the first failed open or write
};

}  // namespace sim
