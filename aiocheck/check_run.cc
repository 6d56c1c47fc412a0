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
#include "aiocheck/recording.h"
#include "aiocheck/text_report.h"
#include "aiocheck/workshop_file.h"
#include "check_report/report_json.h"
#include "output_file/output_file.h"
#include "output_file/output_target.h"
#include "platform/command_line.h"
#include "platform/exit_status.h"
#include "platform/message.h"
#include "platform/utc_time.h"
#include "records/check_identity.h"
#include "records/store.h"
#include "report_page/check_page.h"
#include "report_records/page_records.h"
#include "svg_chart/svg_chart.h"
#include "transfer_plot/transfer_plot.h"

namespace aiocheck {
namespace {

using platform::exit_status::card_check::kError;
using platform::exit_status::card_check::kFail;
using platform::exit_status::card_check::kNotRecorded;
using platform::exit_status::card_check::kPass;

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
  platform::WriteMessage(std::cerr, program,
                         platform::ShownName(path) + ": cannot be written: " + error);
  return false;
}

// The card's earlier checks for the page, from the store the check was
// recorded in; none available where it was not recorded (--no-record,
// aiocheck-sim without a target, a store out of reach).
report_page::CardRecords EarlierChecks(const CheckOptions& options,
                                       const check_report::Report& report,
                                       std::optional<int64_t> record_id) {
  if (!options.store || !record_id) return {};
  try {
    auto store = records::Store::Open(*options.store, records::Access::kRead);
    std::string error;
    return report_records::EarlierChecks(*store, report, record_id, error);
  } catch (const records::StoreError&) {
    return {};
  }
}

// What became of the checks spooled for the store, on standard error.
void ReportSpooled(const RecordOutcome& outcome, const std::string& store, const char* program) {
  if (outcome.sent > 0) {
    platform::WriteMessage(std::cerr, program,
                           "sent " + std::to_string(outcome.sent) + " spooled check" +
                               (outcome.sent == 1 ? "" : "s") + " to " + store);
  }
  for (const std::string& line : outcome.refused) {
    platform::WriteMessage(std::cerr, program, "a spooled check was refused for good: " + line);
  }
  if (!outcome.unsent.empty()) {
    platform::WriteMessage(
        std::cerr, program,
        "spooled checks were left unsent: the store " + store + " " + outcome.unsent);
  }
}

}  // namespace

std::optional<int> LoadExpectations(CheckOptions& options, const char* program,
                                    Expectations& expect) {
  try {
    options.workshop = StationWorkshop();
  } catch (const WorkshopFileError& error) {
    platform::WriteMessage(std::cerr, program, error.what());
    return kError;
  }
  if (options.expect_path.empty()) return std::nullopt;
  try {
    expect = LoadExpectFile(options.expect_path);
  } catch (const ExpectFileError& error) {
    platform::WriteMessage(std::cerr, program, error.what());
    return kError;
  }
  return std::nullopt;
}

