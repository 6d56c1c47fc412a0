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

#include "output_file/output_folder.h"
#include "output_file/output_target.h"

namespace output_file {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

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

// The permission bits a replaced file had, which its replacement keeps
// (never the set-id and sticky bits); -1 for a new file, which gets the
// mode an ordinary create gives under the umask.
int KeptMode(const OutputFolder& folder) {
  struct stat old {};
  if (::fstatat(folder.fd(), folder.name().c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (!S_ISREG(old.st_mode)) return -1;
  return static_cast<int>(old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO));
}

// A name of our own in the folder, created exclusively (never an existing
// file or a link), given its mode before anything is written to it.
int CreateTemporary(const OutputFolder& folder, std::string& temporary) {
  const int kept = KeptMode(folder);
  std::random_device seed;
  std::mt19937 random(seed());
  const std::string prefix = TemporaryPrefix(folder.name());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = prefix + std::to_string(random() % 1000000);
    // A kept mode starts private and is then set whole: the umask must not
    // narrow it, and the file must not be wider than it for a moment.
    const int fd = ::openat(folder.fd(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                            kept < 0 ? 0666 : 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0 && kept >= 0 && ::fchmod(fd, static_cast<mode_t>(kept)) != 0) {
      const int saved = errno;
      ::close(fd);
      ::unlinkat(folder.fd(), temporary.c_str(), 0);
      errno = saved;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
}

void RemoveLeftoversIn(const OutputFolder& folder) {
  if (!folder.readable()) return;
  const int listing = ::dup(folder.fd());
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  const std::string start = folder.name() + ".";
  // readdir_r is obsolete; each call here reads its own folder stream.
  // cppcheck-suppress readdirCalled
  while (const dirent* entry = ::readdir(entries)) {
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
    ::unlinkat(folder.fd(), entry->d_name, 0);
  }
  ::closedir(entries);
}

// The temporary is created, synced and renamed in the folder opened once,
// and the folder synced after the rename, so the new name is on the disk.
bool WriteReplacing(const std::string& path, std::string_view text, std::string& error,
                    bool (*stop)()) {
  const OutputFolder folder(path);
  if (!folder.refusal().empty()) {
    error = folder.refusal();
    return false;
  }
  if (!folder.ok()) {
    error = Reason(folder.error());
    return false;
  }
  RemoveLeftoversIn(folder);
  std::string temporary;
  const int fd = CreateTemporary(folder, temporary);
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
    // Something planted at the name since the start (a link, a FIFO) is
    // refused, not replaced.
    struct stat entry {};
    if (::fstatat(folder.fd(), folder.name().c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
      if (const std::string refusal = RefusalOfEntry(entry); !refusal.empty()) {
        ::unlinkat(folder.fd(), temporary.c_str(), 0);
        error = refusal;
        return false;
      }
    }
    if (::renameat(folder.fd(), temporary.c_str(), folder.fd(), folder.name().c_str()) == 0) {
      // Some file systems cannot sync a folder; the rename stands.
      if (folder.readable()) ::fsync(folder.fd());
      return true;
    }
    saved = errno;
  }
  ::unlinkat(folder.fd(), temporary.c_str(), 0);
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
  const OutputFolder folder(path);
  if (folder.ok()) RemoveLeftoversIn(folder);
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
