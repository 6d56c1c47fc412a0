// A logic-analyser trace of the cards' configuration lines as a Value Change
// Dump: per card four one-bit wires, card<N>_cs, card<N>_sk, card<N>_di and
// card<N>_do (N is the card's place in the bench, from 1), in one top module,
// at a timescale of 1 us on the bus's simulated clock. The levels are the
// card's own (VeltrixCard::config_lines), sampled after every bus access; the
// rise of DO at the end of a self-timed write cycle shows at the moment it
// happens. Where several
// changes fall into one microsecond (a bus without cycle time), each still
// gets a time step of its own, so every edge stays visible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/bench.h"
#include "sim/isa_bus.h"
#include "sim/log_file.h"

namespace sim {

class VcdTrace : public BusObserver {
 public:
  // Writes the header and the lines' start values. The bench must outlive
  // the trace.
  VcdTrace(const std::string& path, Bench& bench);

  bool ok() const { return file_.ok(); }
  std::string error() const { return file_.error(); }
  // The trace stops at bytes with a last line "$comment cut: ... $end",
  // which keeps it a valid dump (see LogFile).
  void Limit(uint64_t bytes);
  bool cut() const { return file_.cut(); }

  void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) override;
  // Ends the trace at now_ns (so a viewer shows the last levels up to the
  // end of the run) and flushes; later accesses are not traced.
  void Close(uint64_t now_ns);
  // Hands the buffered lines to the kernel with write() alone, for an
  // emergency exit; the trace stays open.
  void Flush() { file_.Flush(); }

  // The wire names in declaration order.
  static std::vector<std::string> WireNames(size_t card_count);

 private:
  struct Lines {
    card::ConfigLines levels;
    uint64_t rises_ns;  // when a low DO goes high by itself
  };
  Lines Sample(size_t card, uint64_t now_ns) const;
  void PutRises(uint64_t now_ns);
  void PutChange(size_t wire, bool level);
  void PutTime(uint64_t us);

  Bench& bench_;
  LogFile file_;
  std::vector<Lines> lines_;
  uint64_t last_us_ = 0;
  bool closed_ = false;
};

}  // namespace sim
