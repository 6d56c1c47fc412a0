#include "records/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/utc_time.h"
#include "records/check_record.h"
#include "records/check_writer.h"

namespace records {
namespace {

constexpr const char* kSuffix = ".check";

std::string Errno(int error) {
  return std::strerror(error);
}

// Makes the folder and any missing parent, each with that mode.
void MakeFolders(const std::string& path, mode_t mode) {
  for (size_t slash = 1; slash <= path.size(); ++slash) {
    if (slash != path.size() && path[slash] != '/') continue;
    const std::string part = path.substr(0, slash);
    // Its mode whatever the umask: the package's is the group's.
    if (mkdir(part.c_str(), mode) == 0) {
      if (chmod(part.c_str(), mode) != 0) {
        throw SpoolError(part + ": cannot be made: " + Errno(errno));
      }
    } else if (errno != EEXIST) {
      throw SpoolError(part + ": cannot be made: " + Errno(errno));
    }
  }
}

mode_t FolderMode(const SpoolFolder& folder) {
  return folder.shared ? 03770 : 0700;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

// The spool's files, oldest first (their names begin with the time).
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  // cppcheck-suppress readdirCalled ; each call reads its own folder stream
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name[0] == '.' || name.size() <= std::strlen(kSuffix)) continue;
    if (name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0) {
      continue;
    }
    names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A spooled check as its file holds it: a first line naming the format,
// then "key value" lines, and the two reports, each a line "key LENGTH"
// and that many bytes.
struct Entry {
  std::string target, spooled_by, report_json, report_text;
};

constexpr const char* kFormat = "veltrix spooled check 1";

std::string OneLineOf(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string Written(const Entry& entry, const std::string& spooled) {
  std::string text = std::string(kFormat) + "\n";
  text += "target " + OneLineOf(entry.target) + "\n";
  text += "spooled_by " + OneLineOf(entry.spooled_by) + "\n";
  text += "spooled " + spooled + "\n";
  text += "report_json " + std::to_string(entry.report_json.size()) + "\n" + entry.report_json;
  text += "\nreport_text " + std::to_string(entry.report_text.size()) + "\n" + entry.report_text;
  return text + "\n";
}

std::optional<Entry> ReadEntry(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string line;
  if (!std::getline(file, line) || line != kFormat) return std::nullopt;
  Entry entry;
  bool json = false;
  while (std::getline(file, line)) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
    if (key == "target") {
      entry.target = value;
    } else if (key == "spooled_by") {
      entry.spooled_by = value;
    } else if (key == "report_json" || key == "report_text") {
      const size_t length = std::strtoull(value.c_str(), nullptr, 10);
      if (length > (size_t{64} << 20)) return std::nullopt;
      std::string body(length, '\0');
      if (!file.read(body.data(), static_cast<std::streamsize>(length))) return std::nullopt;
      file.ignore(1);
      (key == "report_json" ? entry.report_json : entry.report_text) = std::move(body);
      json = json || key == "report_json";
    }
  }
  if (entry.target.empty() || !json) return std::nullopt;
  return entry;
}

// Moves a claimed file into refused/ and says where it is and why.
std::string Refuse(const SpoolFolder& folder, const std::string& claimed, const std::string& name,
                   const std::string& reason) {
  const std::string refused = folder.path + "/refused";
  MakeFolders(refused, FolderMode(folder));
  const std::string to = refused + "/" + name;
  if (rename(claimed.c_str(), to.c_str()) != 0) {
    return claimed + ": " + reason + " (cannot be moved to " + refused + ": " + Errno(errno) + ")";
  }
  return to + ": " + reason;
}

// Claims the file for this process: false where another run took it.
bool Claim(const SpoolFolder& folder, const std::string& name, std::string& claimed) {
  const std::string sending = folder.path + "/sending";
  MakeFolders(sending, FolderMode(folder));
  claimed = sending + "/" + name + "." + std::to_string(getpid());
  const std::string from = folder.path + "/" + name;
  return rename(from.c_str(), claimed.c_str()) == 0;
}

}  // namespace

std::string UserSpool() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/veltrix/spool";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return "";
  return std::string(home) + "/.local/state/veltrix/spool";
}

