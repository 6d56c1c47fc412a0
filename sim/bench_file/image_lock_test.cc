#include "sim/bench_file/image_lock.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testing/temp_dir.h"

namespace sim {
namespace {

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets the umask for a test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

// The lock file lets in no more than the image: it takes the image's mode
// (with no umask to narrow it), a missing image's is 0666 less the umask as
// the image's will be, and a lock left looser by an older run is tightened.
TEST(ImageLock, LockFileIsNeverLooserThanTheImage) {
  const Umask no_mask(0);
  test_support::TestTempDir dir;
  struct Case {
    mode_t image;  // 0: no image
    mode_t left;   // a lock file already there with this mode; 0: none
    mode_t lock;
  };
  const Case cases[] = {
      {0600, 0, 0600}, {0640, 0, 0640},    {0644, 0, 0644},    {0660, 0, 0660},
      {0755, 0, 0644},  // no execute bits from the image
      {0, 0, 0666},    {0600, 0666, 0600}, {0640, 0604, 0600}, {0644, 0600, 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const ImageUse use : {ImageUse::kRead, ImageUse::kWrite}) {
      SCOPED_TRACE(std::to_string(c.image) + " " + std::to_string(c.left));
      const auto image = dir / ("card" + std::to_string(n++) + ".bin");
      if (c.image) {
        dir.WriteBytes(image.filename().string(), std::vector<uint8_t>(64, 0xFF));
        std::filesystem::permissions(image, std::filesystem::perms(c.image));
      }
      if (c.left) {
        dir.Write(ImageLock::LockPath(image).filename().string(), "");
        std::filesystem::permissions(ImageLock::LockPath(image), std::filesystem::perms(c.left));
      }
      ImageLock lock;
      std::string failure;
      ASSERT_TRUE(lock.Take(image, use, &failure)) << failure;
      EXPECT_EQ(ModeOf(ImageLock::LockPath(image)), c.lock);
    }
  }
  const Umask usual(022);
  ImageLock lock;
  std::string failure;
  ASSERT_TRUE(lock.Take(dir / "masked.bin", ImageUse::kWrite, &failure)) << failure;
  EXPECT_EQ(ModeOf(ImageLock::LockPath(dir / "masked.bin")), 0644u);
}

// What a child process running as another user writes on a pipe.
std::string AsUser(uid_t uid, gid_t gid, const std::function<std::string()>& run) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
    const std::string said = run();
    (void)!::write(pipe_fds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "(could not become the user)";
}

std::string TakeAndSay(const std::filesystem::path& image, ImageUse use) {
  ImageLock lock;
  std::string failure;
  return lock.Take(image, use, &failure) ? "taken" : failure;
}

// Between users: a lock file that belongs to neither the running user nor
// the image's owner is refused with its owner's name; root's run on a
// user's image leaves the lock file the user's; and a user who may not read
// the image cannot open its lock file to hold the image. Needs root, to be
// the other users.
TEST(ImageLock, LockFilesBetweenUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  struct passwd entry {};
  struct passwd* nobody = nullptr;
  char buffer[1024];
  if (::getpwnam_r("nobody", &entry, buffer, sizeof buffer, &nobody) != 0 || !nobody ||
      nobody->pw_uid == 0) {
    GTEST_SKIP() << "no user nobody";
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::string nobody_name = "nobody (uid " + std::to_string(uid) + ")";
  const Umask usual(022);
  test_support::TestTempDir dir;
  ASSERT_EQ(::chown(dir.path().c_str(), uid, gid), 0);
  const auto make_image = [&](const std::string& name, uid_t owner, mode_t mode) {
    auto image = dir.WriteBytes(name, std::vector<uint8_t>(64, 0xFF));
    EXPECT_EQ(::chown(image.c_str(), owner, owner == 0 ? 0 : gid), 0);
    EXPECT_EQ(::chmod(image.c_str(), mode), 0);
    return image;
  };
  const auto plant_lock = [&](const std::filesystem::path& image, uid_t owner, mode_t mode) {
    const auto lock = dir.Write(ImageLock::LockPath(image).filename().string(), "");
    EXPECT_EQ(::chown(lock.c_str(), owner, owner == 0 ? 0 : gid), 0);
    EXPECT_EQ(::chmod(lock.c_str(), mode), 0);
  };

  // Root's image, nobody's lock file: refused, naming nobody.
  const auto root_image = make_image("root.bin", 0, 0644);
  plant_lock(root_image, uid, 0666);
  EXPECT_EQ(TakeAndSay(root_image, ImageUse::kRead),
            "cannot be locked: root.bin.lock belongs to " + nobody_name +
                ", neither this user nor the image's owner");
  // Nobody's image and lock file: root takes it, and narrows a lock file
  // left looser than the image.
  const auto users_image = make_image("user.bin", uid, 0600);
  plant_lock(users_image, uid, 0666);
  EXPECT_EQ(TakeAndSay(users_image, ImageUse::kWrite), "taken");
  EXPECT_EQ(ModeOf(ImageLock::LockPath(users_image)), 0600u);
  // Nobody's image, a lock file root left: refused to nobody, naming root.
  const auto left_by_root = make_image("left.bin", uid, 0644);
  plant_lock(left_by_root, 0, 0644);
  EXPECT_EQ(AsUser(uid, gid, [&] { return TakeAndSay(left_by_root, ImageUse::kRead); }),
            "cannot be locked: left.bin.lock belongs to root (uid 0), neither this user nor the "
            "image's owner");
  // Root's run makes the lock file of nobody's image nobody's: nobody's own
  // writer takes it afterwards.
  const auto shared = make_image("shared.bin", uid, 0600);
  EXPECT_EQ(TakeAndSay(shared, ImageUse::kRead), "taken");
  EXPECT_EQ(AsUser(uid, gid, [&] { return TakeAndSay(shared, ImageUse::kWrite); }), "taken");
  // Root's private image: its lock file is as private, so nobody cannot
  // open it to hold the image against root's writer.
  const auto private_image = make_image("private.bin", 0, 0600);
  EXPECT_EQ(TakeAndSay(private_image, ImageUse::kRead), "taken");
  EXPECT_EQ(AsUser(uid, gid, [&] { return TakeAndSay(private_image, ImageUse::kRead); }),
            "cannot be locked: Permission denied");
}

}  // namespace
}  // namespace sim
