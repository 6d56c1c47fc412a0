// The port log: one line per port access, in program order, with the
// simulated time of the access's start in microseconds:
//   12.000 out 0x302 0x50
//   13.000 in 0x301 0xfe
// Ports are written as the program issued them (all 16 bits), values as two
// hex digits. Lines are buffered; the file is complete once Flush() ran.
#pragma once

#include <cstdint>
#include <string>

#include "sim/model/isa_bus.h"
#include "sim/recording/log_file.h"

namespace sim {

class PortLog : public BusObserver {
 public:
  explicit PortLog(const std::string& path) : file_(path) { Limit(LogFile::kDefaultLimit); }

  bool ok() const { return file_.ok(); }
  std::string error() const { return file_.error(); }
  // The log stops at bytes with a last line "cut: ..." (see LogFile).
  void Limit(uint64_t bytes);
  bool cut() const { return file_.cut(); }

  void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) override;
  void Flush() { file_.Flush(); }
  // For an emergency exit (LogFile::FlushWithoutWaiting).
  void FlushWithoutWaiting() { file_.FlushWithoutWaiting(); }

  // The line of one access, without its line end, for tests and tools.
  static std::string FormatLine(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns);

 private:
  LogFile file_;
};

}  // namespace sim
