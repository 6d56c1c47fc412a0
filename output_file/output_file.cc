#include "output_file/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "output_file/output_target.h"

namespace output_file {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

struct SplitPath {
  std::string folder;  // "." for a bare name
  std::string name;
};

SplitPath Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Writes all of text to fd; false with errno set.
bool WriteAll(int fd, std::string_view text, bool (*stop)()) {
  while (!text.empty()) {
    // A signal during a blocked write ends it with EINTR, or with the part
    // written so far: look at stop after either.
    if (stop && stop()) {
      errno = EINTR;
      return false;
    }
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string Reason(int error_number) {
  if (error_number == EINTR) return "interrupted by a signal";
  return std::strerror(error_number);
}

// A name of our own beside the file, created exclusively (never an
// existing file or a link), with the mode an ordinary create would give.
int CreateTemporary(const std::string& path, std::string& temporary) {
  std::random_device seed;
  std::mt19937 random(seed());
  const std::string prefix = TemporaryPrefix(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = prefix + std::to_string(random() % 1000000);
    const int fd = ::open(temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // some file systems cannot sync a folder; the rename stands
  ::close(fd);
}

bool WriteReplacing(const std::string& path, std::string_view text, std::string& error,
                    bool (*stop)()) {
  RemoveLeftoverTemporaries(path);
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) {
    error = Reason(errno);
    return false;
  }
  bool ok = WriteAll(fd, text, stop) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok) {
    // A link planted at the path since the start is refused, not replaced.
    const std::string refusal = RefusalAtStart(path);
    if (!refusal.empty()) {
      ::unlink(temporary.c_str());
      error = refusal;
      return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) == 0) {
      SyncFolder(Split(path).folder);
      return true;
    }
    saved = errno;
  }
  ::unlink(temporary.c_str());
  error = Reason(saved);
  return false;
}

}  // namespace

bool WriteToDescriptor(int fd, std::string_view text, std::string& error, bool (*stop)()) {
  if (WriteAll(fd, text, stop)) return true;
  error = Reason(errno);
  return false;
}

std::string TemporaryPrefix(const std::string& path) {
  return path + "." + std::to_string(::getpid()) + std::string(kTemporaryMark);
}

void RemoveLeftoverTemporaries(const std::string& path) {
  const SplitPath split = Split(path);
  DIR* folder = ::opendir(split.folder.c_str());
  if (!folder) return;
  const std::string start = split.name + ".";
  // readdir_r is obsolete; each call here reads its own folder stream.
  // cppcheck-suppress readdirCalled
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.substr(0, start.size()) != start) continue;
    // "<name>.<pid>.tmp-<digits>"
    const std::string_view rest = name.substr(start.size());
    const size_t mark = rest.find(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) continue;
    const std::string pid_text(rest.substr(0, mark));
    const std::string_view tail = rest.substr(mark + kTemporaryMark.size());
    if (pid_text.find_first_not_of("0123456789") != std::string::npos || tail.empty() ||
        tail.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    const long pid = std::strtol(pid_text.c_str(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    ::unlinkat(::dirfd(folder), entry->d_name, 0);
  }
  ::closedir(folder);
}

bool WriteOutput(const std::string& path, std::string_view text, std::string& error,
                 bool (*stop)()) {
  if (path == kStandardOutput) return WriteToDescriptor(STDOUT_FILENO, text, error, stop);
  const std::string refusal = RefusalAtStart(path);
  if (!refusal.empty()) {
    error = refusal;
    return false;
  }
  if (path == kDiscard) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      error = Reason(errno);
      return false;
    }
    const bool ok = WriteToDescriptor(fd, text, error, stop);
    ::close(fd);
    return ok;
  }
  return WriteReplacing(path, text, error, stop);
}

}  // namespace output_file
