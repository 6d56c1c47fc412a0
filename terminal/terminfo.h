// Access to the terminal's terminfo description, once curses has set up the
// terminal: its strings as the terminal receives them, strings with
// parameters filled in, and the capability table the screen writer uses.
#pragma once

#include <string>

#include "terminal/capabilities.h"

namespace terminal::terminfo {

// The string capability name of the terminal in use, or null where it has
// none.
const char* Capability(const char* name);
// A capability as the terminal receives it (padding resolved); empty for null.
std::string Expand(const char* capability);
// Appends capability (terminfo notation) with its parameters filled in and
// padding resolved. Needs no terminal: a pure function of its arguments.
void Fill(const char* capability, int p1, int p2, std::string* out);

// The writer's table for the terminal in use; its set_style composes the
// attribute change from what curses last sent.
Capabilities Read();

}  // namespace terminal::terminfo
