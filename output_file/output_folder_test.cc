/*
 * Runs output writes against real folders, links and ownerships below a fresh folder in /tmp, and
 * checks which are carried out and which refused. RefusalAtStart is asked first and WriteOutput
 * called next on the same path, so the early look and the write itself must agree. OutputFolder is
 * also opened directly, for its name and its two kinds of failure. Cases that need a second user
 * run only as root, which hands entries to another uid or forks a process under it.
 */
#include "output_file/output_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "output_file/output_file.h"
#include "output_file/output_target.h"

namespace output_file {
namespace {

// The user nobody, the other user of the cases that need one (as root).
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

class OutputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string and afterwards
    // holds the folder's real name.
    std::string pattern = "/tmp/output-folder-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);  // the other user passes through
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Folder(const std::string& name, mode_t mode) const {
    ASSERT_EQ(::mkdir(Path(name).c_str(), 0700), 0);
    // The umask cuts the mode given to mkdir but not the one given to chmod: with umask 022,
    // asking mkdir for 0777 would give 0755, and the folder would not be open to other users.
    ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
  }
  // The target is stored as written and resolved from the link's own folder, so a link inside a
  // subfolder needs "../real" where one beside it needs "real".
  void Link(const std::string& target, const std::string& name) const {
    ASSERT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0);
  }
  // A file that cannot be opened reads as "", the same as an empty one.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

// A link on the way is followed only where no other user can change it.
TEST_F(OutputFolderTest, ALinkOnTheWayIsFollowedOnlyWhereNoOtherUserCanChangeIt) {
  const bool root = ::geteuid() == 0;
  Folder("real", 0755);
  const struct {
    const char* what;
    std::function<void()> set_up;
    std::string output;  // relative to the test's folder
    bool followed;
    // Changing an entry's owner takes root; without it these cases are skipped and the others
    // still run.
    bool needs_root;
  } cases[] = {
      {"a link of the user's in the user's folder", [&] { Link("real", "ours"); }, "ours/r.json",
       true, false},
      {"an absolute link", [&] { Link(Path("real"), "absolute"); }, "absolute/r.json", true, false},
      {"a link in a folder every user can write",
       [&] {
         Folder("open", 0777);
         Link("../real", "open/link");
       },
       "open/link/r.json", false, false},
      {"a link in a folder its group can write",
       [&] {
         Folder("group", 0775);
         Link("../real", "group/link");
       },
       "group/link/r.json", false, false},
      {"a link of the user's in a sticky folder every user can write",
       [&] {
         // In a sticky folder only the owner of an entry, the owner of the folder or root may
         // rename or remove it, so write permission alone does not let others swap the link.
         Folder("sticky", 01777);
         Link("../real", "sticky/link");
       },
       "sticky/link/r.json", true, false},
      {"a trusted link whose target goes through an untrusted one",
       [&] {
         Folder("open2", 0777);
         Link("../real", "open2/link");
         // The first link lies in the test's own folder and would pass alone; the refusal must
         // come from the second link, met while resolving the first.
         Link("open2/link", "chain");
       },
       "chain/r.json", false, false},
      {"a link of another user",
       [&] {
         Link("real", "theirs");
         // lchown changes the link itself; chown would follow it and give away "real", which the
         // other cases share.
         ASSERT_EQ(::lchown(Path("theirs").c_str(), kNobody, kNogroup), 0);
       },
       "theirs/r.json", false, true},
      {"a link of the user's in another user's folder",
       [&] {
         Folder("their_folder", 0755);
         Link("../real", "their_folder/link");
         ASSERT_EQ(::chown(Path("their_folder").c_str(), kNobody, kNogroup), 0);
       },
       "their_folder/link/r.json", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && !root) continue;
    // The cases share one folder tree, so each set_up uses names of its own, and the previous
    // case's result is removed to keep it from passing for this one's.
    c.set_up();
    ::unlink(Path("real/r.json").c_str());
    const std::string path = Path(c.output);
    const std::string refusal = RefusalAtStart(path);
    std::string error;
    const bool written = WriteOutput(path, "report\n", error);
    if (c.followed) {
      EXPECT_EQ(refusal, "");
      EXPECT_TRUE(written) << error;
      EXPECT_EQ(Read(Path("real/r.json")), "report\n");
    } else {
      EXPECT_NE(refusal.find("is a symbolic link another user could change"), std::string::npos)
          << refusal;
      EXPECT_FALSE(written);
      EXPECT_EQ(error, refusal);
      EXPECT_FALSE(std::filesystem::exists(Path("real/r.json")));
    }
  }
}

TEST_F(OutputFolderTest, TheFolderIsOpenedOnceAndItsNameKept) {
  Folder("a", 0755);
  const OutputFolder bare("r.json");
  EXPECT_TRUE(bare.ok());
  EXPECT_EQ(bare.name(), "r.json");
  const OutputFolder nested(Path("a/./r.json"));
  EXPECT_TRUE(nested.ok());
  EXPECT_TRUE(nested.readable());
  EXPECT_EQ(nested.name(), "r.json");
  // A missing folder is an error number with no refusal text, which lets RefusalAtStart tell it
  // from a link it must refuse.
  const OutputFolder missing(Path("none/r.json"));
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), ENOENT);
  EXPECT_EQ(missing.refusal(), "");
}

// Another user owns a folder on the victim's path and swaps a folder in it
// for a link to the victim's own folder, again and again, while the victim
// (root here) writes its output there: the victim's file elsewhere is never
// replaced; each write lands in the real folder or is refused.
TEST_F(OutputFolderTest, AFolderSwappedForALinkByAnotherUserNeverRedirectsTheOutput) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as a second user";
  Folder("victim", 0755);
  std::ofstream(Path("victim/r.json")) << "precious\n";
  Folder("shared", 0755);
  Folder("shared/sub", 0755);
  Link("../victim", "shared/other");
  for (const char* name : {"shared", "shared/sub", "shared/other"}) {
    // Owning "shared" is what lets the other user rename the entries in it.
    ASSERT_EQ(::lchown(Path(name).c_str(), kNobody, kNogroup), 0);
  }
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    // The group goes first, since setgid would fail once root is given up. _exit leaves without
    // running the test framework's code in the child.
    if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) _exit(2);
    const std::string sub = Path("shared/sub");
    const std::string other = Path("shared/other");
    // The exchange is atomic, so "sub" exists at every moment, either as the folder or as the link
    // to "victim"; a plain rename pair would leave gaps that fail with a missing folder.
    for (;;) ::renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
  }
  int written = 0;
  int refused = 0;
  // Stops early once both outcomes have been seen 20 times; 4000 tries bound the run if one of
  // them stays rare.
  for (int i = 0; i < 4000 && (written < 20 || refused < 20); ++i) {
    std::string error;
    if (WriteOutput(Path("shared/sub/r.json"), "report\n", error)) {
      ++written;
    } else if (error.find("symbolic link") != std::string::npos) {
      ++refused;
    } else {
      ADD_FAILURE() << error;
      break;
    }
  }
  ::kill(swapper, SIGKILL);
  int status = 0;
  ::waitpid(swapper, &status, 0);
  // A child that could not change its user has exited with status 2 instead of being killed, and
  // the counts would then prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the swapper did not run as the other user";
  EXPECT_EQ(Read(Path("victim/r.json")), "precious\n");
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0) << "the swap never met a write";
}

}  // namespace
}  // namespace output_file
