#include "sim/recording/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

LogFile::LogFile(const std::string& path) {
  // A FIFO (a live reader) is opened without waiting for its reader: one
  // without a reader is an error, not a hang before the terminal starts. A
  // link at the path is refused: one planted there would have the log
  // truncate whatever it names, with the rights of whoever runs the bench.
  fd_ = ::open(path.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    errno_ = errno;
    return;
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) errno_ = errno;
}

std::string LogFile::error() const {
  if (errno_ == ENXIO) return "a FIFO without a reader";
  if (errno_ == ELOOP) return "a symbolic link";
  return errno_ ? std::strerror(errno_) : "";
}

LogFile::~LogFile() {
  if (fd_ < 0) return;
  Flush();
  ::close(fd_);
}

void LogFile::Append(std::string_view text) {
  while (!text.empty()) {
    if (used_ == buffer_.size()) Flush();
    const size_t n = std::min(text.size(), buffer_.size() - used_);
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
  if (cut_) {
    used_ = 0;
    return;
  }
  const uint64_t room = limit_ - cut_line_size_ - std::min(written_, limit_ - cut_line_size_);
  if (used_ <= room && !cut_now_) {
    WriteOut(buffer_.data(), used_);
  } else {
    // The whole lines that fit, then the cut line.
    const size_t span = static_cast<size_t>(std::min<uint64_t>(room, used_));
    const void* end = span ? ::memrchr(buffer_.data(), '\n', span) : nullptr;
    const size_t keep =
        end ? static_cast<size_t>(static_cast<const char*>(end) - buffer_.data()) + 1 : 0;
    WriteOut(buffer_.data(), keep);
    WriteOut(cut_line_.data(), cut_line_size_);
    cut_ = true;
  }
  used_ = 0;
}

void LogFile::Cut() {
  cut_now_ = true;
  Flush();
}

void LogFile::FlushWithoutWaiting() {
  if (fd_ < 0) return;
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  Flush();
}

void LogFile::WriteOut(const char* data, size_t size) {
  size_t done = 0;
  while (fd_ >= 0 && done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // a full disk or a reader gone loses the log, not the run
      if (errno_ == 0) errno_ = n < 0 ? errno : ENOSPC;
      return;
    }
    done += static_cast<size_t>(n);
  }
  written_ += done;
}

}  // namespace sim
