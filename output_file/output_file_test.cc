#include "output_file/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "output_file/output_target.h"

namespace output_file {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/output-file-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& name : Names()) ::unlink((dir_ + "/" + name).c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* folder = ::opendir(dir_.c_str());
    // cppcheck-suppress readdirCalled ; one thread reads the folder
    while (const dirent* entry = folder ? ::readdir(folder) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    if (folder) ::closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

TEST_F(OutputFileTest, ReplacesTheFileWholeAndLeavesNoTemporary) {
  const std::string path = Path("r.json");
  std::string error;
  ASSERT_TRUE(WriteOutput(path, "first\n", error)) << error;
  ASSERT_TRUE(WriteOutput(path, "second\n", error)) << error;
  EXPECT_EQ(Read(path), "second\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"r.json"});
}

// A replaced file keeps its permission bits, whatever the umask; set-id and
// sticky bits are never carried over; a new file gets what the umask leaves.
TEST_F(OutputFileTest, AReplacedFileKeepsItsModeANewOneTheUmasks) {
  const struct {
    int old_mode;  // -1: no file before
    mode_t umask;
    int mode_after;
  } cases[] = {
      {0600, 022, 0600}, {0640, 022, 0640},  {0644, 077, 0644},  {0666, 022, 0666},
      {0400, 022, 0400}, {06755, 022, 0755}, {01644, 022, 0644}, {-1, 022, 0644},
      {-1, 077, 0600},   {-1, 0, 0666},
  };
  for (const auto& c : cases) {
    const std::string path = Path("r.json");
    ::unlink(path.c_str());
    if (c.old_mode >= 0) {
      Write(path, "old\n");
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    const mode_t before = ::umask(c.umask);
    std::string error;
    const bool ok = WriteOutput(path, "new\n", error);
    ::umask(before);
    ASSERT_TRUE(ok) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.mode_after))
        << std::oct << "old " << c.old_mode << ", umask " << c.umask;
    EXPECT_EQ(Read(path), "new\n");
  }
}

// A file-size limit stands in for a full disk: the write fails part-way.
TEST_F(OutputFileTest, FailedWriteLeavesThePreviousFile) {
  const std::string path = Path("r.json");
  Write(path, "previous report\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = WriteOutput(path, std::string(100000, 'x'), error);
    _exit(!ok && error == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail with EFBIG";
  EXPECT_EQ(Read(path), "previous report\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"r.json"});
}

TEST_F(OutputFileTest, LinkAtThePathIsRefusedAndItsTargetUntouched) {
  const std::string target = Path("target");
  Write(target, "keep\n");
  ASSERT_EQ(::symlink(target.c_str(), Path("r.json").c_str()), 0);
  std::string error;
  EXPECT_FALSE(WriteOutput(Path("r.json"), "new\n", error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_EQ(Read(target), "keep\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"r.json", "target"}));
}

TEST_F(OutputFileTest, LeftoverTemporaryOfAFinishedRunIsRemoved) {
  const std::string path = Path("r.json");
  // A process that has ended, and one that still runs (this one's parent).
  const pid_t gone = ::fork();
  if (gone == 0) _exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = path + "." + std::to_string(gone) + ".tmp-12345";
  const std::string live = path + "." + std::to_string(::getppid()) + ".tmp-12345";
  Write(dead, "half a rep");
  Write(live, "being written");
  std::string error;
  ASSERT_TRUE(WriteOutput(path, "report\n", error)) << error;
  EXPECT_EQ(Names(), (std::vector<std::string>{
                         "r.json", "r.json." + std::to_string(::getppid()) + ".tmp-12345"}));
}

TEST_F(OutputFileTest, WhatAnOutputMayName) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/tmp", Path("link").c_str()), 0);
  Write(Path("file"), "x");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Path("socket");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const int bound = ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::close(sock);
  ASSERT_EQ(bound, 0);
  const struct {
    std::string path;
    std::string refusal;  // a part of it; "" for none
  } cases[] = {
      {"-", ""},
      {"/dev/null", ""},
      {Path("file"), ""},
      {Path("missing"), ""},
      {Path("fifo"), "is a FIFO"},
      {"/dev/full", "is a device"},
      {"/dev/zero", "is a device"},
      {Path("folder"), "is a folder"},
      {Path("link"), "is a symbolic link"},
      {Path("socket"), "is a socket"},
      {Path("missing/r.json"), ""},  // found out when written
      {"", "empty"},
  };
  for (const auto& c : cases) {
    const std::string refusal = RefusalAtStart(c.path);
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "") << c.path;
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.path << ": " << refusal;
    }
  }
}

TEST(OutputTargets, AtMostOneIsStandardOutput) {
  EXPECT_EQ(RefusalOfOutputs({{"--json", "-"}, {"--plot", "p.svg"}, {"--html", ""}}), "");
  EXPECT_EQ(RefusalOfOutputs({{"--json", "-"}, {"--plot", "p.svg"}, {"--html", "-"}}),
            "--html -: standard output already takes --json; at most one output may be \"-\"");
  EXPECT_EQ(RefusalOfOutputs({{"--json", "/dev/full"}}),
            "--json /dev/full: is a device, not a file (\"-\" writes to standard output)");
  EXPECT_TRUE(AnyToStandardOutput({{"--json", ""}, {"--html", "-"}}));
  EXPECT_FALSE(AnyToStandardOutput({{"--json", "x"}, {"--html", ""}}));
}

volatile sig_atomic_t alarmed = 0;

// The child's wait status, or -1 after killing it when it has not ended
// within 10 s.
int WaitOrKill(pid_t child) {
  int status = 0;
  for (int i = 0; i < 1000; ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return -1;
}

// Standard output into a pipe nobody reads blocks; a signal then ends the
// write when stop says so, and only then.
TEST(OutputToStandardOutput, BlockedWriteEndsOnASignalWhenAskedTo) {
  for (const bool stop_on_signal : {true, false}) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(pipe_fds[1], STDOUT_FILENO);
      ::close(pipe_fds[0]);
      struct sigaction action {};
      action.sa_handler = [](int) { alarmed = 1; };  // no SA_RESTART
      ::sigaction(SIGALRM, &action, nullptr);
      const itimerval in_100_ms{{0, 0}, {0, 100 * 1000}};
      ::setitimer(ITIMER_REAL, &in_100_ms, nullptr);
      std::string error;
      const bool ok = WriteOutput("-", std::string(1 << 20, 'x'), error,
                                  stop_on_signal ? +[] { return alarmed != 0; } : nullptr);
      if (ok) _exit(4);
      _exit(error == "interrupted by a signal" ? 3 : 5);
    }
    ::close(pipe_fds[1]);
    if (!stop_on_signal) {
      // It goes on after the signal and finishes once the pipe is read.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::vector<char> sink(1 << 16);
      while (::read(pipe_fds[0], sink.data(), sink.size()) > 0) {
      }
    }
    const int status = WaitOrKill(child);
    ::close(pipe_fds[0]);
    ASSERT_NE(status, -1) << "the write did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), stop_on_signal ? 3 : 4);
  }
}

}  // namespace
}  // namespace output_file
