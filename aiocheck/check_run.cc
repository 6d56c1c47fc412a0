#include "aiocheck/check_run.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "aiocheck/check_signals.h"
#include "aiocheck/json_report.h"
#include "aiocheck/judging.h"
#include "aiocheck/measuring.h"
#include "aiocheck/plot_report.h"
#include "aiocheck/text_report.h"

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

bool WriteFile(const std::string& path, const std::string& text, const char* program) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (file) return true;
  std::cerr << program << ": " << path << ": cannot be written\n";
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
  // Big: the sweep and its histogram.
  auto m = std::make_unique<Measurements>();
  try {
    MeasureCard(options, expect.conversions_per_code, *m,
                isatty(STDERR_FILENO) ? ShowProgress : nullptr);
  } catch (const Stopped& stopped) {
    if (release_ports) release_ports();
    return 128 + stopped.signal;
  }
  if (release_ports) release_ports();
  if (StopSignal() != 0) return 128 + StopSignal();

  const auto results = std::make_unique<CheckResults>(JudgeCard(options, expect, *m));
  WriteReport(std::cout, *results);
  std::cout.flush();
  // SIGPIPE is ignored: a reader that quit shows here, as a failed write.
  bool written = static_cast<bool>(std::cout);
  if (!written) std::cerr << program << ": the report cannot be written to standard output\n";
  if (!options.json_path.empty()) {
    written = WriteFile(options.json_path, ReportJson(*results, program), program) && written;
  }
  if (!options.plot_path.empty()) {
    std::string error;
    if (!DrawTransferPlot(options.plot_path, *results, error)) {
      std::cerr << program << ": " << options.plot_path << ": cannot be written: " << error << "\n";
      written = false;
    }
  }
  if (!written) return kExitUsage;
  return results->passed ? kExitPass : kExitFail;
}

}  // namespace aiocheck
