#include "sim/bench_file/eeprom_image.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/model/bench.h"
#include "testing/config_lines.h"
#include "testing/deadline.h"
#include "testing/temp_dir.h"

namespace sim {
namespace {

std::string Text(const EepromImage& image) {
  return std::string(image.begin(), image.end());
}

// While it lives, no file of this process grows past bytes: a write beyond
// fails with EFBIG (SIGXFSZ ignored), as on a full disk, also for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

// The names in dir, sorted.
std::vector<std::string> Names(const test_support::TestTempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(EepromImage, SaveThenReadGivesTheImageAndLeavesNoTemporaryFile) {
  test_support::TestTempDir dir;
  const EepromImage first = CardSetup::Image(0x300, "VX0001");
  const EepromImage second = CardSetup::Image(0x330, "VX0001");
  std::string failure;
  for (const EepromImage& image : {first, second}) {  // create, then replace
    ASSERT_TRUE(SaveImage(dir / "card.bin", image, &failure)) << failure;
    EepromImage read{};
    ASSERT_TRUE(ReadImage(dir / "card.bin", &read, &failure)) << failure;
    EXPECT_EQ(read, image);
  }
  EXPECT_EQ(Names(dir), std::vector<std::string>{"card.bin"});
}

TEST(EepromImage, ReadRefusesWhatIsNoImage) {
  test_support::TestTempDir dir;
  dir.Write("empty.bin", "");
  dir.Write("short.bin", std::string(63, 'x'));
  dir.Write("long.bin", std::string(65, 'x'));
  std::filesystem::create_directory(dir / "folder.bin");
  struct Case {
    std::string name;
    std::string failure;
  };
  const Case cases[] = {
      {"none.bin", "cannot be read: No such file or directory"},
      {"empty.bin", "holds 0 bytes, not 64"},
      {"short.bin", "holds 63 bytes, not 64"},
      {"long.bin", "holds 65 bytes, not 64"},
      {"folder.bin", "is not a file"},
  };
  for (const Case& c : cases) {
    EepromImage image{};
    std::string failure;
    EXPECT_FALSE(ReadImage(dir / c.name, &image, &failure)) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
  }
}

// A save that cannot complete leaves the image as it was, and no temporary
// file beside it.
TEST(EepromImage, FailedSaveKeepsTheOldImage) {
  test_support::TestTempDir dir;
  const EepromImage old_image = CardSetup::Image(0x200, "VX0001");
  std::string failure;
  ASSERT_TRUE(SaveImage(dir / "card.bin", old_image, &failure));
  {
    const FileSizeLimit full_disk(16);
    EXPECT_FALSE(SaveImage(dir / "card.bin", CardSetup::Image(0x330, "VX0001"), &failure));
  }
  EXPECT_EQ(failure, "cannot be written: File too large");
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "card.bin"), Text(old_image));
  EXPECT_EQ(Names(dir), std::vector<std::string>{"card.bin"});
}

// A save's file-system calls on the real files, each named by the file it
// concerns (the temporary file as <tmp>, the image's folder as <dir>); the
// call given as failing fails with EIO instead of reaching the kernel.
class RecordedCalls : public SaveCalls {
 public:
  RecordedCalls(const std::filesystem::path& dir, std::string failing)
      : dir_(dir), failing_(std::move(failing)) {}

  int Open(const char* path, int flags, mode_t mode) override {
    const std::string name = Name(path);
    if (Record("open " + name)) return -1;
    const int fd = SaveCalls::Open(path, flags, mode);
    if (fd >= 0) names_[fd] = name;
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    return Record("write " + names_[fd]) ? -1 : SaveCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override { return Record("fsync " + names_[fd]) ? -1 : SaveCalls::Fsync(fd); }
  int Close(int fd) override {
    const std::string name = names_[fd];
    names_.erase(fd);
    return Record("close " + name) ? -1 : SaveCalls::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    return Record("rename " + Name(from) + " " + Name(to)) ? -1 : SaveCalls::Rename(from, to);
  }
  int Unlink(const char* path) override {
    return Record("unlink " + Name(path)) ? -1 : SaveCalls::Unlink(path);
  }

  std::vector<std::string> calls;

 private:
  // Notes the call; true (errno EIO) where it is the one to fail.
  bool Record(const std::string& call) {
    calls.push_back(call);
    if (call != failing_) return false;
    errno = EIO;
    return true;
  }
  std::string Name(const std::filesystem::path& path) const {
    if (path == dir_) return "<dir>";
    const std::string name = path.filename().string();
    return IsTemporaryImageName("card.bin", name) ? "<tmp>" : name;
  }

  std::filesystem::path dir_;
  std::string failing_;
  std::map<int, std::string> names_;
};

// A save writes and syncs its data before the rename makes it the image, and
// syncs the folder after it, so that the new name survives a power cut too;
// a call that fails stops the save there, and until the rename the old
// image stands and the temporary file goes.
TEST(EepromImage, SaveSyncsTheDataRenamesThenSyncsTheFolder) {
  const std::vector<std::string> whole = {
      "open <tmp>", "write <tmp>", "fsync <tmp>", "close <tmp>", "rename <tmp> card.bin",
      "open <dir>", "fsync <dir>", "close <dir>",
  };
  struct Case {
    std::string failing;
    std::vector<std::string> calls;
    bool saved;  // the image holds the new contents
  };
  const Case cases[] = {
      {"", whole, true},
      {"write <tmp>", {"open <tmp>", "write <tmp>", "close <tmp>", "unlink <tmp>"}, false},
      {"fsync <tmp>",
       {"open <tmp>", "write <tmp>", "fsync <tmp>", "close <tmp>", "unlink <tmp>"},
       false},
      {"rename <tmp> card.bin",
       {"open <tmp>", "write <tmp>", "fsync <tmp>", "close <tmp>", "rename <tmp> card.bin",
        "unlink <tmp>"},
       false},
      {"fsync <dir>", whole, true},
  };
  const EepromImage old_image = CardSetup::Image(0x200, "VX0001");
  const EepromImage new_image = CardSetup::Image(0x330, "VX0001");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing.empty() ? "no call fails" : c.failing + " fails");
    test_support::TestTempDir dir;
    std::string failure;
    ASSERT_TRUE(SaveImage(dir / "card.bin", old_image, &failure)) << failure;
    RecordedCalls calls(dir.path(), c.failing);
    EXPECT_EQ(SaveImage(dir / "card.bin", new_image, &failure, calls), c.failing.empty());
    EXPECT_EQ(calls.calls, c.calls);
    if (!c.failing.empty()) {
      EXPECT_EQ(failure, "cannot be written: Input/output error");
    }
    EXPECT_EQ(test_support::TestTempDir::Read(dir / "card.bin"),
              Text(c.saved ? new_image : old_image));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"card.bin"});
  }
}

