// The one way the programs write a message to the operator: one line,
// "<program>: <text>", as GNU tools write them, with every control byte
// shown escaped (\x1b), so nothing from outside (a file name, a key, a
// value, a variable) sends the terminal a control sequence or breaks the
// line; what comes from outside is also cut to a length a terminal shows
// (platform/shown_text.h).
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/shown_text.h"

namespace platform {

// The name the program was started as, which its messages start with.
std::string_view ProgramName();

// A name from outside (a file, a key, a variable) in a message: escaped, and
// cut after kMaxShownName bytes.
std::string ShownName(std::string_view outside);
// A value from outside (an option's or a file's): escaped, and cut after
// kMaxShownValue bytes.
std::string ShownValue(std::string_view outside);

// "<program>: <text>", the control bytes of text escaped; no line feed.
std::string MessageLine(std::string_view program, std::string_view text);
// That line and a line feed on to, flushed.
void WriteMessage(std::ostream& to, std::string_view program, std::string_view text);
// The same on standard error, with ProgramName().
void WriteMessage(std::string_view text);

// A message composed with <<, written by WriteMessage when it goes out of
// scope: platform::Message(err, program) << "no check " << id;
class Message {
 public:
  Message(std::ostream& to, std::string_view program) : to_(to), program_(program) {}
  ~Message() { WriteMessage(to_, program_, text_.str()); }
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;

  template <typename T>
  Message& operator<<(const T& value) {
    text_ << value;
    return *this;
  }

 private:
  std::ostream& to_;
  std::string program_;
  std::ostringstream text_;
};

}  // namespace platform
