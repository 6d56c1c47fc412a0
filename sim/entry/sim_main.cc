#include "sim/entry/sim_main.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/exit_status.h"
#include "platform/message.h"
#include "platform/ports.h"
#include "sim/bench_file/bench_file.h"
#include "sim/model/bench.h"
#include "sim/recording/port_log.h"
#include "sim/recording/vcd_trace.h"
#include "terminal/terminal_console.h"
#include "terminal/terminal_signals.h"

namespace sim {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// One setting of the bench: the option when it was given, else its variable.
struct Setting {
  Setting(const std::optional<std::string>& option, const char* option_name, const char* variable)
      : value(option ? *option : Variable(variable)), source(option ? option_name : variable) {}
  std::string value;
  const char* source;  // named in a message about it
};

// One line on stderr for a log that cannot be written or was cut at its
// limit; false then.
template <typename Log>
bool Whole(const Setting& setting, const Log& log, uint64_t limit) {
  if (!log.ok()) {
    platform::WriteMessage(std::string(setting.source) + ": " + platform::ShownName(setting.value) +
                           " cannot be written: " + log.error());
    return false;
  }
  if (log.cut()) {
    platform::WriteMessage(std::string(setting.source) + ": " + platform::ShownName(setting.value) +
                           " was cut at its limit of " + std::to_string(limit) +
                           " bytes ([logs] limit_bytes)");
    return false;
  }
  return true;
}

// The bench of one run with its files. The terminal ends the program on a
// signal by unwinding to RunOnTerminal, so the logs are flushed as the run
// returns (or as the session goes, should anything else unwind past it).
class Session {
 public:
  explicit Session(const SimOptions& options)
      : bench_setting_(options.bench, "--bench", "VELTRIX_SIM_BENCH"),
        port_log_setting_(options.port_log, "--port-log", "VELTRIX_SIM_PORTLOG"),
        vcd_setting_(options.vcd, "--vcd", "VELTRIX_SIM_VCD") {}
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
  // Lets the terminal's emergency exit write out the logs, or no more.
  void KeepForEmergency(bool keep);

