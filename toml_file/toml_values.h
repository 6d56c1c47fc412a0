// Reading a parsed TOML file's values: how values and types are named in a
// message (toml_file/file_error.h), a table's keys in file order, and one
// key's value checked against what it must be.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toml_file/file_error.h"

namespace toml_file {

uint32_t LineOf(const toml::node& node);
// "an integer", "a string", "an empty string", ...
std::string TypeName(const toml::node& node);
std::string Hex(int64_t v);
// The shortest text that reads back as v.
std::string Number(double v);
// A string as the message shows it: quoted, control bytes escaped, cut
// after platform::kMaxShownValue bytes.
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

}  // namespace toml_file
