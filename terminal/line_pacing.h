// The pace of the terminal's line: a frame goes out only once the bytes
// written before it have left, by the line's output speed and the driver's
// output queue, so a slow serial line always shows the latest screen
// instead of a backlog of old frames.
//
// A pseudo-terminal carries bytes as fast as its reader takes them and
// reports the kernel's default 38400 baud unless someone set another speed
// (stty), so only a speed set on it counts; its output queue always reads 0.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace terminal {

// The time one byte takes on a line of that output speed (ten bits: start,
// eight data, stop), or 0 where the line is not paced.
int64_t NsPerByte(speed_t speed, bool pseudo_terminal);

class LinePacing {
 public:
  // Takes the speed of the terminal on fd (not paced if it has none).
  void Open(int fd);
  // For a line of known pace: fd -1 has no output queue to ask.
  void Open(int fd, int64_t ns_per_byte) {
    fd_ = fd;
    ns_per_byte_ = ns_per_byte;
  }

  bool paced() const { return ns_per_byte_ > 0; }
  // The bytes written so far have left: the next frame may go.
  bool Ready(int64_t now_ns);
  // bytes were written at now_ns.
  void Sent(size_t bytes, int64_t now_ns);
  // How long until the bytes written so far have left by the line speed.
  int64_t WaitNs(int64_t now_ns) const;

 private:
  int fd_ = -1;
  int64_t ns_per_byte_ = 0;
  int64_t free_ns_ = 0;  // when the bytes written so far have left
};

}  // namespace terminal
