#include "sim/sim_main.h"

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

// Both the port log and the trace see every access.
class BothObservers : public BusObserver {
 public:
  BothObservers(BusObserver& first, BusObserver& second) : first_(first), second_(second) {}
  void OnAccess(bool is_write, uint16_t port, uint8_t value, uint64_t now_ns) override {
    first_.OnAccess(is_write, port, value, now_ns);
    second_.OnAccess(is_write, port, value, now_ns);
  }

 private:
  BusObserver& first_;
  BusObserver& second_;
};

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The bench of one run with its files. The logs are flushed when the run
// returns, and also when the process ends through exit() from inside it
// (the terminal's end on a signal), so they are complete either way.
class Session {
 public:
  // False after one line on stderr.
  bool Open();
  // The run's status, or 1 when an image or a log could not be written.
  int Finish(int status);
  ~Session() { Flush(); }

  Bench& bench() { return *bench_; }
  // Flushes the logs and reports what could not be written; once.
  bool Flush();

 private:
  template <typename Log>
  bool OpenLog(const char* variable, std::unique_ptr<Log>& log);

  std::string bench_name_;
  BenchFile file_;
  std::unique_ptr<Bench> bench_;
  std::unique_ptr<PortLog> port_log_;
  std::unique_ptr<VcdTrace> trace_;
  std::unique_ptr<BothObservers> both_;
  std::string save_failure_;
  bool flushed_ = false;
};

Session* active_session = nullptr;

void FlushActiveSession() {
  if (active_session) active_session->Flush();
}

template <typename Log>
bool Session::OpenLog(const char* variable, std::unique_ptr<Log>& log) {
  const std::string path = Variable(variable);
  if (path.empty()) return true;
  if constexpr (std::is_same_v<Log, VcdTrace>) {
    log = std::make_unique<Log>(path, *bench_);
  } else {
    log = std::make_unique<Log>(path);
  }
  if (log->ok()) return true;
  std::cerr << variable << ": " << path << " cannot be written: " << log->error() << "\n";
  log.reset();  // reported
  return false;
}

bool Session::Open() {
  bench_name_ = Variable("VELTRIX_SIM_BENCH");
  if (bench_name_.empty()) {
    file_.setup = BenchSetup::Default();
  } else {
    try {
      file_ = LoadBenchFile(bench_name_);
    } catch (const BenchFileError& error) {
      std::cerr << error.what() << "\n";
      return false;
    }
  }
  bench_ = std::make_unique<Bench>(file_.setup);
  SaveImagesOnChange(*bench_, file_, &save_failure_);
  if (!OpenLog("VELTRIX_SIM_PORTLOG", port_log_) || !OpenLog("VELTRIX_SIM_VCD", trace_)) {
    return false;
  }
  if (port_log_ && trace_) {
    both_ = std::make_unique<BothObservers>(*port_log_, *trace_);
    bench_->bus().set_observer(both_.get());
  } else if (port_log_ || trace_) {
    bench_->bus().set_observer(port_log_ ? static_cast<BusObserver*>(port_log_.get())
                                         : static_cast<BusObserver*>(trace_.get()));
  }
  static const bool registered = std::atexit(FlushActiveSession) == 0;
  (void)registered;
  active_session = this;
  return true;
}

bool Session::Flush() {
  if (flushed_ || !bench_) return true;
  flushed_ = true;
  if (active_session == this) active_session = nullptr;
  bench_->bus().set_observer(nullptr);
  bool ok = save_failure_.empty();
  if (!ok) std::cerr << bench_name_ << ": " << save_failure_ << "\n";
  if (port_log_) port_log_->Flush();
  if (trace_) trace_->Close(bench_->bus().AccessNs());
  const auto check = [&ok](const char* variable, const auto& log) {
    if (!log || log->ok()) return;
    std::cerr << variable << ": " << Variable(variable) << " cannot be written: " << log->error()
              << "\n";
    ok = false;
  };
  check("VELTRIX_SIM_PORTLOG", port_log_);
  check("VELTRIX_SIM_VCD", trace_);
  return ok;
}

int Session::Finish(int status) {
  return Flush() ? status : 1;
}

}  // namespace

int RunSimulated(int (*program)()) {
  Session session;
  if (!session.Open()) return 1;
  platform::InstallPorts(&session.bench().ports());
  const int status = platform::RunOnTerminal(program);
  platform::InstallPorts(nullptr);  // the bench goes with this frame
  return session.Finish(status);
}

}  // namespace sim
