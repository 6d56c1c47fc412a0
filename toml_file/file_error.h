// A TOML file that cannot be used, and the one line that says where and why:
// "<file>:<line>: <key>: <what>", "<file>:<line>: <what>" or "<file>: <what>".
// The file and its name come from whoever named it, so the name and what the
// line quotes from the file are shown escaped and cut (platform/shown_text.h).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace toml_file {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Composes the messages of one file and throws them as FileError.
class Reporter {
 public:
  explicit Reporter(std::string file) : file_(std::move(file)) {}
  [[noreturn]] void Fail(uint32_t line, const std::string& key, const std::string& what) const;
  [[noreturn]] void FailLine(uint32_t line, const std::string& what) const;
  [[noreturn]] void FailFile(const std::string& what) const;

  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

}  // namespace toml_file
