#include "sim/bench_file/image_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/shown_text.h"

namespace sim {
namespace {

constexpr size_t kMaxShownName = 64;

// "process 4242 (aiosetup-sim)", or without the name where it cannot be read.
std::string Holder(pid_t pid) {
  std::string holder = "process " + std::to_string(pid);
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (std::getline(comm, name) && !name.empty()) holder += " (" + name + ")";
  return holder;
}

// Who holds a lock that conflicts with wanted; empty if nobody (any more)
// or the kernel cannot say (a holder in another pid namespace).
std::string ConflictingHolder(int fd, short wanted) {
  struct flock query {};
  query.l_type = wanted;
  query.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &query) != 0 || query.l_type == F_UNLCK || query.l_pid <= 0) return "";
  return Holder(query.l_pid);
}

// "nobody (uid 65534)", or the number alone for a user the system does not
// name.
std::string UserName(uid_t uid) {
  std::string number = "uid " + std::to_string(uid);
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return number;
  return platform::ShownText(found->pw_name, kMaxShownName) + " (" + number + ")";
}

// Makes the lock file, or opens the one already there; *created says which.
int OpenLockFile(const std::filesystem::path& path, int flags, mode_t mode, bool* created) {
  const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
  *created = fd >= 0;
  if (fd >= 0 || errno != EEXIST) return fd;
  return ::open(path.c_str(), flags);
}

}  // namespace

ImageLock::~ImageLock() {
  if (fd_ >= 0) ::close(fd_);
}

ImageLock& ImageLock::operator=(ImageLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::filesystem::path ImageLock::LockPath(const std::filesystem::path& image) {
  std::filesystem::path lock = image;
  lock += ".lock";
  return lock;
}

bool ImageLock::Take(const std::filesystem::path& image, ImageUse use, std::string* failure) {
  const std::filesystem::path path = LockPath(image);
  const bool exclusive = use == ImageUse::kWrite;
  // Whoever may open the lock file may hold a shared lock and keep every
  // writer out: the lock lets in no more than the image does. A new image
  // gets 0666 less the umask, and so does a lock made before it.
  struct stat image_info {};
  const bool image_exists = ::lstat(image.c_str(), &image_info) == 0 && S_ISREG(image_info.st_mode);
  const mode_t mode = image_exists ? image_info.st_mode & 0666 : 0666;
  // A planted link or FIFO in its place is refused, never followed or waited on.
  const int flags =
      (exclusive ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool created = false;
  const int fd = OpenLockFile(path, flags, mode, &created);
  const std::string name = platform::ShownText(path.filename().string(), kMaxShownName);
  if (fd < 0) {
    const int error = errno;
    *failure = "cannot be locked: " +
               (error == ELOOP ? name + " is a symbolic link" : std::string(std::strerror(error)));
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *failure = "cannot be locked: " + name + " is not a regular file";
    ::close(fd);
    return false;
  }
  const uid_t self = ::geteuid();
  if (created && self == 0 && image_exists && image_info.st_uid != 0) {
    // Root's run on a user's image leaves the lock the user's, as the image
    // is, so the user's own runs can still take it.
    if (::fchown(fd, image_info.st_uid, image_info.st_gid) == 0) info.st_uid = image_info.st_uid;
  }
  // A lock file of a third user is theirs to open to anyone (and so to keep
  // the image's writers out for ever): refused.
  if (info.st_uid != self && !(image_exists && info.st_uid == image_info.st_uid)) {
    *failure = "cannot be locked: " + name + " belongs to " + UserName(info.st_uid) +
               ", neither this user nor the image's owner";
    ::close(fd);
    return false;
  }
  // One left looser than the image (by an older run) is tightened, by its
  // owner or by root.
  if ((info.st_uid == self || self == 0) && (info.st_mode & 0777 & ~mode) != 0) {
    ::fchmod(fd, info.st_mode & mode & 0777);
  }
#ifdef VELTRIX_TEST_HOOKS
  if (test_hooks::before_image_lock) test_hooks::before_image_lock(image);
#endif
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;  // the whole file
  if (::fcntl(fd, F_SETLK, &lock) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      const std::string holder = ConflictingHolder(fd, lock.l_type);
      *failure = "is in use by " + (holder.empty() ? std::string("another run") : holder);
    } else {
      *failure = std::string("cannot be locked: ") + std::strerror(error);
    }
    ::close(fd);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return true;
}

#ifdef VELTRIX_TEST_HOOKS
namespace test_hooks {
void (*before_image_lock)(const std::filesystem::path& image) = nullptr;
}  // namespace test_hooks
#endif

}  // namespace sim
