#include "toml_file/guarded_read.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace toml_file