  Setting bench_setting_;
  Setting port_log_setting_;
  Setting vcd_setting_;
  std::string bench_name_;
  BenchFile file_;
  std::unique_ptr<Bench> bench_;
  std::unique_ptr<PortLog> port_log_;
  std::unique_ptr<VcdTrace> trace_;
  std::string save_failure_;
  bool flushed_ = false;
};

// "-" stands for standard output in the report options; a log never goes
// there (the terminal programs' standard output is the screen, aiocheck's
// the report), nor to a file of that name.
bool RefusedAsStandardOutput(const Setting& setting) {
  if (setting.value != "-") return false;
  platform::WriteMessage(std::string(setting.source) +
                         ": - is no file: standard output is the program's own (name a file for "
                         "the log)");
  return true;
}

bool Session::OpenLogs() {
  if (RefusedAsStandardOutput(port_log_setting_) || RefusedAsStandardOutput(vcd_setting_)) {
    return false;
  }
  if (!port_log_setting_.value.empty()) {
    port_log_ = std::make_unique<PortLog>(port_log_setting_.value);
    port_log_->Limit(file_.log_limit_bytes);
    if (!Whole(port_log_setting_, *port_log_, file_.log_limit_bytes)) return false;
    bench_->bus().AddObserver(*port_log_);
  }
  if (!vcd_setting_.value.empty()) {
    trace_ = std::make_unique<VcdTrace>(vcd_setting_.value, *bench_, file_.trace_signals,
                                        file_.log_limit_bytes);
    // A trace cut inside its header is reported after the run, with the cut.
    if (!trace_->ok() && !Whole(vcd_setting_, *trace_, file_.log_limit_bytes)) return false;
    bench_->bus().AddObserver(*trace_);
  }
  return true;
}

bool Session::Open(ImageUse images) {
  bench_name_ = bench_setting_.value;
  if (bench_name_.empty()) {
    file_.setup = BenchSetup::Default();
  } else {
    try {
      file_ = LoadBenchFile(bench_name_, images);
    } catch (const BenchFileError& error) {
      platform::WriteMessage(error.what());
      return false;
    }
  }
  bench_ = std::make_unique<Bench>(file_.setup);
  SaveImagesOnChange(*bench_, file_, &save_failure_);
  if (OpenLogs()) {
    KeepForEmergency(true);
    return true;
  }
  flushed_ = true;  // reported; the run does not start
  return false;
}

bool Session::Flush() {
  if (flushed_ || !bench_) return true;
  flushed_ = true;
  KeepForEmergency(false);
  bool ok = save_failure_.empty();
  if (!ok) platform::WriteMessage(platform::ShownName(bench_name_) + ": " + save_failure_);
  if (port_log_) {
    bench_->bus().RemoveObserver(*port_log_);
    port_log_->Flush();
    ok = Whole(port_log_setting_, *port_log_, file_.log_limit_bytes) && ok;
  }
  if (trace_) {
    bench_->bus().RemoveObserver(*trace_);
    trace_->Close(bench_->bus().AccessNs());
    ok = Whole(vcd_setting_, *trace_, file_.log_limit_bytes) && ok;
  }
  return ok;
}

// The logs of the running session, for the terminal's emergency exit (a
// second signal while the first waits, a crash): their buffers are written
// out with fcntl() and write() alone, whatever the program was doing, and
// without waiting on a log's reader (that may be what the program waits on).
PortLog* volatile emergency_port_log = nullptr;
VcdTrace* volatile emergency_trace = nullptr;

void FlushLogsNow() {
  if (PortLog* log = emergency_port_log) log->FlushWithoutWaiting();
  if (VcdTrace* trace = emergency_trace) trace->FlushWithoutWaiting();
}

void Session::KeepForEmergency(bool keep) {
  emergency_port_log = keep ? port_log_.get() : nullptr;
  emergency_trace = keep ? trace_.get() : nullptr;
  terminal::signals::SetEmergencyFlush(keep ? FlushLogsNow : nullptr);
}

int Session::Finish(int status) {
  return Flush() ? status : platform::exit_status::terminal_program::kFailed;
}

}  // namespace

int RunSimulated(int argc, char* const argv[], const platform::ProgramId& id, ImageUse images,
                 int (*program)()) {
  SimOptions options;
  const auto table = BenchOptionRows(options);
  const std::string summary = std::string(id.summary) + ", on a simulated bench";
  const platform::ProgramId sim_id{id.name, summary, id.program_version};
  if (const auto status = platform::ParseCommandLine(argc, argv, sim_id, table)) return *status;
  return RunSimulated(program, images, options);
}

int RunSimulated(int (*program)(), ImageUse images, const SimOptions& options) {
  Session session(options);
  if (!session.Open(images)) return platform::exit_status::terminal_program::kFailed;
  platform::InstallPorts(&session.bench().ports());
  const int run_status = terminal::RunOnTerminal(program);
  platform::InstallPorts(nullptr);  // the bench goes with this frame
  // The signal handlers stay until the logs are out: a signal while they
  // are written (to a slow reader) is noted and ends the run with its
  // status, never by its default action with the logs' tails lost.
  int status = session.Finish(run_status);
  const int signo = terminal::signals::Termination();
  if (signo != 0 && status == run_status) status = platform::exit_status::SignalStatus(signo);
  terminal::signals::Uninstall();
  return status;
}

int RunSimulatedWithoutTerminal(int (*program)(), const SimOptions& options, int error_status) {
  Session session(options);
  if (!session.Open(ImageUse::kRead)) return error_status;
  platform::InstallPorts(&session.bench().ports());
  const int status = program();
  platform::InstallPorts(nullptr);
  return session.Flush() ? status : error_status;
}

}  // namespace sim
