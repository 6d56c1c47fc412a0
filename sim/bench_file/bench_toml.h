// What the bench file's readers share: the one-line message of a fault
// ("<file>:<line>: <key>: <what>"), how values and types are named in it, and
// a table's keys in file order.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Messages: "<file>:<line>: <key>: <what>", or "<file>: <what>"; they throw
// BenchFileError.
class Reporter {
 public:
  explicit Reporter(std::string file) : file_(std::move(file)) {}
  [[noreturn]] void Fail(uint32_t line, const std::string& key, const std::string& what) const;
  [[noreturn]] void FailFile(const std::string& what) const;

 private:
  std::string file_;
};

uint32_t LineOf(const toml::node& node);
// "an integer", "a string", "an empty string", ...
std::string TypeName(const toml::node& node);
std::string Hex(int64_t v);
// The shortest text that reads back as v.
std::string Number(double v);
// The most of a value from the file that a message shows.
inline constexpr size_t kMaxShownValue = 48;
// A string as the message shows it: quoted, control bytes escaped, cut
// after kMaxShownValue bytes.
std::string Quoted(std::string_view s);

// A table's keys in the order the file gives them (toml++ keeps them sorted),
// so the first fault reported is the first in the file.
struct Entry {
  std::string name;
  uint32_t line;
  const toml::node* node;
};
std::vector<Entry> InFileOrder(const toml::table& table);

// Reads the value of one key, with its full name.
class Values {
 public:
  Values(const Reporter& reporter, const Entry& entry, std::string key)
      : reporter_(reporter), entry_(entry), key_(std::move(key)) {}

  const Reporter& reporter() const { return reporter_; }
  const std::string& key() const { return key_; }
  uint32_t line() const { return entry_.line; }
  [[noreturn]] void Fail(const std::string& what) const { reporter_.Fail(line(), key_, what); }
  [[noreturn]] void Expected(const std::string& what) const {
    Fail("expected " + what + ", not " + TypeName(*entry_.node));
  }

  int64_t Integer(int64_t low, int64_t high) const;
  bool Boolean() const;
  const std::string& String(const std::string& what) const;
  const toml::node& node() const { return *entry_.node; }

 private:
  const Reporter& reporter_;
  const Entry& entry_;
  std::string key_;
};

}  // namespace sim
