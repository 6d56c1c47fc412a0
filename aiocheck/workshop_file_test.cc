// The workshop file: its four keys, and one line naming the place of what
// it refuses (an unknown key, a value of another type, a text too long).
#include "aiocheck/workshop_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace aiocheck {
namespace {

TEST(WorkshopFile, TakesItsFourKeys) {
  test_support::TestTempDir dir;
  const std::string path =
      dir.Write("workshop.toml",
                "name = \"Servis <Ostrava>\"\naddress = [\"Hlavni 1\", \"700 30 Ostrava\"]\n"
                "contact = \"+420 555 123 456\"\nstation = \"bench 7\"\n")
          .string();
  const check_report::Workshop w = LoadWorkshopFile(path);
  EXPECT_EQ(w.name, "Servis <Ostrava>");
  EXPECT_EQ(w.address, (std::vector<std::string>{"Hlavni 1", "700 30 Ostrava"}));
  EXPECT_EQ(w.contact, "+420 555 123 456");
  EXPECT_EQ(w.station, "bench 7");
  // Every key may be left out.
  EXPECT_EQ(LoadWorkshopFile(dir.Write("empty.toml", "").string()), check_report::Workshop{});
}

TEST(WorkshopFile, RefusesWhatItCannotTake) {
  test_support::TestTempDir dir;
  const std::string long_text(201, 'x');
  const struct {
    const char* name;
    std::string text;
    std::string message;  // after "<path>:"
  } cases[] = {
      {"unknown key", "name = \"a\"\nphone = \"1\"\n", "2: phone: unknown key"},
      {"a number for a text", "contact = 5\n", "1: contact: not a text"},
      {"address of one line", "address = \"Hlavni 1\"\n", "1: address: not a list of lines"},
      {"a line that is no text", "address = [\"a\", 2]\n", "1: address[2]: not a text"},
      {"too long", "name = \"" + long_text + "\"\n", "1: name: more than 200 characters"},
      {"too many lines", "address = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]\n",
       "1: address: more than 8 lines"},
      {"a table", "[name]\nx = 1\n", "1: name: not a text"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("w.toml", c.text).string();
    try {
      LoadWorkshopFile(path);
      ADD_FAILURE() << c.name << ": taken";
    } catch (const WorkshopFileError& error) {
      EXPECT_EQ(std::string(error.what()), path + ":" + c.message) << c.name;
    }
  }
  // 200 characters of two bytes each are 200 characters, not 400.
  std::string two_hundred;
  for (int i = 0; i < 200; ++i) two_hundred += "\xc3\xa9";
  EXPECT_EQ(LoadWorkshopFile(dir.Write("w.toml", "name = \"" + two_hundred + "\"\n").string()).name,
            two_hundred);
  // A missing file is refused as the other files are.
  EXPECT_THROW(LoadWorkshopFile((dir.path() / "missing.toml").string()), WorkshopFileError);
}

}  // namespace
}  // namespace aiocheck
