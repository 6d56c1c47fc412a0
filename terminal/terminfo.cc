#include "terminal/terminfo.h"

#include <string>
#include <string_view>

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

int DropChar(int c) {
  return c;
}

// The colour pair and attributes last put in force.
attr_t style_attr = 0;
short style_pair = 0;

// One SGR sequence (CSI params m) of a colour capability, or empty.
std::string_view SgrParams(const std::string& sequence) {
  if (sequence.size() < 4 || sequence.compare(0, 2, "\x1b[") != 0 || sequence.back() != 'm') {
    return {};
  }
  const std::string_view params = std::string_view(sequence).substr(2, sequence.size() - 3);
  for (const char c : params) {
    if ((c < '0' || c > '9') && c != ';') return {};
  }
  return params;
}

// A change of colours alone, between two colour pairs: the foreground and
// background that change, in one SGR sequence where the terminal's own
// sequences are SGR ones. False where that does not apply.
bool ColoursOnly(short from, short to, std::string* out) {
  const char* setaf = Capability("setaf");
  const char* setab = Capability("setab");
  short from_fg = 0, from_bg = 0, to_fg = 0, to_bg = 0;
  if (from == 0 || to == 0 || setaf == nullptr || setab == nullptr ||
      pair_content(from, &from_fg, &from_bg) != OK || pair_content(to, &to_fg, &to_bg) != OK ||
      from_fg < 0 || from_bg < 0 || to_fg < 0 || to_bg < 0) {
    return false;
  }
  // Some terminals (and emulators) show a bright foreground as bold, which
  // a plain foreground after it would keep: that change resets everything.
  if (from_fg >= 8 && to_fg < 8) return false;
  std::string fg, bg;
  if (to_fg != from_fg) Fill(setaf, to_fg, 0, &fg);
  if (to_bg != from_bg) Fill(setab, to_bg, 0, &bg);
  const std::string_view fg_params = SgrParams(fg), bg_params = SgrParams(bg);
  if (!fg.empty() && !bg.empty() && !fg_params.empty() && !bg_params.empty()) {
    *out += "\x1b[";
    *out += fg_params;
    *out += ';';
    *out += bg_params;
    *out += 'm';
  } else {
    *out += fg;
    *out += bg;
  }
  return true;
}

// Curses composes the attribute change from what it last sent; a change of
// colours alone goes as the colours that change (curses would reset all
// attributes first), and curses' record of what was sent follows it.
void SetStyle(uint32_t attr, int16_t pair, std::string* out) {
  const auto attributes = static_cast<attr_t>(attr);
  const bool colours_only = attributes == style_attr && ColoursOnly(style_pair, pair, out);
  tputs_sink = out;
  vid_puts(attributes, pair, nullptr, colours_only ? DropChar : CollectChar);
  tputs_sink = nullptr;
  style_attr = attributes;
  style_pair = pair;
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
