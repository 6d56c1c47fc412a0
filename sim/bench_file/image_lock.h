// A run's hold on one card memory image, so that runs on one bench do not
// undo each other's changes: a program that writes the memory holds it
// alone, programs that only read it may hold it together. The lock sits on
// "<image>.lock" beside the image, a file that is never replaced or removed
// (the image itself is replaced by every save, so a lock on it would be lost
// with the old file). It is an fcntl record lock: the kind that the kernel
// can name the holder of, and safe here because nothing else in the process
// opens the lock file (closing any descriptor of a file drops such a lock).
// It ends with the process, also when the process is killed. The lock file
// lets in no more users than the image does (it takes the image's mode),
// and one that belongs to a third user is refused.
#pragma once

#include <filesystem>
#include <string>

namespace sim {

// What a program does with the cards' memories.
enum class ImageUse {
  kRead,   // never changes them: shares the lock
  kWrite,  // changes them: holds the lock alone and saves every change
};

class ImageLock {
 public:
  ImageLock() = default;
  ~ImageLock();
  ImageLock(ImageLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  ImageLock& operator=(ImageLock&& other) noexcept;
  ImageLock(const ImageLock&) = delete;
  ImageLock& operator=(const ImageLock&) = delete;

  // Takes the lock of image for use without waiting. On failure a phrase
  // that follows the image's name: "is in use by process 4242 (aiosetup-sim)"
  // or "cannot be locked: Permission denied" or "cannot be locked:
  // card.bin.lock belongs to nobody (uid 65534), neither this user nor the
  // image's owner".
  bool Take(const std::filesystem::path& image, ImageUse use, std::string* failure);
  bool held() const { return fd_ >= 0; }

  static std::filesystem::path LockPath(const std::filesystem::path& image);

 private:
  int fd_ = -1;
};

#ifdef VELTRIX_TEST_HOOKS
// In the test build only: where a test holds a run up, in ImageLock::Take
// with the lock file open and the lock not taken yet, the last moment at
// which another run can still change the image unseen. Whatever the run
// looks at before this is not under its lock.
namespace test_hooks {
extern void (*before_image_lock)(const std::filesystem::path& image);
}  // namespace test_hooks
#endif

}  // namespace sim
