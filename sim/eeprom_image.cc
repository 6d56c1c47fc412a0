#include "sim/eeprom_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {
namespace {

std::string Because(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Writes all of data; false with errno set on failure.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The image's directory, synced so that the rename itself is durable.
bool SyncDirectory(const std::filesystem::path& path) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

}  // namespace

std::filesystem::path TemporaryImagePath(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

bool ReadImage(const std::filesystem::path& path, EepromImage* image, std::string* failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *failure = Because("cannot be read", errno);
    return false;
  }
  struct stat info {};
  bool ok = false;
  if (::fstat(fd, &info) != 0) {
    *failure = Because("cannot be read", errno);
  } else if (!S_ISREG(info.st_mode)) {
    *failure = "is not a file";
  } else if (info.st_size != static_cast<off_t>(image->size())) {
    *failure =
        "holds " + std::to_string(info.st_size) + " bytes, not " + std::to_string(image->size());
  } else {
    const ssize_t n = ::read(fd, image->data(), image->size());
    ok = n == static_cast<ssize_t>(image->size());
    if (!ok) *failure = n < 0 ? Because("cannot be read", errno) : "changed while being read";
  }
  ::close(fd);
  return ok;
}

bool SaveImage(const std::filesystem::path& path, const EepromImage& image, std::string* failure) {
  const std::filesystem::path temporary = TemporaryImagePath(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *failure = Because("cannot be written", errno);
    return false;
  }
  bool ok = WriteAll(fd, image.data(), image.size()) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    *failure = Because("cannot be written", error);
    return false;
  }
  if (!SyncDirectory(path)) {
    *failure = Because("cannot be written", errno);
    return false;
  }
  return true;
}

bool ImageWritable(const std::filesystem::path& path, std::string* failure) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  if (::access(dir.c_str(), W_OK | X_OK) != 0 ||
      (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)) {
    *failure = Because("cannot be written", errno);
    return false;
  }
  return true;
}

void SaveOnChange(ConfigEeprom& memory, const std::filesystem::path& path, const std::string& name,
                  std::string* first_failure) {
  memory.on_change = [path, name, first_failure](const EepromImage& contents) {
    std::string failure;
    if (!SaveImage(path, contents, &failure) && first_failure->empty()) {
      *first_failure = name + " " + failure;
    }
  };
}

}  // namespace sim