// Links planted beside the image where a save could write are never
// followed: the file they point to stays as it was.
TEST(EepromImage, SaveFollowsNoPlantedLink) {
  test_support::TestTempDir dir;
  const std::string victim = "precious contents";
  dir.Write("victim", victim);
  std::filesystem::create_symlink(dir / "victim", dir / "card.bin.tmp");
  std::filesystem::create_symlink(dir / "victim", dir / "card.bin.new");
  std::string failure;
  const EepromImage image = CardSetup::Image(0x330, "VX0001");
  ASSERT_TRUE(SaveImage(dir / "card.bin", image, &failure)) << failure;
  ASSERT_TRUE(SaveImage(dir / "card.bin", image, &failure)) << failure;
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "victim"), victim);
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "card.bin"), Text(image));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "card.bin"));
  EXPECT_EQ(Names(dir),
            (std::vector<std::string>{"card.bin", "card.bin.new", "card.bin.tmp", "victim"}));
}

// An image is read only from a regular file of its own: a link is refused
// and a FIFO is found out without waiting for a writer.
TEST(EepromImage, ReadRefusesLinksAndFifos) {
  test_support::TestTempDir dir;
  std::string failure;
  ASSERT_TRUE(SaveImage(dir / "real.bin", CardSetup::Image(0x300, "VX0001"), &failure)) << failure;
  std::filesystem::create_symlink(dir / "real.bin", dir / "link.bin");
  ASSERT_EQ(::mkfifo((dir / "fifo.bin").c_str(), 0600), 0);
  const test_support::Deadline deadline(10);  // a read that waited on the FIFO would hang here
  struct Case {
    std::string name;
    std::string failure;
  };
  const Case cases[] = {
      {"link.bin", "is a symbolic link"},
      {"fifo.bin", "is not a file"},
  };
  for (const Case& c : cases) {
    EepromImage image{};
    EXPECT_FALSE(ReadImage(dir / c.name, &image, &failure)) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
  }
}

TEST(EepromImage, WritableNeedsTheDirectory) {
  test_support::TestTempDir dir;
  std::string failure;
  EXPECT_TRUE(ImageWritable(dir / "new.bin", &failure)) << failure;
  EXPECT_FALSE(ImageWritable(dir / "none/new.bin", &failure));
  EXPECT_EQ(failure, "cannot be written: No such file or directory");
}

// The card's memory saves itself after each write that changes it, and only
// then; a failing save is reported once, later ones still run.
TEST(EepromImage, EepromSavesEveryChange) {
  test_support::TestTempDir dir;
  platform::VirtualClock clock;
  Bench bench(BenchSetup::Default(), clock);
  std::string failure;
  SaveOnChange(bench.card(0).config_eeprom(), dir / "card.bin", "card.bin", &failure);
  test_support::TestConfigLines lines(bench.ports(), 0x200);

  lines.Read(0);
  EXPECT_FALSE(std::filesystem::exists(dir / "card.bin")) << "a read saved";
  lines.Write(0, 0x40, clock);  // the value it already holds
  EXPECT_FALSE(std::filesystem::exists(dir / "card.bin")) << "an unchanged memory saved";

  lines.Write(0, 0x66, clock);
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "card.bin"),
            Text(CardSetup::Image(0x330, "VX0001")));
  lines.Write(3, 'Z', clock);
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "card.bin")[3], 'Z');
  EXPECT_EQ(failure, "");

  {
    const FileSizeLimit full_disk(16);
    lines.Write(0, 0x60, clock);
    lines.Write(0, 0x62, clock);
  }
  EXPECT_EQ(failure, "card.bin cannot be written: File too large");
  lines.Write(0, 0x64, clock);
  EXPECT_EQ(test_support::TestTempDir::Read(dir / "card.bin")[0], 0x64);
}

}  // namespace
}  // namespace sim
