#include "sim/sim_main.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/ports.h"
#include "platform/terminal_console.h"
#include "sim/bench.h"
#include "sim/bench_file.h"
#include "sim/port_log.h"
#include "sim/vcd_trace.h"

namespace sim {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

constexpr const char* kPortLogVariable = "VELTRIX_SIM_PORTLOG";
constexpr const char* kTraceVariable = "VELTRIX_SIM_VCD";

// One line on stderr for a log that cannot be written or was cut at its
// limit; false then.
template <typename Log>
bool Whole(const char* variable, const Log& log, uint64_t limit) {
  if (!log.ok()) {
    std::cerr << variable << ": " << Variable(variable) << " cannot be written: " << log.error()
              << "\n";
    return false;
  }
  if (log.cut()) {
    std::cerr << variable << ": " << Variable(variable) << " was cut at its limit of " << limit
              << " bytes ([logs] limit_bytes)\n";
    return false;
  }
  return true;
}

// The bench of one run with its files. The terminal ends the program on a
// signal by unwinding to RunOnTerminal, so the logs are flushed as the run
// returns (or as the session goes, should anything else unwind past it).
class Session {
 public:
  // False after one line on stderr.
  bool Open(ImageUse images);
  // The run's status, or 1 when an image or a log could not be written.
  int Finish(int status);
  ~Session() { Flush(); }

  Bench& bench() { return *bench_; }
  // Flushes the logs and reports what could not be written; once.
  bool Flush();

 private:
  bool OpenLogs();

  std::string bench_name_;
  BenchFile file_;
  std::unique_ptr<Bench> bench_;
  std::unique_ptr<PortLog> port_log_;
  std::unique_ptr<VcdTrace> trace_;
  std::string save_failure_;
  bool flushed_ = false;
};

bool Session::OpenLogs() {
  const std::string port_log = Variable(kPortLogVariable);
  if (!port_log.empty()) {
    port_log_ = std::make_unique<PortLog>(port_log);
    port_log_->Limit(file_.log_limit_bytes);
    if (!Whole(kPortLogVariable, *port_log_, file_.log_limit_bytes)) return false;
    bench_->bus().AddObserver(*port_log_);
  }
  const std::string trace = Variable(kTraceVariable);
  if (!trace.empty()) {
    trace_ = std::make_unique<VcdTrace>(trace, *bench_);
    trace_->Limit(file_.log_limit_bytes);
    if (!Whole(kTraceVariable, *trace_, file_.log_limit_bytes)) return false;
    bench_->bus().AddObserver(*trace_);
  }
  return true;
}

bool Session::Open(ImageUse images) {
  bench_name_ = Variable("VELTRIX_SIM_BENCH");
  if (bench_name_.empty()) {
    file_.setup = BenchSetup::Default();
  } else {
    try {
      file_ = LoadBenchFile(bench_name_, images);
    } catch (const BenchFileError& error) {
      std::cerr << error.what() << "\n";
      return false;
    }
  }
  bench_ = std::make_unique<Bench>(file_.setup);
  SaveImagesOnChange(*bench_, file_, &save_failure_);
  if (OpenLogs()) return true;
  flushed_ = true;  // reported; the run does not start
  return false;
}

bool Session::Flush() {
  if (flushed_ || !bench_) return true;
  flushed_ = true;
  bool ok = save_failure_.empty();
  if (!ok) std::cerr << bench_name_ << ": " << save_failure_ << "\n";
  if (port_log_) {
    bench_->bus().RemoveObserver(*port_log_);
    port_log_->Flush();
    ok = Whole(kPortLogVariable, *port_log_, file_.log_limit_bytes) && ok;
  }
  if (trace_) {
    bench_->bus().RemoveObserver(*trace_);
    trace_->Close(bench_->bus().AccessNs());
    ok = Whole(kTraceVariable, *trace_, file_.log_limit_bytes) && ok;
  }
  return ok;
}

int Session::Finish(int status) {
  return Flush() ? status : 1;
}

}  // namespace

int RunSimulated(int (*program)(), ImageUse images) {
  Session session;
  if (!session.Open(images)) return 1;
  platform::InstallPorts(&session.bench().ports());
  const int status = platform::RunOnTerminal(program);
  platform::InstallPorts(nullptr);  // the bench goes with this frame
  return session.Finish(status);
}

}  // namespace sim
