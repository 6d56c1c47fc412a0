#include "toml_file/guarded_read.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace toml_file {
namespace {

std::string Repeated(std::string_view piece, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// The message of CheckNesting for text, or "" when it lets the text pass.
std::string NestingError(const std::string& text) {
  try {
    CheckNesting(Reporter("b.toml"), text);
  } catch (const FileError& error) {
    return error.what();
  }
  return "";
}

const std::string kTooDeep =
    ": nests more than 32 levels deep (table header, dotted key, arrays and inline tables)";

// Nesting is counted over the table header, the dotted key under it and the
// open arrays and inline tables of its value; 32 levels pass, 33 do not.
// Brackets, braces and dots inside strings and comments are no nesting.
TEST(TomlNesting, CountsHeaderKeyArraysAndInlineTables) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // "" when the text passes
  };
  const std::string parts32 = "a" + Repeated(".a", 31);
  const std::string parts33 = parts32 + ".a";
  const Case cases[] = {
      {"header of 32 parts", "[" + parts32 + "]\n", ""},
      {"header of 33 parts", "x = 1\n[" + parts33 + "]\n", "b.toml:2" + kTooDeep},
      {"array-of-tables header of 33 parts", "[[" + parts33 + "]]\n", "b.toml:1" + kTooDeep},
      {"dotted key of 33 parts", parts33 + " = 1\n", "b.toml:1" + kTooDeep},
      {"header and key of 32 together",
       "[" + Repeated("a.", 15) + "a]\n" + Repeated("b.", 15) + "b = 1\n", ""},
      {"header and key of 33 together",
       "[" + Repeated("a.", 15) + "a]\n" + Repeated("b.", 16) + "b = 1\n", "b.toml:2" + kTooDeep},
      {"a later header starts over", "[" + parts32 + "]\n[" + parts32 + "]\nx.y = 1\n",
       "b.toml:3" + kTooDeep},
      {"31 arrays under a key", "x = " + Repeated("[", 31) + Repeated("]", 31) + "\n", ""},
      {"32 arrays under a key", "x = " + Repeated("[", 32) + Repeated("]", 32) + "\n",
       "b.toml:1" + kTooDeep},
      // The header counts under arrays and inline tables as under a key.
      {"header, key and arrays of 32 together",
       "[" + Repeated("a.", 15) + "a]\nx = " + Repeated("[", 15) + Repeated("]", 15) + "\n", ""},
      {"header, key and arrays of 33 together",
       "[" + Repeated("a.", 15) + "a]\nx = " + Repeated("[", 16) + Repeated("]", 16) + "\n",
       "b.toml:2" + kTooDeep},
      {"array-of-tables header, key and arrays of 33 together",
       "[[" + Repeated("a.", 15) + "a]]\nx = " + Repeated("[", 16) + Repeated("]", 16) + "\n",
       "b.toml:2" + kTooDeep},
      {"header, dotted key and arrays of 33 together",
       "[" + Repeated("a.", 9) + "a]\n" + Repeated("b.", 4) + "b = " + Repeated("[", 18) +
           Repeated("]", 18) + "\n",
       "b.toml:2" + kTooDeep},
      {"header, key and inline tables of 33 together",
       "[" + Repeated("a.", 14) + "a]\nx = " + Repeated("{a = ", 8) + "[1]" + Repeated("}", 8) +
           "\n",
       "b.toml:2" + kTooDeep},
      {"arrays closed again do not add up",
       Repeated("x = " + Repeated("[", 20) + Repeated("]", 20) + "\n", 3), ""},
      // Each inline table is two levels: the table and the key in it.
      {"16 inline tables under a key",
       "x = " + Repeated("{a = ", 16) + "1" + Repeated("}", 16) + "\n", ""},
      {"17 inline tables under a key",
       "x = " + Repeated("{a = ", 17) + "1" + Repeated("}", 17) + "\n", "b.toml:1" + kTooDeep},
      {"dotted keys inside an inline table", "x = {" + Repeated("a.", 31) + "a = 1}\n",
       "b.toml:1" + kTooDeep},
      {"arrays over several lines", "x = [\n" + Repeated("[\n", 31) + "]\n",
       "b.toml:32" + kTooDeep},
      {"brackets in strings",
       "x = \"" + Repeated("[{", 100) + "\"\ny = '" + Repeated("[", 100) + "'\n", ""},
      {"dots in a quoted key", "\"" + parts33 + "\" = 1\n", ""},
      {"brackets in a comment", "x = 1 # " + Repeated("[", 100) + "\n", ""},
      {"brackets in a multi-line string", "x = \"\"\"\n" + Repeated("[", 100) + "\n\"\"\"\ny = 1\n",
       ""},
      {"escaped quote does not end the string", "x = \"\\\"" + Repeated("[", 100) + "\"\n", ""},
      {"line count goes on after a multi-line string", "x = '''\n\n\n'''\n" + parts33 + " = 1\n",
       "b.toml:5" + kTooDeep},
      {"tens of thousands of parts", "[" + Repeated("a.", 50000) + "a]\n", "b.toml:1" + kTooDeep},
      {"tens of thousands of arrays", "x = " + Repeated("[", 50000) + "\n", "b.toml:1" + kTooDeep},
  };
  for (const Case& c : cases) EXPECT_EQ(NestingError(c.text), c.error) << c.name;
}

