// The file-system calls an image save makes, behind one interface so that a
// test can watch their order on the real files (or make one fail); a save
// uses the kernel's calls unless told otherwise.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>  // rename

namespace sim {

class SaveCalls {
 public:
  virtual ~SaveCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
  virtual ssize_t Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
  virtual int Fsync(int fd) { return ::fsync(fd); }
  virtual int Close(int fd) { return ::close(fd); }
  virtual int Rename(const char* from, const char* to) { return ::rename(from, to); }
  virtual int Unlink(const char* path) { return ::unlink(path); }

  // The kernel's calls, as above.
  static SaveCalls& Kernel() {
    static SaveCalls kernel;
    return kernel;
  }
};

}  // namespace sim
