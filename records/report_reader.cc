#include "records/report_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/record_limits.h"

namespace records {
namespace {

constexpr size_t kBlock = size_t{1} << 16;

bool Space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes of one JSON value, counted as they pass: its nesting (brackets
// outside strings) and its size, so that the value's end is found without
// parsing it and a value too large or too deep is known before anything
// parses it.
class ValueScan {
 public:
  // Takes c, the next byte of the value; false once c ends the value (a
  // comma or closing bracket at depth 0, not part of it).
  bool Take(char c) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        in_string_ = false;
      }
    } else if (c == '"') {
      in_string_ = true;
    } else if (c == '{' || c == '[') {
      ++depth_;
      if (depth_ > deepest_) deepest_ = depth_;
    } else if (c == '}' || c == ']') {
      if (depth_ == 0) return false;
      --depth_;
    } else if (c == ',' && depth_ == 0) {
      return false;
    }
    ++size_;
    return true;
  }
  bool open() const { return in_string_ || depth_ > 0; }
  long deepest() const { return deepest_; }
  size_t size() const { return size_; }

 private:
  bool in_string_ = false, escaped_ = false;
  long depth_ = 0, deepest_ = 0;
  size_t size_ = 0;
};

std::string Refusal(const ValueScan& scan) {
  if (scan.size() > kLargestReport) {
    return "larger than " + std::to_string(kLargestReport >> 20) + " MiB";
  }
  if (scan.deepest() > kDeepestReport) {
    return "nested more than " + std::to_string(kDeepestReport) + " levels deep";
  }
  return "";
}

}  // namespace

std::string ReportRefusal(std::string_view text) {
  ValueScan scan;
  for (const char c : text) scan.Take(c);
  return Refusal(scan);
}

bool ReportReader::Fill() {
  if (end_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const size_t had = buffer_.size();
  buffer_.resize(had + kBlock);
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data() + had, kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      buffer_.resize(had);
      end_ = true;
      error_ = std::strerror(errno);
      return false;
    }
    buffer_.resize(had + static_cast<size_t>(got));
    if (got == 0) end_ = true;
    return got > 0;
  }
}

bool ReportReader::NextByte(char& c) {
  if (at_ == buffer_.size() && !Fill()) return false;
  c = buffer_[at_++];
  return true;
}

bool ReportReader::Fail(std::string why) {
  if (error_.empty()) error_ = std::move(why);
  form_ = Form::kDone;
  return false;
}

bool ReportReader::Next(ReadReport& report) {
  report = {};
  if (form_ == Form::kDone) return false;
  char c = 0;
  bool got = NextByte(c);
  while (got && Space(c)) got = NextByte(c);
  if (!error_.empty()) return Fail(error_);
  if (form_ == Form::kUnknown) {
    if (!got) return Fail("empty: no report");
    if (c == '[') {
      form_ = Form::kArray;
      got = NextByte(c);
      while (got && Space(c)) got = NextByte(c);
      if (got && c == ']') return Fail("");  // an empty array: no report, no fault
    } else if (c == '{') {
      form_ = Form::kOne;
    } else {
      return Fail("neither a report (a JSON object) nor an array of them");
    }
  } else if (form_ == Form::kOne) {
    return Fail("");
  } else {
    // After a report of the array: a comma and the next, or the end.
    if (got && c == ']') {
      got = NextByte(c);
      while (got && Space(c)) got = NextByte(c);
      return got ? Fail("text after the array of reports") : Fail("");
    }
    if (!got || c != ',') return Fail("the array of reports is cut short or broken");
    got = NextByte(c);
    while (got && Space(c)) got = NextByte(c);
  }
  if (!got) return Fail(error_.empty() ? "the array of reports is cut short" : error_);
  ValueScan scan;
  if (form_ == Form::kOne) {
    // A file of one report: all of it is the report (text after the object
    // makes it no JSON, which the parser says). Past the largest report
    // nothing more is read: it is refused whatever follows.
    for (; got && scan.size() <= kLargestReport; got = NextByte(c)) {
      scan.Take(c);
      report.text += c;
    }
    if (!error_.empty()) return Fail(error_);
  } else {
    report.position = ++position_;
    for (; got; got = NextByte(c)) {
      if (!scan.Take(c)) {
        --at_;  // the comma or bracket after the report is read next time
        break;
      }
      if (report.text.size() <= kLargestReport) report.text += c;
    }
    if (!error_.empty()) return Fail(error_);
    if (scan.open()) {
      // The file ended inside the report: nothing after it to read.
      report.refusal = "the file ends inside the report";
      form_ = Form::kDone;
      error_ = "the array of reports is cut short";
      return true;
    }
    while (!report.text.empty() && Space(report.text.back())) report.text.pop_back();
  }
  report.refusal = Refusal(scan);
  if (!report.refusal.empty()) report.text.clear();
  return true;
}

}  // namespace records
