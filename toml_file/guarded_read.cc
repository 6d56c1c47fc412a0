#include "toml_file/guarded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace toml_file {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

std::string TooLong(uint64_t size, std::string_view kind) {
  return "is " + std::to_string(size) + " bytes long; " + std::string(kind) + " is at most " +
         std::to_string(kMaxFileBytes);
}

// Follows the text's structure as far as nesting goes: strings and comments
// are skipped, keys are told from values, and brackets and braces are
// matched. It need not judge the text's validity; where the parser would
// stop at an error anyway, any count is harmless.
class NestingScan {
 public:
  NestingScan(std::string_view text, const Reporter& reporter) : text_(text), reporter_(reporter) {}

  void Run() {
    while (at_ < text_.size()) Step(text_[at_]);
  }

 private:
  struct Open {
    bool inline_table;  // else an array
    int weight;         // its own level and the parts of the key it is the value of
  };

  void Step(char c) {
    switch (c) {
      case '\n':
        ++line_;
        ++at_;
        if (open_.empty()) StartStatement();
        return;
      case '#':
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        return;
      case '"':
      case '\'':
        SkipString(c);
        return;
      default:
        break;
    }
    ++at_;
    if (in_key_) {
      Key(c);
    } else {
      Value(c);
    }
  }

  void StartStatement() {
    in_key_ = true;
    in_header_ = false;
    key_parts_ = 1;
    pending_ = 0;
  }

  void Key(char c) {
    if (c == '.') {
      // A header's parts count from the top; a key's from its table.
      const int base = in_header_ ? 0 : header_parts_ + depth_;
      if (base + ++key_parts_ > kMaxNesting) TooDeep();
    } else if (c == '[' && open_.empty() && !in_header_) {
      in_header_ = true;  // a table header: [a.b] or [[a.b]]
      if (at_ < text_.size() && text_[at_] == '[') ++at_;
    } else if (c == ']' && in_header_) {
      header_parts_ = key_parts_;
      in_header_ = false;
      in_key_ = false;  // the rest of the line holds no key
    } else if (c == '}' && !open_.empty() && open_.back().inline_table) {
      Close();  // {} or a trailing comma
      in_key_ = false;
    } else if (c == '=') {
      pending_ = key_parts_;
      in_key_ = false;
    }
  }

  void Close() {
    depth_ -= open_.back().weight;
    open_.pop_back();
  }

  void Value(char c) {
    if (c == '[' || c == '{') {
      const Open open{c == '{', pending_ + 1};
      pending_ = 0;
      depth_ += open.weight;
      if (depth_ + header_parts_ > kMaxNesting) TooDeep();
      open_.push_back(open);
      if (open.inline_table) StartKey();
    } else if ((c == ']' || c == '}') && !open_.empty()) {
      Close();
    } else if (c == ',' && !open_.empty() && open_.back().inline_table) {
      StartKey();
    }
  }

  void StartKey() {
    in_key_ = true;
    key_parts_ = 1;
    pending_ = 0;
  }

  // From the opening quote to past the closing one: basic and literal
  // strings end at their line's end at the latest; multi-line ones at three
  // quotes, with up to two more quotes that belong to the text.
  void SkipString(char quote) {
    const bool multi_line =
        text_.substr(at_, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
    at_ += multi_line ? 3 : 1;
    const bool escapes = quote == '"';
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (escapes && c == '\\') {
        if (at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++line_;
        at_ += 2;
        continue;
      }
      if (c == '\n') {
        if (!multi_line) return;  // the parser stops here
        ++line_;
      }
      ++at_;
      if (c != quote) continue;
      if (!multi_line) return;
      size_t run = 1;
      while (at_ < text_.size() && text_[at_] == quote && run < 5) {
        ++at_;
        ++run;
      }
      if (run >= 3) return;
    }
  }

  [[noreturn]] void TooDeep() const {
    reporter_.FailLine(line_, "nests more than " + std::to_string(kMaxNesting) +
                                  " levels deep (table header, dotted key, arrays and inline "
                                  "tables)");
  }

  std::string_view text_;
  const Reporter& reporter_;
  size_t at_ = 0;
  uint32_t line_ = 1;
  bool in_key_ = true;
  bool in_header_ = false;
  int key_parts_ = 1;
  int header_parts_ = 0;
  int pending_ = 0;  // the parts of the key whose value comes next
  int depth_ = 0;    // the weights of the open arrays and inline tables
  std::vector<Open> open_;
};

}  // namespace

std::string ReadText(const Reporter& reporter, std::string_view kind) {
  // Non-blocking, so that a FIFO is found out by fstat instead of waiting
  // in open() for a writer.
  const int fd = ::open(reporter.file().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) reporter.FailFile(std::string("cannot be read: ") + std::strerror(errno));
  struct stat info {};
  std::string failure;
  if (::fstat(fd, &info) != 0) {
    failure = std::string("cannot be read: ") + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    failure = std::string("cannot be read: ") + std::strerror(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    failure = std::string("is ") + KindOf(info.st_mode) + ", not " + std::string(kind);
  } else if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
    failure = TooLong(static_cast<uint64_t>(info.st_size), kind);
  }
  std::string text;
  while (failure.empty()) {
    // One byte more than the file may hold tells a file that grew since fstat.
    char chunk[16 * 1024];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = std::string("cannot be read: ") + std::strerror(errno);
    if (n <= 0) break;
    text.append(chunk, static_cast<size_t>(n));
    if (text.size() > kMaxFileBytes) {
      failure = "is more than " + std::to_string(kMaxFileBytes) +
                " bytes long (it grew while it was read); " + std::string(kind) + " is at most " +
                std::to_string(kMaxFileBytes);
    }
  }
  ::close(fd);
  if (!failure.empty()) reporter.FailFile(failure);
  return text;
}

void CheckNesting(const Reporter& reporter, std::string_view text) {
  NestingScan(text, reporter).Run();
}

toml::table Parse(const Reporter& reporter, std::string_view text) {
  try {
    return toml::parse(text, std::string_view(reporter.file()));
  } catch (const toml::parse_error& error) {
    std::string description(error.description());
    std::replace(description.begin(), description.end(), '\n', ' ');
    reporter.Fail(error.source().begin.line, "not TOML", description);
  }
}

toml::table ReadFile(const Reporter& reporter, std::string_view kind) {
  const std::string text = ReadText(reporter, kind);
  CheckNesting(reporter, text);
  return Parse(reporter, text);
}

}  // namespace toml_file
