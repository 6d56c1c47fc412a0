// A stretch of port accesses and pauses that must run to its end once begun:
// a memory write or erase, which a cut would leave half-programmed or still
// write-enabled. While one is open a termination signal does not end the
// program; it ends at the first port access, pause or key wait after the
// outermost one closes. Everywhere else a signal ends the program within one
// port access or pause.
#pragma once

namespace platform {

namespace detail {
extern int end_deferral_depth;  // the open EndDeferral scopes
}  // namespace detail

class EndDeferral {
 public:
  EndDeferral() { ++detail::end_deferral_depth; }
  ~EndDeferral() { --detail::end_deferral_depth; }
  EndDeferral(const EndDeferral&) = delete;
  EndDeferral& operator=(const EndDeferral&) = delete;

  static bool Active() { return detail::end_deferral_depth > 0; }
};

}  // namespace platform
