// aiorecords import FILE...: reports that aiocheck --json wrote while the
// store was out of reach (one report a file, or an export's array of
// them), from files, pipes or standard input ("-"). A check is recognised
// by its id alone: the same id with the same report is skipped, with
// another report refused as a conflict; a report that is no such report,
// or breaks a limit (records/record_limits.h), is refused by file and
// position and the others are still imported, each in a transaction of its
// own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "aiorecords/commands.h"
#include "aiorecords/exit_status.h"
#include "aiorecords/subcommand_options.h"
#include "check_report/report_json.h"
#include "platform/message.h"
#include "records/check_record.h"
#include "records/check_writer.h"
#include "records/report_reader.h"

namespace aiorecords {
namespace {

constexpr std::string_view kStandardInput = "-";

// The file open for reading, or -1 with the reason: a regular file, a pipe
// or standard input; a device or folder is refused without being read.
int OpenReports(const std::string& path, std::string& reason) {
  if (path == kStandardInput) return STDIN_FILENO;
  // Not blocking while it is looked at: a FIFO without a writer would hold
  // the open.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    close(fd);
    reason = "not a regular file or a pipe";
    return -1;
  }
  // Blocking reads from here: a pipe waits for its writer's bytes.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int RunImport(CommandContext& context, int argc, char** argv) {
  std::vector<std::string> files;
  const std::string refusal = ParseSubcommand(context, argc, argv, {}, files);
  if (!refusal.empty()) return Refuse(context, refusal);
  if (files.empty()) return Refuse(context, "import needs at least one report file");
  bool usage = false;
  const auto store = OpenStore(context, records::Access::kWrite, &usage);
  if (!store) return usage ? kExitUsage : kExitStore;
  std::ostream& out = *context.out;
  std::ostream& err = *context.err;
  bool refused = false;
  const auto refuse = [&](const std::string& where, const std::string& why) {
    platform::Message(err, context.program) << where << ": refused: " << why;
    refused = true;
  };
  for (const std::string& file : files) {
    const std::string name = file == kStandardInput ? "standard input" : Shown(file);
    std::string reason;
    const int fd = OpenReports(file, reason);
    if (fd < 0) {
      refuse(name, reason);
      continue;
    }
    records::ReportReader reader(fd);
    records::ReadReport report;
    while (reader.Next(report)) {
      const std::string where =
          report.position > 0 ? name + " [" + std::to_string(report.position) + "]" : name;
      if (!report.refusal.empty()) {
        refuse(where, "not an aiocheck report (" + report.refusal + ")");
        continue;
      }
      try {
        // The report's own bytes, or without the record_id an export gave
        // it (a check of the store it came from, not of this one).
        const check_report::ReportsToImport kept = check_report::ReportsInFile(report.text);
        if (kept.from_array || kept.reports.size() != 1) {
          throw records::NotAReport("an array inside the array of reports");
        }
        records::CheckRecord record = records::RecordFromReport(kept.reports[0]);
        if (file != kStandardInput) record.imported_from = file;
        // A check is recognised by its id alone: the same id with another
        // report is a conflict, never skipped in silence.
        if (const auto found = records::FindCheck(*store, record)) {
          if (found->same_report) {
            out << where << ": already in the store as check " << found->id << ", skipped\n";
          } else {
            refuse(where, "check " + record.check_id + " is in the store as check " +
                              std::to_string(found->id) + " with another report");
          }
          continue;
        }
        const int64_t id = records::WriteCheck(*store, record);
        out << where << ": imported as check " << id << "\n";
      } catch (const records::CheckRefused& error) {
        refuse(where, error.what());
      } catch (const records::NotAReport& error) {
        refuse(where, std::string("not an aiocheck report (") + error.what() + ")");
      } catch (const records::StoreError& error) {
        if (fd != STDIN_FILENO) close(fd);
        platform::Message(err, context.program)
            << "the store " << store->target().shown << " " << error.what();
        return kExitStore;
      }
    }
    if (!reader.error().empty()) refuse(name, reader.error());
    if (fd != STDIN_FILENO) close(fd);
  }
  return refused ? kExitNothing : kExitOk;
}

}  // namespace aiorecords
