#include "terminal/line_pacing.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace terminal {
namespace {

struct Speed {
  speed_t code;
  int64_t baud;
};
constexpr Speed kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};
constexpr int64_t kBitsPerByte = 10;

// Unix 98 pseudo-terminal slaves have these major device numbers.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned int m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

}  // namespace

int64_t NsPerByte(speed_t speed, bool pseudo_terminal) {
  if (pseudo_terminal && speed == B38400) return 0;
  for (const Speed& s : kSpeeds) {
    if (s.code == speed) return 1'000'000'000 * kBitsPerByte / s.baud;
  }
  return 0;  // B0 (hung up) or a speed without a number
}

void LinePacing::Open(int fd) {
  termios mode{};
  const bool tty = tcgetattr(fd, &mode) == 0;
  Open(fd, tty ? NsPerByte(cfgetospeed(&mode), IsPseudoTerminal(fd)) : 0);
}

bool LinePacing::Ready(int64_t now_ns) {
  if (!paced()) return true;
  if (now_ns < free_ns_) return false;
  int queued = 0;
  if (fd_ >= 0 && ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
    free_ns_ = now_ns + queued * ns_per_byte_;
    return false;
  }
  return true;
}

void LinePacing::Sent(size_t bytes, int64_t now_ns) {
  if (!paced()) return;
  free_ns_ = std::max(free_ns_, now_ns) + static_cast<int64_t>(bytes) * ns_per_byte_;
}

int64_t LinePacing::WaitNs(int64_t now_ns) const {
  return std::max<int64_t>(free_ns_ - now_ns, 0);
}

}  // namespace terminal
