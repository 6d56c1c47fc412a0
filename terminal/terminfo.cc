#include "terminal/terminfo.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>  // tputs; defines many lower-case macros, so it comes last

namespace terminal::terminfo {
namespace {

// tputs writes through a function of one argument: it collects here.
std::string* tputs_sink = nullptr;
int CollectChar(int c) {
  tputs_sink->push_back(static_cast<char>(c));
  return c;
}

void Emit(const char* capability, std::string* out) {
  if (capability == nullptr) return;
  tputs_sink = out;
  tputs(capability, 1, CollectChar);
  tputs_sink = nullptr;
}

// Curses composes the attribute change from what it last sent.
void SetStyle(uint32_t attr, int16_t pair, std::string* out) {
  tputs_sink = out;
  vid_puts(static_cast<attr_t>(attr), pair, nullptr, CollectChar);
  tputs_sink = nullptr;
}

std::string Text(const char* name) {
  const char* value = Capability(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

std::string Expand(const char* capability) {
  std::string out;
  Emit(capability, &out);
  return out;
}

void Fill(const char* capability, int p1, int p2, std::string* out) {
  if (capability == nullptr || *capability == '\0') return;
  Emit(tiparm(capability, p1, p2), out);
}

Capabilities Read() {
  Capabilities caps;
  caps.clear_all = Expand(Capability("clear"));
  caps.erase_line = Expand(Capability("el"));
  caps.erase_below = Expand(Capability("ed"));
  caps.attributes_off = Expand(Capability("sgr0"));
  caps.colours_off = Expand(Capability("op"));
  caps.lines_up = Expand(Capability("ind"));
  caps.lines_down = Expand(Capability("ri"));
  caps.bell_sound = Expand(Capability("bel"));
  caps.move_to = Text("cup");
  caps.move_to_column = Text("hpa");
  caps.set_region = Text("csr");
  caps.erase_in_colour = tigetflag("bce") > 0;
  caps.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  caps.set_style = SetStyle;
  return caps;
}

}  // namespace terminal::terminfo
