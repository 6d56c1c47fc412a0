// Preloaded in place of glibc's ioperm so the port access probe can be taken
// through a grant, or a refusal with a chosen errno, on any machine. It grants
// nothing: the probe never touches a port either way.
#include <sys/io.h>

#include <cerrno>
#include <cstdlib>

extern "C" int ioperm(unsigned long, unsigned long, int) noexcept {
  const char* chosen = std::getenv("FAKE_IOPERM_ERRNO");
  const int error = chosen == nullptr ? 0 : std::atoi(chosen);
  if (error == 0) return 0;
  errno = error;
  return -1;
}
