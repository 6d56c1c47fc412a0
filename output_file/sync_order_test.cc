// The order of a write's syncs and its rename, and what is planted at the
// last moment. This test binary defines fsync and renameat itself: they take
// the place of the C library's for every caller in it, the output writer
// included, note each call and carry it out with the system call, so a
// writer that leaves out a sync, or syncs after the rename, is seen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "output_file/output_file.h"

namespace {

struct Call {
  enum Kind { kSync, kRename } kind;
  ino_t inode;  // of what was synced
};

std::vector<Call>* recorded_calls = nullptr;
// Run when a regular file is synced, before the sync: the writer syncs its
// temporary just before it looks at the name once more and renames.
std::function<void()>* before_file_sync = nullptr;

}  // namespace

extern "C" int fsync(int fd) {
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (recorded_calls && known) recorded_calls->push_back({Call::kSync, st.st_ino});
  if (before_file_sync && known && S_ISREG(st.st_mode)) (*before_file_sync)();
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's names
extern "C" int renameat(int old_folder, const char* old_name, int new_folder,
                        const char* new_name) noexcept {
  if (recorded_calls) recorded_calls->push_back({Call::kRename, 0});
  return static_cast<int>(::syscall(SYS_renameat2, old_folder, old_name, new_folder, new_name, 0));
}

namespace output_file {
namespace {

class SyncOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/sync-order-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    recorded_calls = nullptr;
    before_file_sync = nullptr;
    std::filesystem::remove_all(dir_);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // The names in a folder, sorted.
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// The new content is on the disk before its name replaces the old file's,
// and the folder is synced after the rename, so the new name is too.
TEST_F(SyncOrderTest, TheFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
  for (const bool replacing : {false, true}) {
    const std::string path = dir_ + "/r.json";
    if (replacing) std::ofstream(path) << "old\n";
    std::vector<Call> calls;
    recorded_calls = &calls;
    std::string error;
    const bool ok = WriteOutput(path, "new\n", error);
    recorded_calls = nullptr;
    ASSERT_TRUE(ok) << error;
    const ino_t file = Inode(path);
    const ino_t folder = Inode(dir_);
    int file_sync = -1;
    int rename = -1;
    int folder_sync = -1;
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
      const Call& call = calls[static_cast<size_t>(i)];
      if (call.kind == Call::kRename && rename < 0) rename = i;
      if (call.kind == Call::kSync && call.inode == file && file_sync < 0) file_sync = i;
      if (call.kind == Call::kSync && call.inode == folder) folder_sync = i;
    }
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    ASSERT_GE(rename, 0) << "no rename";
    ASSERT_GE(file_sync, 0) << "the file was never synced";
    ASSERT_GE(folder_sync, 0) << "the folder was never synced";
    EXPECT_LT(file_sync, rename) << "the file was synced only after its rename";
    EXPECT_GT(folder_sync, rename) << "the folder was synced only before the rename";
    EXPECT_EQ(Read(path), "new\n");
  }
}

// Between the look at the start and the rename another process makes the
// name a link: the output is refused, the link and what it names stay.
TEST_F(SyncOrderTest, ALinkPlantedJustBeforeTheRenameIsRefused) {
  const std::string path = dir_ + "/r.json";
  const std::string target = dir_ + "/target";
  std::ofstream(target) << "keep\n";
  std::function<void()> plant = [&] {
    before_file_sync = nullptr;
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  };
  // cppcheck-suppress danglingLifetime ; the hook ends itself, TearDown clears it
  before_file_sync = &plant;
  std::string error;
  EXPECT_FALSE(WriteOutput(path, "new\n", error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the planted link was replaced";
  EXPECT_EQ(Read(target), "keep\n");
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"r.json", "target"})) << "a temporary stayed";
}

// The folder is swapped for a link to another one at the last moment: the
// output still goes into the folder that was opened, never through the link.
TEST_F(SyncOrderTest, AFolderSwappedForALinkJustBeforeTheRenameIsNotFollowed) {
  const std::string out = dir_ + "/out";
  const std::string elsewhere = dir_ + "/elsewhere";
  ASSERT_EQ(::mkdir(out.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  std::function<void()> swap = [&] {
    before_file_sync = nullptr;
    ASSERT_EQ(::rename(out.c_str(), (dir_ + "/moved").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), out.c_str()), 0);
  };
  // cppcheck-suppress danglingLifetime ; the hook ends itself, TearDown clears it
  before_file_sync = &swap;
  std::string error;
  ASSERT_TRUE(WriteOutput(out + "/r.json", "new\n", error)) << error;
  EXPECT_EQ(Read(dir_ + "/moved/r.json"), "new\n");
  EXPECT_EQ(Names(elsewhere), std::vector<std::string>{});
  EXPECT_EQ(Names(dir_ + "/moved"), std::vector<std::string>{"r.json"});
}

}  // namespace
}  // namespace output_file
