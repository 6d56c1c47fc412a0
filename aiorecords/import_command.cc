// aiorecords import FILE...: reports that aiocheck --json wrote while the
// store was out of reach (one report a file, or an export's array of
// them). A report the store already holds (same station, start and serial)
// is skipped; a file that is no such report is refused by name and the
// others are still imported.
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

namespace aiorecords {
namespace {

// A report file is small; an export of a whole store is not, but a file
// this size is neither.
constexpr off_t kLargestFile = off_t{1} << 32;

// The file's text, or the reason it cannot be read. A FIFO or device is
// refused without being opened for long.
std::string ReadFile(const std::string& path, std::string& text) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return "not a regular file";
  }
  if (st.st_size > kLargestFile) {
    close(fd);
    return "too large for a report";
  }
  text.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  close(fd);
  text.resize(done);
  return "";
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
  for (const std::string& file : files) {
    const std::string name = Shown(file);
    std::string text;
    if (const std::string reason = ReadFile(file, text); !reason.empty()) {
      platform::Message(err, context.program) << name << ": refused: " << reason;
      refused = true;
      continue;
    }
    // One report, or an array of them as export --json writes.
    const check_report::ReportsToImport in_file = check_report::ReportsInFile(text);
    const std::vector<std::string>& reports = in_file.reports;
    for (size_t i = 0; i < reports.size(); ++i) {
      const std::string where =
          in_file.from_array ? name + " [" + std::to_string(i + 1) + "]" : name;
      try {
        const records::CheckRecord record = records::RecordFromReport(reports[i]);
        if (const auto id =
                records::FindCheck(*store, record.station, record.started_us, record.serial)) {
          out << where << ": already in the store as check " << *id << ", skipped\n";
          continue;
        }
        out << where << ": imported as check " << records::WriteCheck(*store, record) << "\n";
      } catch (const records::NotAReport& error) {
        platform::Message(err, context.program)
            << where << ": refused: not an aiocheck report (" << error.what() << ")";
        refused = true;
      } catch (const records::StoreError& error) {
        platform::Message(err, context.program)
            << "the store " << store->target().shown << " " << error.what();
        return kExitStore;
      }
    }
  }
  return refused ? kExitNothing : kExitOk;
}

}  // namespace aiorecords
