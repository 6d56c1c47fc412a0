// Reports as an import reads them from a file, a pipe or standard input:
// one report (a JSON object), or an array of them as export --json writes
// it, handed over one report at a time, so an export of a million checks
// imports in the memory of one. Each report's size and nesting are checked
// on its bytes before anything parses it: a report nested 100,000 levels
// deep never reaches the JSON library's recursive parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace records {

struct ReadReport {
  std::string text;     // the report's bytes, as the file holds them
  std::string refusal;  // why it is refused before it is parsed, or ""
  size_t position = 0;  // 1, 2, ... in an array; 0 for a file of one report
};

// Why a report's text is refused before it is parsed (too large, nested too
// deep), or "": for a stored report about to be written out again.
std::string ReportRefusal(std::string_view text);

class ReportReader {
 public:
  // Reads fd (not closed here) in blocks.
  explicit ReportReader(int fd) : fd_(fd) {}

  // The next report; false at the end of the reports, or where the file
  // cannot be read further (error() then says why: a read error, text after
  // the array, a file that is neither an object nor an array, an array cut
  // short).
  bool Next(ReadReport& report);

  const std::string& error() const { return error_; }
  // Whether the file is an array of reports (the positions count).
  bool is_array() const { return form_ == Form::kArray; }

 private:
  enum class Form { kUnknown, kOne, kArray, kDone };

  bool Fill();                 // more bytes into buffer_; false at the end
  bool NextByte(char& c);      // the next byte, or false at the end
  bool Fail(std::string why);  // sets error_, ends; returns false

  int fd_;
  Form form_ = Form::kUnknown;
  std::string buffer_;
  size_t at_ = 0;
  bool end_ = false;
  size_t position_ = 0;
  std::string error_;
};

}  // namespace records
