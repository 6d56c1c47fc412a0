#include "terminal/terminfo.h"

#include <iterator>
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

// Appends the pieces as one SGR sequence where each is one (CSI params m),
// otherwise one after the other.
void AppendJoined(const std::string* pieces, int count, std::string* out) {
  std::string joined = "\x1b[";
  int sgr = 0;
  for (int i = 0; i < count; ++i) {
    if (pieces[i].empty()) continue;
    const std::string_view params = SgrParams(pieces[i]);
    if (params.empty()) {
      sgr = -1;
      break;
    }
    if (sgr++ > 0) joined += ';';
    joined += params;
  }
  if (sgr > 0) {
    *out += joined + 'm';
    return;
  }
  for (int i = 0; i < count; ++i) *out += pieces[i];
}

// The attributes whose sequences may be joined with the colours'.
struct Attribute {
  attr_t bit;
  const char* capability;
};
constexpr Attribute kJoinable[] = {{A_BOLD, "bold"},
                                   {A_REVERSE, "rev"},
                                   {A_UNDERLINE, "smul"},
                                   {A_BLINK, "blink"},
                                   {A_DIM, "dim"}};
constexpr attr_t kJoinableBits = A_BOLD | A_REVERSE | A_UNDERLINE | A_BLINK | A_DIM;

// A change of colours and of the attributes above alone: the foreground,
// background and attributes that change, in one SGR sequence where the
// terminal's own sequences are SGR ones; an attribute going off (and a
// bright foreground going plain, which some terminals show as bold) first
// resets them all. False where that does not apply (the line-drawing set,
// a string the terminal lacks).
bool JoinedStyle(attr_t from_attr, short from, attr_t to_attr, short to, std::string* out) {
  const char* setaf = Capability("setaf");
  const char* setab = Capability("setab");
  const char* reset = Capability("sgr0");
  short from_fg = -1, from_bg = -1, to_fg = -1, to_bg = -1;
  if (((from_attr | to_attr) & ~kJoinableBits) != 0 || reset == nullptr ||
      ((from != 0 || to != 0) && (setaf == nullptr || setab == nullptr)) ||
      (from != 0 && (pair_content(from, &from_fg, &from_bg) != OK || from_fg < 0 || from_bg < 0)) ||
      (to != 0 && (pair_content(to, &to_fg, &to_bg) != OK || to_fg < 0 || to_bg < 0))) {
    return false;
  }
  for (const Attribute& a : kJoinable) {
    if ((to_attr & a.bit) != 0 && Capability(a.capability) == nullptr) return false;
  }
  // To the terminal's own colours only through the reset.
  if ((from_attr & ~to_attr) != 0 || (from_fg >= 8 && to_fg < 8) || (to == 0 && from != 0)) {
    *out += Expand(reset);  // everything off: what is wanted set again
    from_attr = 0;
    from_fg = from_bg = -1;
  }
  std::string pieces[std::size(kJoinable) + 2];
  size_t n = 0;
  for (const Attribute& a : kJoinable) {
    if ((to_attr & ~from_attr & a.bit) != 0) pieces[n++] = Expand(Capability(a.capability));
  }
  if (to != 0 && to_fg != from_fg) Fill(setaf, to_fg, 0, &pieces[n++]);
  if (to != 0 && to_bg != from_bg) Fill(setab, to_bg, 0, &pieces[n++]);
  AppendJoined(pieces, static_cast<int>(n), out);
  return true;
}

// Curses composes the attribute change from what it last sent; a change of
// colours and plain attributes goes as what changes (curses would reset all
// attributes first and send each colour on its own), and curses' record of
// what was sent follows it, as it does a reset the writer sent itself (out
// null).
void SetStyle(uint32_t attr, int16_t pair, std::string* out) {
  const auto attributes = static_cast<attr_t>(attr);
  const bool sent = out == nullptr || JoinedStyle(style_attr, style_pair, attributes, pair, out);
  tputs_sink = out;
  vid_puts(attributes, pair, nullptr, sent ? DropChar : CollectChar);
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
  caps.move_left = Expand(Capability("cub1"));
  caps.move_to = Text("cup");
  caps.move_to_column = Text("hpa");
  caps.set_region = Text("csr");
  caps.erase_in_colour = tigetflag("bce") > 0;
  caps.blank_attributes = A_BOLD;
  caps.last_cell_scrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  caps.set_style = SetStyle;
  return caps;
}

}  // namespace terminal::terminfo
