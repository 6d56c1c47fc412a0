#include "records/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/utc_time.h"
#include "records/check_record.h"
#include "records/check_writer.h"

namespace records {
namespace {

constexpr const char* kSuffix = ".check";
constexpr const char* kReasonSuffix = ".reason";
// A report is at most 64 MiB in a spool file; a longer file is none.
constexpr size_t kMaxReport = size_t{64} << 20;
constexpr off_t kMaxFile = off_t{2 * kMaxReport + (1 << 20)};
// A reason shown is one line of at most this many bytes.
constexpr size_t kMaxReason = 4096;

std::string Errno(int error) {
  return std::strerror(error);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A spooled check's own name: NAME.check, never a hidden temporary.
bool IsCheckName(const std::string& name) {
  return name[0] != '.' && EndsWith(name, kSuffix);
}

// A file descriptor closed with its owner (and with it the flock).
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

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

mode_t FileMode(const SpoolFolder& folder) {
  return folder.shared ? 0640 : 0600;
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  return std::string(here) + "/" + path;
}

// The path of a name in a folder.
std::string In(const std::string& folder, const std::string& name) {
  std::string path = folder;
  path += '/';
  path += name;
  return path;
}

// The names in a folder, hidden ones left out, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  // cppcheck-suppress readdirCalled ; each call reads its own folder stream
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A file that may be sent: where it is and the spooled check's own name.
struct Candidate {
  std::string path, name;
};

// The folder's checks and those in sending/ (NAME.check.PID: being sent,
// or left by a sender that died), oldest first: the names begin with the
// time they were spooled.
std::vector<Candidate> Candidates(const SpoolFolder& folder) {
  std::vector<Candidate> found;
  for (const std::string& name : Names(folder.path)) {
    if (IsCheckName(name)) found.push_back({In(folder.path, name), name});
  }
  const std::string sending = folder.path + "/sending";
  for (const std::string& name : Names(sending)) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) continue;
    const std::string pid = name.substr(dot + 1), check = name.substr(0, dot);
    if (!IsCheckName(check) || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    found.push_back({In(sending, name), check});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
  return found;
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

std::optional<Entry> ParseEntry(const std::string& text) {
  size_t at = 0;
  const auto line = [&](std::string& into) {
    if (at >= text.size()) return false;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    into = text.substr(at, end - at);
    at = end + 1;
    return true;
  };
  std::string head;
  if (!line(head) || head != kFormat) return std::nullopt;
  Entry entry;
  bool json = false;
  while (line(head)) {
    const size_t blank = head.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string key = head.substr(0, blank), value = head.substr(blank + 1);
    if (key == "target") {
      entry.target = value;
    } else if (key == "spooled_by") {
      entry.spooled_by = value;
    } else if (key == "report_json" || key == "report_text") {
      const size_t length = std::strtoull(value.c_str(), nullptr, 10);
      if (length > kMaxReport || length > text.size() - at) return std::nullopt;
      (key == "report_json" ? entry.report_json : entry.report_text) = text.substr(at, length);
      at += length + 1;  // and its line end
      json = json || key == "report_json";
    }
  }
  if (entry.target.empty() || !json) return std::nullopt;
  return entry;
}

// The whole of an open file, at most limit bytes; nullopt when it is
// longer or cannot be read.
std::optional<std::string> ReadAll(int fd, size_t limit) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    if (text.size() + static_cast<size_t>(n) > limit) return std::nullopt;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// Opens a spool file to read, never through a link; -1 where it cannot be.
int OpenSpoolFile(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Writes a file whole under its name in the folder (a hidden temporary
// renamed), with that mode and, when root writes it, that owner. Throws
// SpoolError.
void WriteWhole(const std::string& folder, const std::string& name, const std::string& text,
                mode_t mode, const struct stat* owner) {
  static std::atomic<int> count{0};
  const std::string partial =
      folder + "/." + name + "-" + std::to_string(getpid()) + "-" + std::to_string(count++);
  const std::string path = folder + "/" + name;
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw SpoolError(folder + ": cannot be written: " + Errno(errno));
  bool ok = fchmod(fd, mode) == 0;
  if (ok && owner != nullptr && geteuid() == 0) {
    ok = fchown(fd, owner->st_uid, owner->st_gid) == 0;
  }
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
    throw SpoolError(folder + ": cannot be written: " + Errno(why));
  }
}

// A spooled check claimed by this process: its file in sending/ under this
// process's name, held under an flock until the claim goes.
struct Claim {
  Descriptor fd;
  std::string path;
  struct stat file {};
  std::optional<Entry> entry;
};

// Claims the candidate for the store of that key: false where another run
// holds or took it, where it is for another store, or where this user may
// not move it (another user's in the shared folder). Throws SpoolError
// where sending/ cannot be made.
bool TryClaim(const SpoolFolder& folder, const Candidate& candidate, const std::string& key,
              Claim& claim) {
  claim.fd = Descriptor(OpenSpoolFile(candidate.path));
  if (claim.fd.get() < 0) return false;
  // A sender holds it: being sent.
  if (flock(claim.fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // Still at its name once the lock is held: a sender that held it before
  // has removed or moved it.
  struct stat named {};
  if (fstat(claim.fd.get(), &claim.file) != 0 || lstat(candidate.path.c_str(), &named) != 0 ||
      named.st_dev != claim.file.st_dev || named.st_ino != claim.file.st_ino ||
      !S_ISREG(claim.file.st_mode)) {
    return false;
  }
  if (claim.file.st_size <= kMaxFile) {
    if (const auto text = ReadAll(claim.fd.get(), static_cast<size_t>(kMaxFile))) {
      claim.entry = ParseEntry(*text);
    }
  }
  if (claim.entry && claim.entry->target != key) return false;
  const std::string sending = folder.path + "/sending";
  MakeFolders(sending, FolderMode(folder));
  claim.path = sending + "/" + candidate.name + "." + std::to_string(getpid());
  return rename(candidate.path.c_str(), claim.path.c_str()) == 0;
}

// Moves a claimed file into refused/, its reason beside it, and says where
// it is and why.
std::string Refuse(const SpoolFolder& folder, const Claim& claim, const std::string& name,
                   const std::string& reason) {
  const std::string refused = folder.path + "/refused";
  std::string kept;
  try {
    MakeFolders(refused, FolderMode(folder));
    // The reason as its check: the same permissions and owner.
    WriteWhole(refused, name + kReasonSuffix, OneLineOf(reason) + "\n", claim.file.st_mode & 0666,
               &claim.file);
  } catch (const SpoolError& error) {
    kept = std::string(" (its reason cannot be kept: ") + error.what() + ")";
  }
  const std::string to = refused + "/" + name;
  if (rename(claim.path.c_str(), to.c_str()) != 0) {
    const int error = errno;
    if (kept.empty()) unlink((to + kReasonSuffix).c_str());
    return claim.path + ": " + reason + " (cannot be moved to " + refused + ": " + Errno(error) +
           ")";
  }
  return to + ": " + reason + kept;
}

void Hook([[maybe_unused]] test_hooks::SendStep step, [[maybe_unused]] const std::string& claimed) {
#ifdef VELTRIX_TEST_HOOKS
  if (test_hooks::while_sending) test_hooks::while_sending(step, claimed);
#endif
}

// Moves the folder's checks for the target into refused/: the store will
// never take them (reason).
SpoolSent RefuseSpooled(const SpoolFolder& folder, const Target& target,
                        const std::string& reason) {
  SpoolSent result;
  if (folder.path.empty()) return result;
  const std::string key = SpoolKey(target);
  for (const Candidate& candidate : Candidates(folder)) {
    Claim claim;
    try {
      // One that is no spooled check may be for another store: left.
      if (!TryClaim(folder, candidate, key, claim)) continue;
    } catch (const SpoolError& error) {
      result.stopped = error.what();
      break;
    }
    result.refused.push_back(Refuse(folder, claim, candidate.name, reason));
  }
  return result;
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

bool RefusedForGood(const StoreError& error) {
  return dynamic_cast<const StoreTooNew*>(&error) != nullptr;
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
  const std::string name = stem + std::string(kSuffix);
  // The reason first: a refused check is never without one.
  if (!refused.empty()) {
    WriteWhole(into, name + kReasonSuffix, OneLineOf(refused) + "\n", FileMode(folder), nullptr);
  }
  try {
    WriteWhole(into, name, text, FileMode(folder), nullptr);
  } catch (const SpoolError&) {
    if (!refused.empty()) unlink((into + "/" + name + kReasonSuffix).c_str());
    throw;
  }
  return into + "/" + name;
}

SpoolSent SendSpooled(const SpoolFolder& folder, Store& store) {
  SpoolSent result;
  if (folder.path.empty()) return result;
  const std::string key = SpoolKey(store.target());
  for (const Candidate& candidate : Candidates(folder)) {
    Claim claim;
    try {
      if (!TryClaim(folder, candidate, key, claim)) continue;
    } catch (const SpoolError& error) {
      result.stopped = error.what();
      break;
    }
    if (!claim.entry) {
      result.refused.push_back(Refuse(folder, claim, candidate.name, "it is no spooled check"));
      continue;
    }
    Hook(test_hooks::SendStep::kClaimed, claim.path);
    try {
      CheckRecord record = RecordFromReport(claim.entry->report_json, claim.entry->report_text);
      if (!claim.entry->spooled_by.empty()) record.spooled_by = claim.entry->spooled_by;
      // Already there with the same report: sent by a run that died before
      // it removed the file.
      if (const auto found = FindCheck(store, record)) {
        if (!found->same_report) {
          result.refused.push_back(Refuse(
              folder, claim, candidate.name,
              "the store holds another check of its id (check " + std::to_string(found->id) + ")"));
          continue;
        }
      } else {
        WriteCheck(store, record);
        Hook(test_hooks::SendStep::kWritten, claim.path);
      }
      unlink(claim.path.c_str());
      ++result.sent;
    } catch (const CheckRefused& error) {
      result.refused.push_back(Refuse(folder, claim, candidate.name, error.what()));
    } catch (const NotAReport& error) {
      result.refused.push_back(Refuse(folder, claim, candidate.name, error.what()));
    } catch (const StoreError& error) {
      // Back where it was, for the next run.
      rename(claim.path.c_str(), (folder.path + "/" + candidate.name).c_str());
      result.stopped = error.what();
      break;
    }
  }
  return result;
}

SpoolSent SettleUnopened(const SpoolFolder& folder, const Target& target, const StoreError& error) {
  if (!RefusedForGood(error)) return {};
  return RefuseSpooled(folder, target, error.what());
}

std::vector<std::string> RefusedEarlier(const SpoolFolder& folder, const Target& target) {
  std::vector<std::string> lines;
  if (folder.path.empty()) return lines;
  const std::string refused = folder.path + "/refused", key = SpoolKey(target);
  for (const std::string& name : Names(refused)) {
    if (!IsCheckName(name)) continue;
    const std::string path = In(refused, name);
    const Descriptor file(OpenSpoolFile(path));
    struct stat status {};
    if (file.get() < 0 || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    const auto text = ReadAll(file.get(), static_cast<size_t>(kMaxFile));
    const auto entry = text ? ParseEntry(*text) : std::nullopt;
    if (entry && entry->target != key) continue;
    std::string reason = "no reason kept";
    const Descriptor kept(OpenSpoolFile(path + kReasonSuffix));
    if (kept.get() >= 0) {
      char buffer[kMaxReason];
      const ssize_t n = read(kept.get(), buffer, sizeof buffer);
      if (n > 0) {
        reason.assign(buffer, static_cast<size_t>(n));
        reason.resize(std::min(reason.size(), reason.find('\n')));
      }
    }
    std::string line = path;
    line += ": ";
    line += reason;
    lines.push_back(std::move(line));
  }
  return lines;
}

#ifdef VELTRIX_TEST_HOOKS
namespace test_hooks {
void (*while_sending)(SendStep step, const std::string& claimed) = nullptr;
}  // namespace test_hooks
#endif

}  // namespace records
