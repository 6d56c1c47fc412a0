#include "platform/message.h"

#include <errno.h>

#include <cstdint>
#include <iostream>

namespace platform {

std::string_view ProgramName() {
  return program_invocation_short_name;
}

std::string ShownName(std::string_view outside) {
  return ShownText(outside, kMaxShownName);
}

std::string ShownValue(std::string_view outside) {
  return ShownText(outside, kMaxShownValue);
}

std::string MessageLine(std::string_view program, std::string_view text) {
  // Our own text holds no control byte; what came from outside may, however
  // the caller composed it.
  return ShownText(program, kMaxShownName) + ": " + ShownText(text, SIZE_MAX);
}

void WriteMessage(std::ostream& to, std::string_view program, std::string_view text) {
  to << MessageLine(program, text) << '\n';
  to.flush();
}

void WriteMessage(std::string_view text) {
  WriteMessage(std::cerr, ProgramName(), text);
}

}  // namespace platform
