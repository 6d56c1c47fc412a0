#include "sim/bench_file/image_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shown_text.h"

namespace sim {

bool FoldersWithoutLinks(const std::filesystem::path& dir, const std::filesystem::path& image,
                         std::string* failure) {
  // The bench's own folder is where the operator put the bench, links and
  // all; the walk starts there (or at the root for an absolute name).
  const std::filesystem::path start = image.is_absolute() ? "/" : dir.empty() ? "." : dir;
  int fd = ::open(start.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string reached;
  for (const std::filesystem::path& part : image.relative_path().parent_path()) {
    if (fd < 0) break;
    reached = (reached.empty() ? std::filesystem::path(part) : reached / part).string();
    if (part == ".") continue;
    // O_PATH with O_NOFOLLOW opens a link itself, which O_DIRECTORY refuses.
    const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    struct stat info {};
    const bool link = next < 0 && ::fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(info.st_mode);
    ::close(fd);
    fd = next;
    if (link) {
      *failure = "is behind " + platform::ShownText(reached, platform::kMaxShownValue) +
                 ", a symbolic link: name the folder itself";
      return false;
    }
    errno = error;
  }
  if (fd < 0) {
    *failure = std::string("cannot be written: ") + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace sim