int RunCheck(const CheckOptions& options, const Expectations& expect, const char* program,
             void (*release_ports)(), TimingClock clock) {
  InstallStopSignals();
  const std::initializer_list<output_file::NamedOutput> outputs = {
      {"--json", options.json_path}, {"--plot", options.plot_path}, {"--html", options.html_path}};
  // Looked at here, after any privilege is given up, and before the card is
  // measured for a file that could not take the result.
  if (const std::string refusal = output_file::RefusalOfOutputs(outputs); !refusal.empty()) {
    if (release_ports) release_ports();
    platform::WriteMessage(std::cerr, program, refusal);
    return kError;
  }
  // Standard output holds a report file alone when one is "-".
  const bool stdout_taken = output_file::AnyToStandardOutput(outputs);
  RunFacts facts;
  // Who and where, taken before the card is touched: a name no store would
  // take stops the run here rather than leave a check that cannot be kept.
  facts.station = StationName();
  facts.operator_name = OperatorName();
  facts.operator_full_name = OperatorFullName();
  if (const std::string refusal = NamesRefusal(facts.station, facts.operator_name);
      !refusal.empty()) {
    if (release_ports) release_ports();
    platform::WriteMessage(std::cerr, program, refusal);
    return platform::exit_status::kUsage;
  }
  facts.check_id = records::NewCheckId();
  facts.started = platform::FormatUtc(platform::NowMicroseconds());
  // Big: the sweep and its histogram.
  auto m = std::make_unique<Measurements>();
  try {
    MeasureCard(options, expect, *m,
                isatty(STDERR_FILENO) && !stdout_taken ? ShowProgress : nullptr, clock);
  } catch (const Stopped& stopped) {
    if (release_ports) release_ports();
    return platform::exit_status::SignalStatus(stopped.signal);
  }
  if (release_ports) release_ports();
  if (StopSignal() != 0) return platform::exit_status::SignalStatus(StopSignal());

  facts.ended = platform::FormatUtc(platform::NowMicroseconds());
  facts.version = std::string(platform::PackageVersion());

  const auto results = std::make_unique<CheckResults>(JudgeCard(options, expect, *m));
  std::ostringstream report;
  WriteReport(report, *results);
  facts.text_report = report.str();
  const int report_fd = stdout_taken ? STDERR_FILENO : STDOUT_FILENO;
  std::string error;
  // SIGPIPE is ignored: a reader that quit shows here, as a failed write.
  bool written = output_file::WriteToDescriptor(report_fd, facts.text_report, error, Stopping);
  if (!written && !Stopping()) {
    platform::WriteMessage(std::cerr, program,
                           std::string("the report cannot be written to standard ") +
                               (stdout_taken ? "error" : "output") + ": " + error);
  }
  // Recorded before the JSON is written, so the JSON names its record; a
  // store out of reach leaves the JSON to be imported later.
  bool recorded = true;
  if (options.store && !Stopping()) {
    const RecordOutcome outcome =
        RecordCheck(*options.store, ReportJson(*results, program, facts), facts.text_report,
                    records::ChooseSpool(options.simulated));
    ReportSpooled(outcome, options.store->shown, program);
    recorded = outcome.id.has_value();
    if (recorded) {
      facts.record_id = outcome.id;
      // The report's last line names the record.
      const std::string line =
          "recorded as check " + std::to_string(*outcome.id) + " in " + options.store->shown + "\n";
      if (!output_file::WriteToDescriptor(report_fd, line, error, Stopping) && written &&
          !Stopping()) {
        platform::WriteMessage(std::cerr, program,
                               std::string("the report cannot be written to standard ") +
                                   (stdout_taken ? "error" : "output") + ": " + error);
        written = false;
      }
    } else {
      platform::WriteMessage(std::cerr, program, "the check was not recorded: " + outcome.reason);
    }
  }
  // The plot and the page are drawn from the JSON report, as they are for
  // a stored check, so both show what the report holds.
  const std::string json_text = ReportJson(*results, program, facts);
  if (!options.json_path.empty() && !Stopping()) {
    written = WriteFile(options.json_path, json_text, program) && written;
  }
  const bool drawn = !options.plot_path.empty() || !options.html_path.empty();
  const check_report::Report document =
      drawn ? check_report::ReadReport(json_text) : check_report::Report();
  if (!options.plot_path.empty() && !Stopping()) {
    const std::string svg = svg_chart::Standalone(
        transfer_plot::TransferPlotSvg(transfer_plot::PlotDataFromReport(document)));
    written = WriteFile(options.plot_path, svg, program) && written;
  }
  if (!options.html_path.empty() && !Stopping()) {
    const std::string page =
        report_page::CheckPage(document, EarlierChecks(options, document, facts.record_id));
    written = WriteFile(options.html_path, page, program) && written;
  }
  if (Stopping()) return platform::exit_status::SignalStatus(StopSignal());
  // A failed card is what matters most, then a file not written, then a
  // check not recorded.
  if (!results->passed) return kFail;
  if (options.require_complete && !results->Complete()) return kFail;
  if (!written) return kError;
  if (!recorded) return kNotRecorded;
  return kPass;
}

}  // namespace aiocheck
