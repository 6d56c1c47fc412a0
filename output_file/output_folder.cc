#include "output_file/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/message.h"

namespace output_file {
namespace {

// As the kernel's own limit on the links of one path.
constexpr int kMaxLinks = 40;

// The parts of a path, last first, so that the next one is at the back.
std::vector<std::string> PartsLastFirst(const std::string& path) {
  std::vector<std::string> parts;
  size_t end = path.size();
  while (end > 0) {
    const size_t slash = path.rfind('/', end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    end = slash;
  }
  return parts;
}

bool OwnedByRootOrTheUser(uid_t owner) {
  return owner == 0 || owner == ::geteuid();
}

// No other user can replace the link: it and its folder are root's or the
// user's, and the folder's group and others cannot write it, unless it is
// sticky (there only the link's owner, the folder's owner or root may
// rename or remove the link).
bool LinkIsTrusted(const struct stat& link, const struct stat& folder) {
  if (!OwnedByRootOrTheUser(link.st_uid) || !OwnedByRootOrTheUser(folder.st_uid)) return false;
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

}  // namespace

OutputFolder::OutputFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Built whole, not assigned a literal: GCC 12 under the sanitizers warns
  // wrongly (-Wrestrict) about assigning "." to a string.
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  Walk(folder);
  if (fd_ < 0) return;
  // Read access lets the folder be synced and its leftovers listed; a
  // folder the user may write but not read still takes the output.
  const int for_reading = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (for_reading >= 0) {
    ::close(fd_);
    fd_ = for_reading;
    readable_ = true;
  }
}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFolder::Fail(int error_number) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  error_ = error_number;
}

// Part by part from "/" or the working folder, each opened relative to the
// one before and never through a link: a link is looked at, judged and its
// target's parts walked the same way.
void OutputFolder::Walk(const std::string& folder) {
  const bool absolute = folder.front() == '/';
  fd_ = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return Fail(errno);
  std::string walked = absolute ? "" : ".";  // for the message
  std::vector<std::string> pending = PartsLastFirst(folder);
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part == ".") continue;
    struct stat entry {};
    if (::fstatat(fd_, part.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return Fail(errno);
    if (S_ISLNK(entry.st_mode)) {
      if (++links > kMaxLinks) return Fail(ELOOP);
      struct stat holder {};
      if (::fstat(fd_, &holder) != 0) return Fail(errno);
      if (!LinkIsTrusted(entry, holder)) {
        Fail(0);
        walked.append("/").append(part);
        refusal_ = platform::ShownName(walked);
        refusal_ +=
            " is a symbolic link another user could change (an output follows a link "
            "only of root or the user, in a folder no other user can write)";
        return;
      }
      std::string target(static_cast<size_t>(entry.st_size) + 1, '\0');
      const ssize_t length = ::readlinkat(fd_, part.c_str(), target.data(), target.size());
      if (length < 0) return Fail(errno);
      // A link that grew since the look is looked at again.
      if (static_cast<size_t>(length) >= target.size()) {
        pending.push_back(part);
        continue;
      }
      target.resize(static_cast<size_t>(length));
      std::vector<std::string> parts = PartsLastFirst(target);
      pending.insert(pending.end(), parts.begin(), parts.end());
      if (target.front() == '/') {
        ::close(fd_);
        fd_ = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return Fail(errno);
        walked.clear();
      }
      continue;
    }
    if (!S_ISDIR(entry.st_mode)) return Fail(ENOTDIR);
    const int next = ::openat(fd_, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // Swapped for a link since the look: look again (counted as a link,
      // so a swapping loop cannot hold the walk).
      if ((errno == ENOTDIR || errno == ELOOP) && ++links <= kMaxLinks) {
        pending.push_back(part);
        continue;
      }
      return Fail(errno);
    }
    ::close(fd_);
    fd_ = next;
    walked.append("/").append(part);
  }
}

}  // namespace output_file