// The file's name comes from whoever named it: a message shows it escaped.
TEST(TomlFile, ItsNameIsShownEscaped) {
  try {
    ReadText(Reporter("/nonexistent/a\nb\x1b]2;x\x07.toml"), "a bench file");
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(),
                 "/nonexistent/a\\x0Ab\\x1B]2;x\\x07.toml: cannot be read: No such file or "
                 "directory");
  }
}

// A shell that stops itself at once and stays until killed, with args on
// its command line. Its /proc/<pid>/cmdline is a regular file that fstat
// calls empty and that reads as the whole line: the file of a size that
// reading it proves wrong, as one that grows between fstat and read.
class StoppedShell {
 public:
  explicit StoppedShell(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"sh", "-c", "kill -STOP $$", "sh"};
    words.insert(words.end(), args.begin(), args.end());
    for (const std::string& word : words) cmdline_ += word + '\0';
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    char* no_environment[] = {nullptr};
    if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv.data(), no_environment) != 0) {
      pid_ = -1;
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) Kill();
  }
  ~StoppedShell() { Kill(); }
  StoppedShell(const StoppedShell&) = delete;
  StoppedShell& operator=(const StoppedShell&) = delete;

  bool running() const { return pid_ > 0; }
  std::string path() const { return "/proc/" + std::to_string(pid_) + "/cmdline"; }
  const std::string& cmdline() const { return cmdline_; }

 private:
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string cmdline_;
};

// The size fstat gives is no bound on what a read gives: a file that holds
// more than it said is read to its end, and one that turns out longer than
// a file may be is refused with what was seen, not read on.
TEST(TomlFile, ReadsToTheEndNotToTheSizeItSaid) {
  const size_t arg_max = static_cast<size_t>(::sysconf(_SC_ARG_MAX));
  if (arg_max < kMaxFileBytes + 64 * 1024) GTEST_SKIP() << "command lines of 1 MiB not allowed";
  // Words of 120 KiB, each below the kernel's limit for one word.
  const std::string word(120 * 1024, 'a');
  for (const size_t words : {size_t{8}, size_t{9}}) {
    SCOPED_TRACE(std::to_string(words) + " words of 120 KiB");
    StoppedShell shell(std::vector<std::string>(words, word));
    ASSERT_TRUE(shell.running());
    struct stat info {};
    if (::stat(shell.path().c_str(), &info) != 0 || info.st_size != 0) {
      GTEST_SKIP() << shell.path() << " is no file of unknown size here";
    }
    const Reporter reporter(shell.path());
    if (shell.cmdline().size() <= kMaxFileBytes) {
      EXPECT_EQ(ReadText(reporter, "a bench file"), shell.cmdline());
      continue;
    }
    try {
      ReadText(reporter, "a bench file");
      ADD_FAILURE() << "read " << shell.cmdline().size() << " bytes";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                shell.path() +
                    ": is more than 1048576 bytes long (it grew while it was read); a bench file "
                    "is at most 1048576");
    }
  }
}

}  // namespace
}  // namespace toml_file
