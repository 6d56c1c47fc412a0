// A sender killed while it sends a spooled check, on both engines: the
// file it claimed is claimed again by the next run and its check stored
// once, and no run takes it while the sender still holds it.
#include "records/spool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <soci/soci.h>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "records/test_stores.h"
#include "testing/temp_dir.h"

namespace records {
namespace {

using test_hooks::SendStep;
using testing::MakeReport;
using testing::TestStore;

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  return names;
}

// The step the sender in the child process stops at.
SendStep held_step = SendStep::kClaimed;

// Ends the child at the end of the test, whatever stopped it.
struct Reaped {
  pid_t pid;
  ~Reaped() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

class KilledSenderTest : public ::testing::TestWithParam<std::tuple<Engine, SendStep>> {};

TEST_P(KilledSenderTest, TheClaimedCheckIsSentOnceByTheNextRunNeverWhileHeld) {
  const auto [engine, step] = GetParam();
  auto made = TestStore::Make(engine);
  if (!made) GTEST_SKIP() << "no PostgreSQL test server (VELTRIX_TEST_PG_DIR)";
  const Target& target = made->target();
  test_support::TestTempDir dir;
  const SpoolFolder folder{(dir / "spool").string(), false};
  for (const char* started : {"2026-03-01T10:00:00.000Z", "2026-03-01T11:00:00.000Z"}) {
    SpoolCheck(folder, target, MakeReport({.started = started}), "text\n", "tech");
  }
  const std::filesystem::path sending = dir / "spool" / "sending";

  // The sender stops at the step, holding the oldest check's file.
  held_step = step;
  Reaped sender{fork()};
  ASSERT_GE(sender.pid, 0);
  if (sender.pid == 0) {
    test_hooks::while_sending = [](SendStep at, const std::string&) {
      if (at == held_step) raise(SIGSTOP);
    };
    try {
      const auto store = Store::Open(target, Access::kWrite);
      SendSpooled(folder, *store);
    } catch (...) {
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(sender.pid, &status, WUNTRACED), sender.pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the sender ended before it held a check";
  ASSERT_EQ(NamesIn(sending).size(), 1u);

  // Meanwhile another run sends the other check and leaves the held one.
  const auto store = Store::Open(target, Access::kWrite);
  const SpoolSent meanwhile = SendSpooled(folder, *store);
  EXPECT_EQ(meanwhile.sent, 1);
  EXPECT_TRUE(meanwhile.refused.empty());
  EXPECT_EQ(NamesIn(sending).size(), 1u);

  ASSERT_EQ(kill(sender.pid, SIGKILL), 0);
  ASSERT_EQ(waitpid(sender.pid, &status, 0), sender.pid);
  sender.pid = 0;
  const SpoolSent next = SendSpooled(folder, *store);
  EXPECT_EQ(next.sent, 1);
  EXPECT_TRUE(next.refused.empty());
  EXPECT_EQ(next.stopped, "");
  EXPECT_TRUE(NamesIn(sending).empty());
  EXPECT_TRUE(NamesIn(dir / "spool").empty());
  long long rows = 0, ids = 0;
  store->session() << "SELECT count(*), count(DISTINCT check_uuid) FROM checks", soci::into(rows),
      soci::into(ids);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(ids, 2);
  // Nothing is left to send.
  EXPECT_EQ(SendSpooled(folder, *store).sent, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EnginesAndSteps, KilledSenderTest,
    ::testing::Combine(::testing::Values(Engine::kSqlite, Engine::kPostgresql),
                       ::testing::Values(SendStep::kClaimed, SendStep::kWritten)),
    [](const auto& param_info) {
      return std::string(std::get<0>(param_info.param) == Engine::kSqlite ? "sqlite"
                                                                          : "postgresql") +
             (std::get<1>(param_info.param) == SendStep::kClaimed ? "_killed_before_the_write"
                                                                  : "_killed_after_the_write");
    });

// A check refused for good keeps its reason beside it, with the mode and
// owner of its check: in the shared folder root's sync refuses a user's
// check, and the reason must stay that user's to read and remove.
TEST(SpoolRefusal, TheReasonBesideTheCheckHasItsModeAndOwner) {
  auto made = TestStore::Make(Engine::kSqlite);
  ASSERT_TRUE(made);
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "the user's");
    test_support::TestTempDir dir;
    const SpoolFolder folder{(dir / "spool").string(), shared};
    const std::string kept = SpoolCheck(
        folder, made->target(), MakeReport({.started = "2999-01-01T00:00:00.000Z"}), "", "tech");
    // Another user's file, where root can make one.
    const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_EQ(chown(kept.c_str(), owner, static_cast<gid_t>(-1)), 0);
    const auto store = Store::Open(made->target(), Access::kWrite);
    const SpoolSent result = SendSpooled(folder, *store);
    ASSERT_EQ(result.refused.size(), 1u);
    const std::string moved = (dir / "spool" / "refused" / std::filesystem::path(kept).filename());
    EXPECT_EQ(result.refused[0].rfind(moved + ": ", 0), 0u) << result.refused[0];
    struct stat check {
    }, reason{};
    ASSERT_EQ(stat(moved.c_str(), &check), 0);
    ASSERT_EQ(stat((moved + ".reason").c_str(), &reason), 0);
    EXPECT_EQ(check.st_mode & 07777, shared ? 0640u : 0600u);
    EXPECT_EQ(reason.st_mode & 07777, check.st_mode & 07777);
    EXPECT_EQ(reason.st_uid, owner);
    EXPECT_EQ(reason.st_gid, check.st_gid);
    EXPECT_EQ(RefusedEarlier(folder, made->target()), std::vector<std::string>{result.refused[0]});
  }
}

}  // namespace
}  // namespace records
