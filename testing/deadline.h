// Ends the test process by SIGALRM should the test still run after a number
// of seconds: for calls that must not block (a FIFO opened without a peer),
// so that one that does fails at once instead of hanging the suite.
#pragma once

#include <unistd.h>

namespace test_support {

class Deadline {
 public:
  explicit Deadline(unsigned seconds) { ::alarm(seconds); }
  ~Deadline() { ::alarm(0); }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
};

}  // namespace test_support
