#include "sim/recording/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/deadline.h"
#include "testing/temp_dir.h"

namespace sim {
namespace {

const std::string kCut = "cut here";

// Line i of a test log, of a width that varies from line to line.
std::string LineNumber(int i) {
  return "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 7), '.') + "\n";
}

// A log at its size limit ends with the cut line after the lines that fit
// whole, in order, and never passes the limit; one that stays below keeps
// every line and no cut line. The cut line's room is kept free from the start.
TEST(LogFile, StopsAtItsLimitWithACutLine) {
  struct Case {
    std::string name;
    uint64_t limit;
    int lines;
    bool cut;
  };
  // Lines 0..99 hold 1340 bytes.
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += LineNumber(i);
  const uint64_t with_room = hundred.size() + kCut.size() + 1;
  const Case cases[] = {
      {"well below", 100'000, 100, false},
      {"exactly the lines and the cut line's room", with_room, 100, false},
      {"one byte short", with_room - 1, 100, true},
      {"a few lines", 100, 100, true},
      {"cut in a later buffer", 200'000, 30'000, true},
      {"a limit smaller than the cut line", 3, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TestTempDir dir;
    std::string all;
    {
      LogFile log((dir / "x.log").string());
      log.Limit(c.limit, kCut);
      for (int i = 0; i < c.lines; ++i) {
        all += LineNumber(i);
        log.Append(LineNumber(i));
      }
      log.Flush();
      EXPECT_TRUE(log.ok()) << log.error();
      EXPECT_EQ(log.cut(), c.cut);
    }
    const std::string text = test_support::TestTempDir::Read(dir / "x.log");
    if (!c.cut) {
      EXPECT_EQ(text, all);
      continue;
    }
    EXPECT_LE(text.size(), std::max<uint64_t>(c.limit, kCut.size() + 1));
    ASSERT_TRUE(text.ends_with("\n" + kCut + "\n") || text == kCut + "\n") << text.substr(0, 200);
    const std::string kept = text.substr(0, text.size() - kCut.size() - 1);
    EXPECT_TRUE(all.starts_with(kept));
    EXPECT_TRUE(kept.empty() || kept.back() == '\n');
    // As much as fits: the next line would have passed the limit.
    const size_t next_end = all.find('\n', kept.size()) + 1;
    EXPECT_GT(next_end + kCut.size() + 1, c.limit);
  }
}

// Writes after the cut go nowhere, also after later flushes.
TEST(LogFile, NothingAfterTheCut) {
  test_support::TestTempDir dir;
  LogFile log((dir / "x.log").string());
  log.Limit(64, kCut);
  for (int i = 0; i < 20; ++i) log.Append(LineNumber(i));
  log.Flush();
  const std::string first = test_support::TestTempDir::Read(dir / "x.log");
  log.Append("more\n");
  log.Flush();
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "x.log"), first);
}

// A link at the log's path is refused, whether it names a file or nothing:
// what it names is neither truncated nor created.
TEST(LogFile, LinkAtItsPathIsRefused) {
  test_support::TestTempDir dir;
  const auto victim = dir.Write("victim", "kept");
  std::filesystem::create_symlink(victim, dir / "to-victim.log");
  std::filesystem::create_symlink(dir / "nothing", dir / "dangling.log");
  for (const char* name : {"to-victim.log", "dangling.log"}) {
    SCOPED_TRACE(name);
    LogFile log((dir / name).string());
    EXPECT_FALSE(log.ok());
    EXPECT_EQ(log.error(), "a symbolic link");
  }
  EXPECT_EQ(test_support::TestTempDir::Read(victim), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));
}

// A FIFO is a log with a live reader: opened without waiting, refused when
// nobody reads, and a reader that goes away fails the log, not the run.
TEST(LogFile, FifoWithAndWithoutReader) {
  test_support::TestTempDir dir;
  const std::string fifo = (dir / "live.log").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const test_support::Deadline deadline(10);  // a log that waited for a reader would hang here

  {
    LogFile lonely(fifo);
    EXPECT_FALSE(lonely.ok());
    EXPECT_EQ(lonely.error(), "a FIFO without a reader");
  }

  struct Reader {
    int fd;
    ~Reader() {
      if (fd >= 0) ::close(fd);
    }
  } reader{::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)};
  ASSERT_GE(reader.fd, 0);
  LogFile log(fifo);
  ASSERT_TRUE(log.ok()) << log.error();
  log.Append("seen\n");
  log.Flush();
  char got[16] = {};
  EXPECT_EQ(::read(reader.fd, got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "seen\n");

  ::close(reader.fd);
  reader.fd = -1;
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);  // as the programs run
  log.Append("lost\n");
  log.Flush();
  std::signal(SIGPIPE, old_handler);
  EXPECT_FALSE(log.ok());
  EXPECT_EQ(log.error(), "Broken pipe");
}

// A flush to a slow reader waits for it, also across the signals that end
// a program: a reader that takes bytes between two of them is waited for to
// the end; one that took nothing between two is given up, so a stalled
// reader cannot hold a program's end for ever. The signals come from a
// child process that is also the reader.
TEST(LogFile, FlushWaitsForASlowReaderButNotForAStalledOne) {
  struct sigaction noting {
  }, old{};
  noting.sa_handler = [](int) {};
  sigemptyset(&noting.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &noting, &old), 0);
  struct Case {
    const char* name;
    bool reads;
    std::string error;
  };
  const Case cases[] = {
      {"slow reader", true, ""},
      {"stalled reader", false, "its reader took nothing between two signals"},
  };
  std::string lines;
  for (int i = 0; lines.size() < 40'000; ++i) lines += LineNumber(i);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TestTempDir dir;
    const std::string fifo = (dir / "slow.log").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // no writer yet
      ::fcntl(fd, F_SETPIPE_SZ, 4096);
      (void)!::write(report[1], "+", 1);
      size_t total = 0;
      char buffer[1024];
      for (int tick = 0;; ++tick) {
        if (tick == 5 || tick == 15) ::kill(parent, SIGUSR1);
        if (c.reads) {
          const ssize_t n = ::read(fd, buffer, sizeof buffer);
          if (n == 0 && total > 0) break;  // the writer closed the log
          if (n > 0) total += static_cast<size_t>(n);
        } else if (tick > 30) {
          ::pause();  // until killed
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      (void)!::write(report[1], &total, sizeof total);
      ::_exit(0);
    }
    const test_support::Deadline deadline(10);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1);
    {
      LogFile log(fifo);
      ASSERT_TRUE(log.ok()) << log.error();
      log.Append(lines);
      log.Flush();
      EXPECT_EQ(log.error(), c.error);
    }
    if (c.reads) {
      size_t total = 0;
      EXPECT_EQ(::read(report[0], &total, sizeof total), static_cast<ssize_t>(sizeof total));
      EXPECT_EQ(total, lines.size());
    } else {
      ::kill(child, SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
    ::close(report[0]);
    ::close(report[1]);
  }
  ::sigaction(SIGUSR1, &old, nullptr);
}

}  // namespace
}  // namespace sim
