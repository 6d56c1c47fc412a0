// A logic-analyser trace of the cards as a Value Change Dump, in one top
// module, at a timescale of 1 us on the bus's simulated clock, sampled after
// every bus access. Two groups of variables, each chosen by TraceSignals;
// N is the card's place in the bench, from 1:
//
// - memory: per card four one-bit wires, cardN_cs, cardN_sk, cardN_di and
//   cardN_do, the configuration lines (VeltrixCard::config_lines); the rise
//   of DO at the end of a self-timed write cycle shows at the moment it
//   happens.
// - registers: per card, as the card's lines carry them (faults included):
//   cardN_dac_code and cardN_dac_volts (the D/A output), cardN_trial_code
//   (the comparison D/A), cardN_mux_channel (0..15), all `real` variables;
//   one-bit wires cardN_comparator, cardN_out0..7 and cardN_in0..7.
//
// Codes are reals and bits single wires because sigrok's VCD reader skips
// reals but stops at the first change of a wider vector: the memory wires of
// a trace with both groups still decode. Where several changes fall into one
// microsecond (a bus without cycle time), each still gets a time step of its
// own, so every edge stays visible.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/model/bench.h"
#include "sim/model/isa_bus.h"
#include "sim/recording/log_file.h"

namespace sim {

struct TraceSignals {
  bool memory = true;
  bool registers = false;
  bool operator==(const TraceSignals&) const = default;
};

class VcdTrace : public BusObserver {
 public:
  // Writes the header and the start values. The bench must outlive the
  // trace. The trace stops at limit_bytes with a last line
  // "$comment cut: ... $end", which keeps it a valid dump (see LogFile); a
  // limit too small for the whole header cuts the variables' declarations
  // instead, and the header still ends.
  VcdTrace(const std::string& path, Bench& bench, TraceSignals signals = {},
           uint64_t limit_bytes = LogFile::kDefaultLimit);

  bool ok() const { return file_.ok(); }
  std::string error() const { return file_.error(); }
  bool cut() const { return file_.cut(); }

  void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) override;
  // Ends the trace at now_ns (so a viewer shows the last levels up to the
  // end of the run) and flushes; later accesses are not traced.
  void Close(uint64_t now_ns);
  // Hands the buffered lines to the kernel without waiting, for an
  // emergency exit (LogFile::FlushWithoutWaiting).
  void FlushWithoutWaiting() { file_.FlushWithoutWaiting(); }

  // The variable names in declaration order.
  static std::vector<std::string> VariableNames(size_t card_count, TraceSignals signals);

 private:
  struct Lines {
    card::ConfigLines levels;
    uint64_t rises_ns;  // when a low DO goes high by itself
  };
  // A card's register-level signals as last written to the trace.
  struct Registers {
    uint16_t dac = 0;
    uint16_t trial = 0;
    uint8_t mux = 0;
    bool comparator = false;
    uint8_t outputs = 0;
    uint8_t inputs = 0;
  };
  Lines Sample(size_t card, uint64_t now_ns) const;
  Registers SampleRegisters(size_t card) const;
  void PutStart();
  void PutLineChanges(uint64_t now_ns);
  void PutRegisterChanges(uint64_t now_ns);
  void PutRegisters(size_t card, const Registers& was, const Registers& is, bool all);
  void PutRises(uint64_t now_ns);
  void PutTimeOnce(uint64_t now_ns);
  void PutChange(size_t variable, bool level);
  void PutReal(size_t variable, double value);
  void PutId(char*& out, size_t variable);
  void PutTime(uint64_t us);
  size_t RegisterVariable(size_t card, size_t index) const;

  Bench& bench_;
  const TraceSignals signals_;
  LogFile file_;
  std::vector<Lines> lines_;
  std::vector<Registers> registers_;
  uint64_t last_us_ = 0;
  bool timed_ = false;  // this access has its time step
  bool closed_ = false;
};

}  // namespace sim
