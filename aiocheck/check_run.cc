#include "aiocheck/check_run.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "aiocheck/check_signals.h"
#include "aiocheck/json_report.h"
#include "aiocheck/judging.h"
#include "aiocheck/measuring.h"
#include "aiocheck/plot_report.h"
#include "aiocheck/text_report.h"
#include "output_file/output_file.h"
#include "output_file/output_target.h"

namespace aiocheck {
namespace {

constexpr int kBarWidth = 40;

// A bar on stderr, redrawn in place; only on a terminal.
void ShowProgress(int done, int total) {
  const int filled = done * kBarWidth / total;
  std::fprintf(stderr, "\rD/A sweep [%.*s%*s] %3d %%", filled,
               "########################################", kBarWidth - filled, "",
               done * 100 / total);
  if (done == total) std::fprintf(stderr, "\r%*s\r", kBarWidth + 20, "");
}

// A write blocked on a reader that does not read gives way to a signal.
bool Stopping() {
  return StopSignal() != 0;
}

// One report file written whole (output_file.h); false after a line on
// stderr.
bool WriteFile(const std::string& path, const std::string& text, const char* program) {
  std::string error;
  if (text.empty()) {
    error = "the drawing failed";
  } else if (output_file::WriteOutput(path, text, error, Stopping)) {
    return true;
  }
  std::cerr << program << ": " << path << ": cannot be written: " << error << "\n";
  return false;
}

}  // namespace

std::optional<int> PrepareRun(int argc, char** argv, bool simulated, CheckOptions& options,
                              Expectations& expect) {
  const char* program = simulated ? "aiocheck-sim" : "aiocheck";
  if (const auto status = ParseCommandLine(argc, argv, simulated, options, std::cout, std::cerr)) {
    return status;
  }
  if (!options.expect_path.empty()) {
    try {
      expect = LoadExpectFile(options.expect_path);
    } catch (const ExpectFileError& error) {
      std::cerr << program << ": " << error.what() << "\n";
      return kExitUsage;
    }
  }
  return std::nullopt;
}

int RunCheck(const CheckOptions& options, const Expectations& expect, const char* program,
             void (*release_ports)()) {
  InstallStopSignals();
  const std::initializer_list<output_file::NamedOutput> outputs = {{"--json", options.json_path},
                                                                   {"--plot", options.plot_path}};
  // Looked at here, after any privilege is given up, and before the card is
  // measured for a file that could not take the result.
  if (const std::string refusal = output_file::RefusalOfOutputs(outputs); !refusal.empty()) {
    if (release_ports) release_ports();
    std::cerr << program << ": " << refusal << "\n";
    return kExitUsage;
  }
  // Standard output holds a report file alone when one is "-".
  const bool stdout_taken = output_file::AnyToStandardOutput(outputs);
  // Big: the sweep and its histogram.
  auto m = std::make_unique<Measurements>();
  try {
    MeasureCard(options, expect.conversions_per_code, *m,
                isatty(STDERR_FILENO) && !stdout_taken ? ShowProgress : nullptr);
  } catch (const Stopped& stopped) {
    if (release_ports) release_ports();
    return 128 + stopped.signal;
  }
  if (release_ports) release_ports();
  if (StopSignal() != 0) return 128 + StopSignal();

  const auto results = std::make_unique<CheckResults>(JudgeCard(options, expect, *m));
  std::ostringstream report;
  WriteReport(report, *results);
  std::string error;
  // SIGPIPE is ignored: a reader that quit shows here, as a failed write.
  bool written = output_file::WriteToDescriptor(stdout_taken ? STDERR_FILENO : STDOUT_FILENO,
                                                report.str(), error, Stopping);
  if (!written && !Stopping()) {
    std::cerr << program << ": the report cannot be written to standard "
              << (stdout_taken ? "error" : "output") << ": " << error << "\n";
  }
  if (!options.json_path.empty() && !Stopping()) {
    written = WriteFile(options.json_path, ReportJson(*results, program), program) && written;
  }
  if (!options.plot_path.empty() && !Stopping()) {
    written = WriteFile(options.plot_path, TransferPlotSvg(*results), program) && written;
  }
  if (Stopping()) return 128 + StopSignal();
  if (!results->passed) return kExitFail;
  return written ? kExitPass : kExitUsage;
}

}  // namespace aiocheck