SpoolFolder ChooseSpool(bool simulated) {
  if (!simulated) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    struct stat shared {};
    if (length > 5 && std::string(path, 5) == "/usr/" && stat(kSharedSpool, &shared) == 0 &&
        S_ISDIR(shared.st_mode)) {
      return {kSharedSpool, true};
    }
  }
  return {UserSpool(), false};
}

std::string SpoolKey(const Target& target) {
  if (target.engine == Engine::kSqlite) return "sqlite:" + Absolute(target.location);
  return "postgresql:" + target.shown;
}

std::string SpoolCheck(const SpoolFolder& folder, const Target& target,
                       const std::string& report_json, const std::string& report_text,
                       const std::string& spooled_by, const std::string& refused) {
  if (folder.path.empty()) throw SpoolError("there is no spool folder (no home)");
  const std::string into = refused.empty() ? folder.path : folder.path + "/refused";
  MakeFolders(into, FolderMode(folder));
  const std::string text = Written({SpoolKey(target), spooled_by, report_json, report_text},
                                   platform::FormatUtc(platform::NowMicroseconds()));
  static std::atomic<int> count{0};
  char stem[96];
  std::snprintf(stem, sizeof stem, "%020lld-%d-%d",
                static_cast<long long>(platform::NowMicroseconds()), static_cast<int>(getpid()),
                count++);
  const std::string partial = into + "/." + stem;
  std::string path = into + "/" + stem + kSuffix;
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw SpoolError(into + ": cannot be written: " + Errno(errno));
  bool ok = fchmod(fd, folder.shared ? 0640 : 0600) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  const int error = errno;
  ok = ok && fsync(fd) == 0;
  close(fd);
  if (!ok || rename(partial.c_str(), path.c_str()) != 0) {
    const int why = ok ? errno : error;
    unlink(partial.c_str());
    throw SpoolError(into + ": cannot be written: " + Errno(why));
  }
  return path;
}

SpoolSent SendSpooled(const SpoolFolder& folder, Store& store) {
  SpoolSent result;
  if (folder.path.empty()) return result;
  const std::string key = SpoolKey(store.target());
  for (const std::string& name : Files(folder.path)) {
    const auto peek = ReadEntry(folder.path + "/" + name);
    if (peek && peek->target != key) continue;
    std::string claimed;
    try {
      if (!Claim(folder, name, claimed)) continue;
    } catch (const SpoolError& error) {
      result.stopped = error.what();
      break;
    }
    const auto entry = ReadEntry(claimed);
    if (!entry) {
      result.refused.push_back(Refuse(folder, claimed, name, "it is no spooled check"));
      continue;
    }
    try {
      CheckRecord record = RecordFromReport(entry->report_json, entry->report_text);
      if (!entry->spooled_by.empty()) record.spooled_by = entry->spooled_by;
      if (const auto found = FindCheck(store, record)) {
        if (!found->same_report) {
          result.refused.push_back(Refuse(
              folder, claimed, name,
              "the store holds another check of its id (check " + std::to_string(found->id) + ")"));
          continue;
        }
      } else {
        WriteCheck(store, record);
      }
      unlink(claimed.c_str());
      ++result.sent;
    } catch (const CheckRefused& error) {
      result.refused.push_back(Refuse(folder, claimed, name, error.what()));
    } catch (const NotAReport& error) {
      result.refused.push_back(Refuse(folder, claimed, name, error.what()));
    } catch (const StoreError& error) {
      // Back where it was, for the next run.
      rename(claimed.c_str(), (folder.path + "/" + name).c_str());
      result.stopped = error.what();
      break;
    }
  }
  return result;
}

SpoolSent RefuseSpooled(const SpoolFolder& folder, const Target& target,
                        const std::string& reason) {
  SpoolSent result;
  if (folder.path.empty()) return result;
  const std::string key = SpoolKey(target);
  for (const std::string& name : Files(folder.path)) {
    const auto peek = ReadEntry(folder.path + "/" + name);
    if (!peek || peek->target != key) continue;
    try {
      std::string claimed;
      if (!Claim(folder, name, claimed)) continue;
      result.refused.push_back(Refuse(folder, claimed, name, reason));
    } catch (const SpoolError& error) {
      result.stopped = error.what();
      break;
    }
  }
  return result;
}

int SpooledCount(const std::string& folder) {
  return static_cast<int>(Files(folder).size());
}

}  // namespace records
