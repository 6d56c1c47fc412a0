#include "sim/eeprom_image.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/bench.h"
#include "testing/config_lines.h"
#include "testing/temp_dir.h"

namespace sim {
namespace {

std::string Text(const EepromImage& image) {
  return std::string(image.begin(), image.end());
}

TEST(EepromImage, SaveThenReadGivesTheImageAndLeavesNoTemporaryFile) {
  TestTempDir dir;
  const EepromImage first = CardSetup::Image(0x300, "VX0001");
  const EepromImage second = CardSetup::Image(0x330, "VX0001");
  std::string failure;
  for (const EepromImage& image : {first, second}) {  // create, then replace
    ASSERT_TRUE(SaveImage(dir / "card.bin", image, &failure)) << failure;
    EepromImage read{};
    ASSERT_TRUE(ReadImage(dir / "card.bin", &read, &failure)) << failure;
    EXPECT_EQ(read, image);
  }
  EXPECT_FALSE(std::filesystem::exists(TemporaryImagePath(dir / "card.bin")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(EepromImage, ReadRefusesWhatIsNoImage) {
  TestTempDir dir;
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

// A save that cannot complete leaves the image as it was.
TEST(EepromImage, FailedSaveKeepsTheOldImage) {
  TestTempDir dir;
  const EepromImage old_image = CardSetup::Image(0x200, "VX0001");
  std::string failure;
  ASSERT_TRUE(SaveImage(dir / "card.bin", old_image, &failure));
  // The temporary file's name is taken by a directory: its open fails.
  std::filesystem::create_directory(TemporaryImagePath(dir / "card.bin"));
  EXPECT_FALSE(SaveImage(dir / "card.bin", CardSetup::Image(0x330, "VX0001"), &failure));
  EXPECT_EQ(failure, "cannot be written: Is a directory");
  EXPECT_EQ(TestTempDir::Read(dir / "card.bin"), Text(old_image));
}

TEST(EepromImage, WritableNeedsTheDirectory) {
  TestTempDir dir;
  std::string failure;
  EXPECT_TRUE(ImageWritable(dir / "new.bin", &failure)) << failure;
  EXPECT_FALSE(ImageWritable(dir / "none/new.bin", &failure));
  EXPECT_EQ(failure, "cannot be written: No such file or directory");
}

// The card's memory saves itself after each write that changes it, and only
// then; a failing save is reported once, later ones still run.
TEST(EepromImage, MemorySavesEveryChange) {
  TestTempDir dir;
  platform::VirtualClock clock;
  Bench bench(BenchSetup::Default(), clock);
  std::string failure;
  SaveOnChange(bench.card(0).config_memory(), dir / "card.bin", "card.bin", &failure);
  TestConfigLines lines(bench.ports(), 0x200);

  lines.Read(0);
  EXPECT_FALSE(std::filesystem::exists(dir / "card.bin")) << "a read saved";
  lines.Write(0, 0x40, clock);  // the value it already holds
  EXPECT_FALSE(std::filesystem::exists(dir / "card.bin")) << "an unchanged memory saved";

  lines.Write(0, 0x66, clock);
  EXPECT_EQ(TestTempDir::Read(dir / "card.bin"), Text(CardSetup::Image(0x330, "VX0001")));
  lines.Write(3, 'Z', clock);
  EXPECT_EQ(TestTempDir::Read(dir / "card.bin")[3], 'Z');
  EXPECT_EQ(failure, "");

  std::filesystem::create_directory(TemporaryImagePath(dir / "card.bin"));
  lines.Write(0, 0x60, clock);
  lines.Write(0, 0x62, clock);
  EXPECT_EQ(failure, "card.bin cannot be written: Is a directory");
  std::filesystem::remove(TemporaryImagePath(dir / "card.bin"));
  lines.Write(0, 0x64, clock);
  EXPECT_EQ(TestTempDir::Read(dir / "card.bin")[0], 0x64);
}

}  // namespace
}  // namespace sim
