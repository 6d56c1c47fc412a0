// A stretch of port accesses and pauses that must run to its end once begun:
// a memory write or erase, which a cut would leave half-programmed or still
// write-enabled. While one is open a termination signal does not end the
// program; it ends at the first port access, pause or key wait after the
// outermost one closes. Everywhere else a signal ends the program within one
// port access or pause.
#pragma once

namespace platform {

class EndDeferral {
 public:
  EndDeferral() { ++depth_; }
  ~EndDeferral() { --depth_; }
  EndDeferral(const EndDeferral&) = delete;
  EndDeferral& operator=(const EndDeferral&) = delete;

  static bool Active() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

}  // namespace platform
