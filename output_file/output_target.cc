#include "output_file/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "output_file/output_folder.h"
#include "platform/message.h"

namespace output_file {

std::string RefusalOfEntry(const struct stat& entry) {
  if (S_ISREG(entry.st_mode)) return "";
  if (S_ISLNK(entry.st_mode)) return "is a symbolic link; an output is never written through one";
  if (S_ISDIR(entry.st_mode)) return "is a folder";
  if (S_ISFIFO(entry.st_mode)) return "is a FIFO, not a file (\"-\" writes to standard output)";
  if (S_ISSOCK(entry.st_mode)) return "is a socket, not a file";
  return "is a device, not a file (\"-\" writes to standard output)";
}

std::string RefusalAtStart(const std::string& path) {
  if (path == kStandardOutput || path == kDiscard) return "";
  if (path.empty()) return "an empty file name";
  const OutputFolder folder(path);
  if (!folder.refusal().empty()) return folder.refusal();
  // A missing folder is found out when the output is written, after the
  // work, as any other failed write.
  if (!folder.ok()) return folder.error() == ENOENT ? "" : std::strerror(folder.error());
  if (folder.name().empty()) return "is a folder";
  struct stat entry {};
  if (::fstatat(folder.fd(), folder.name().c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? "" : std::strerror(errno);
  }
  return RefusalOfEntry(entry);
}
std::string RefusalOfOutputs(std::initializer_list<NamedOutput> outputs) {
  std::string_view first_standard;
  for (const NamedOutput& output : outputs) {
    if (output.path.empty()) continue;
    const std::string refusal = RefusalAtStart(std::string(output.path));
    if (!refusal.empty()) {
      return std::string(output.option) + " " + platform::ShownName(output.path) + ": " + refusal;
    }
    if (output.path != kStandardOutput) continue;
    if (!first_standard.empty()) {
      return std::string(output.option) + " -: standard output already takes " +
             std::string(first_standard) + "; at most one output may be \"-\"";
    }
    first_standard = output.option;
  }
  return "";
}

bool AnyToStandardOutput(std::initializer_list<NamedOutput> outputs) {
  for (const NamedOutput& output : outputs) {
    if (output.path == kStandardOutput) return true;
  }
  return false;
}

}  // namespace output_file
