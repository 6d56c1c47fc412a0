#include "sim/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

LogFile::LogFile(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) errno_ = errno;
}

std::string LogFile::error() const {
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

void LogFile::Flush() {
  size_t done = 0;
  while (fd_ >= 0 && done < used_) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {  // a full disk loses the log, not the run
      if (errno_ == 0) errno_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  used_ = 0;
}

}  // namespace sim
