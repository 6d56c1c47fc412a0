#include "platform/shown_text.h"

namespace platform {
namespace {

// The length and code point of the UTF-8 character that starts at s[i];
// length 0 when no well-formed one does (a stray continuation byte, a cut
// or overlong sequence, a UTF-16 surrogate, a byte no UTF-8 text holds).
struct Character {
  size_t length = 0;
  uint32_t point = 0;
};

Character CharacterAt(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  Character c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    c = {2, lead & 0x1Fu};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    c = {3, lead & 0x0Fu};
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    c = {4, lead & 0x07u};
  } else {
    return {};
  }
  if (i + c.length > s.size()) return {};
  for (size_t k = 1; k < c.length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    c.point = c.point << 6 | (byte(i + k) & 0x3Fu);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c.point < smallest[c.length] || c.point > 0x10FFFF ||
      (c.point >= 0xD800 && c.point <= 0xDFFF)) {
    return {};
  }
  return c;
}

// The characters that change the order in which text around them is shown
// (bidirectional marks, embeddings, overrides and isolates) or are not shown
// at all (zero-width spaces and joiners, the word joiner, the byte-order
// mark): text holding them does not read as the characters it holds.
bool ReordersOrHides(uint32_t point) {
  return point == 0x061C || (point >= 0x200B && point <= 0x200F) ||
         (point >= 0x202A && point <= 0x202E) || point == 0x2060 ||
         (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF;
}

constexpr char kHex[] = "0123456789ABCDEF";

void AppendByte(std::string& text, unsigned char c) {
  text += "\\x";
  text += kHex[c >> 4];
  text += kHex[c & 0xF];
}

void AppendPoint(std::string& text, uint32_t point) {
  text += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) text += kHex[(point >> shift) & 0xF];
}

}  // namespace

std::string ShownText(std::string_view s, size_t limit) {
  size_t cut = s.size();
  if (cut > limit) {
    cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  }
  const std::string_view shown = s.substr(0, cut);
  std::string text;
  text.reserve(shown.size());
  for (size_t i = 0; i < shown.size();) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        AppendByte(text, c);
      } else {
        text += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const Character character = CharacterAt(shown, i);
    if (character.length == 0) {
      AppendByte(text, c);
      ++i;
      continue;
    }
    // The C1 controls are control sequences to a terminal (U+009B is CSI).
    if (character.point < 0xA0) {
      AppendByte(text, c);
      AppendByte(text, static_cast<unsigned char>(shown[i + 1]));
    } else if (ReordersOrHides(character.point)) {
      AppendPoint(text, character.point);
    } else {
      text.append(shown.substr(i, character.length));
    }
    i += character.length;
  }
  if (cut < s.size()) text += "...";
  return text;
}

std::string ShownBytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      AppendByte(text, byte);
    }
  }
  return text;
}

}  // namespace platform
