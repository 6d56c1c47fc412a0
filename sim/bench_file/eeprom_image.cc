/*
 * Keeps a memory image in a file, checking it when read and replacing it whole when saved.
 * SaveOnChange hooks SaveImage to the memory; SaveImage runs CreateTemporary, WriteAll, fsync,
 * close, rename and SyncDirectory in that order. The name pattern that CreateTemporary uses is the
 * one IsTemporaryImageName recognises, and RemoveLeftTemporaries deletes by it, so the two must
 * change together. Helpers leave the cause of a failure in errno, which has to be read before a
 * clean-up call can overwrite it.
 */
#include "sim/bench_file/eeprom_image.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace sim {
namespace {

std::string Because(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// Writes all of data; false with errno set on failure.
bool WriteAll(SaveCalls& calls, int fd, const uint8_t* data, size_t size) {
  // A write may take fewer bytes than asked: after 16 of 64, the next round offers the remaining
  // 48. EINTR means that nothing was written, so the same bytes are offered again.
  while (size > 0) {
    const ssize_t n = calls.Write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

constexpr char kTemporaryInfix[] = ".tmp-";
constexpr size_t kTemporaryLetters = 6;

std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  std::filesystem::path dir = path.parent_path();
  // A bare name such as card.bin has an empty parent, which the system calls do not accept as the
  // current folder.
  if (dir.empty()) dir = ".";
  return dir;
}

// Letters for a temporary file's name from the kernel's random source, or
// from the time and process where it has none.
void RandomLetters(char* out, size_t n) {
  static constexpr char kLetters[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  uint8_t bytes[kTemporaryLetters] = {};
  // n may be at most kTemporaryLetters, the size of bytes. GRND_NONBLOCK makes the call fail
  // rather than wait for a source that is not seeded yet; a failure or a short result has all n
  // bytes replaced.
  if (::getrandom(bytes, n, GRND_NONBLOCK) != static_cast<ssize_t>(n)) {
    const uint64_t mixed =
        static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(mixed >> (8 * i));
  }
  // sizeof counts the closing null, so the divisor is 62: byte 200 gives index 14, the letter E.
  for (size_t i = 0; i < n; ++i) out[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
}

// Creates "<image>.tmp-XXXXXX" beside the image, exclusively: an existing
// file or link of that name is never opened, another name is tried.
int CreateTemporary(SaveCalls& calls, const std::filesystem::path& path,
                    std::filesystem::path* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char letters[kTemporaryLetters];
    RandomLetters(letters, kTemporaryLetters);
    *temporary = path;
    *temporary += kTemporaryInfix;
    *temporary += std::string(letters, kTemporaryLetters);
    const int fd =
        calls.Open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a taken name is worth another try; any other error goes back at once with errno set.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;  // errno EEXIST
}

// The image's directory, synced so that the rename itself is durable.
bool SyncDirectory(SaveCalls& calls, const std::filesystem::path& path) {
  const std::filesystem::path dir = DirectoryOf(path);
  const int fd = calls.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = calls.Fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
  // Close may change errno, which SaveImage still needs for its message.
  const int saved = errno;
  calls.Close(fd);
  errno = saved;
  return ok;
}

}  // namespace

bool ReadImage(const std::filesystem::path& path, EepromImage* image, std::string* failure) {
  // O_NOFOLLOW turns a link into ELOOP, and O_NONBLOCK lets the open of a FIFO return without a
  // writer, so that the fstat below can refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *failure = errno == ELOOP ? "is a symbolic link" : Because("cannot be read", errno);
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
    // The size was right a moment ago, so a short count means that the file shrank since. The
    // image may then be partly overwritten and is not to be used after false.
    const ssize_t n = ::read(fd, image->data(), image->size());
    ok = n == static_cast<ssize_t>(image->size());
    if (!ok) *failure = n < 0 ? Because("cannot be read", errno) : "changed while being read";
  }
  ::close(fd);
  return ok;
}

bool SaveImage(const std::filesystem::path& path, const EepromImage& image, std::string* failure,
               SaveCalls& calls) {
  std::filesystem::path temporary;
  const int fd = CreateTemporary(calls, path, &temporary);
  if (fd < 0) {
    *failure = Because("cannot be written", errno);
    return false;
  }
  struct stat old {};
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);  // best effort: the lab's permissions stay
  }
  bool ok = WriteAll(calls, fd, image.data(), image.size()) && calls.Fsync(fd) == 0;
  // Taken before Close and Unlink can overwrite errno. A Close error counts only if the steps
  // before it succeeded, so the message gives the first cause.
  int error = errno;
  if (calls.Close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // rename() replaces whatever is at path, a link too, and follows none.
  if (ok && calls.Rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    calls.Unlink(temporary.c_str());
    *failure = Because("cannot be written", error);
    return false;
  }
  // The rename has already happened: on false here path holds the new contents, but the new name
  // may not survive a power cut.
  if (!SyncDirectory(calls, path)) {
    *failure = Because("cannot be written", errno);
    return false;
  }
  return true;
}

bool ImageWritable(const std::filesystem::path& path, std::string* failure) {
  const std::filesystem::path dir = DirectoryOf(path);
  // The folder's permissions matter because the temporary file is created and renamed there. The
  // file's own are asked for only if it exists, so a new image passes.
  if (::access(dir.c_str(), W_OK | X_OK) != 0 ||
      (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)) {
    *failure = Because("cannot be written", errno);
    return false;
  }
  return true;
}

bool IsTemporaryImageName(const std::string& image_name, const std::string& name) {
  const std::string prefix = image_name + kTemporaryInfix;
  // For card.bin the prefix has 13 characters, so a match has 19 and card.bin.tmp is too short.
  // The length test comes first and keeps the iterator offset inside name.
  return name.size() == prefix.size() + kTemporaryLetters && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A folder that cannot be opened gives 0, and a file that cannot be removed is skipped and not
// counted.
int RemoveLeftTemporaries(const std::filesystem::path& path) {
  DIR* const dir = ::opendir(DirectoryOf(path).c_str());
  if (!dir) return 0;
  const std::string image_name = path.filename().string();
  int removed = 0;
  // cppcheck-suppress readdirCalled ; one thread reads this stream, and readdir_r is deprecated
  while (const dirent* entry = ::readdir(dir)) {
    // unlinkat removes a link itself, never what it points to.
    if (IsTemporaryImageName(image_name, entry->d_name) &&
        ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(dir);
  return removed;
}

void SaveOnChange(ConfigEeprom& memory, const std::filesystem::path& path, const std::string& name,
                  std::string* first_failure) {
  // The callback copies path and name but keeps first_failure as a pointer, so that string has to
  // live as long as memory may call it. The assignment replaces any handler set before.
  memory.on_change = [path, name, first_failure](const EepromImage& contents) {
    std::string failure;
    if (!SaveImage(path, contents, &failure) && first_failure->empty()) {
      *first_failure = name + " " + failure;
    }
  };
}

}  // namespace sim
