#include "toml_file/file_error.h"

#include "platform/shown_text.h"

namespace toml_file {
namespace {

// A file name or a quoted key may hold a line feed, and the message stays
// one line.
std::string Escaped(std::string_view s) {
  return platform::ShownText(s, platform::kMaxShownName);
}

}  // namespace

void Reporter::Fail(uint32_t line, const std::string& key, const std::string& what) const {
  throw FileError(Escaped(file_) + ":" + std::to_string(line) + ": " + Escaped(key) + ": " +
                  Escaped(what));
}

void Reporter::FailLine(uint32_t line, const std::string& what) const {
  throw FileError(Escaped(file_) + ":" + std::to_string(line) + ": " + Escaped(what));
}

void Reporter::FailFile(const std::string& what) const {
  throw FileError(Escaped(file_) + ": " + Escaped(what));
}

}  // namespace toml_file
