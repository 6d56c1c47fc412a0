#include "platform/shown_text.h"

namespace platform {
namespace {

// The length of the UTF-8 character that starts at s[i], or 0 when no
// well-formed one does (a stray continuation byte, a cut or overlong
// sequence, a byte no UTF-8 text holds).
size_t CharacterLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = byte(i + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F) || (lead == 0xED && second > 0x9F)) {
    return 0;  // overlong, beyond U+10FFFF, or a UTF-16 surrogate
  }
  return length;
}

void Escape(unsigned char c, std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  text += "\\x";
  text += kHex[c >> 4];
  text += kHex[c & 0xF];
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
  for (size_t i = 0; i < shown.size();) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) {
        Escape(c, text);
      } else {
        text += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The C1 controls (U+0080 to U+009F, 0xC2 0x80..0x9F) are control
    // sequences to a terminal too; a byte of no character may be read as one.
    const size_t length = CharacterLength(shown, i);
    const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(shown[i + 1]) < 0xA0;
    if (length == 0 || c1) {
      for (size_t k = 0; k < (c1 ? 2 : 1); ++k)
        Escape(static_cast<unsigned char>(shown[i + k]), text);
      i += c1 ? 2 : 1;
    } else {
      text.append(shown.substr(i, length));
      i += length;
    }
  }
  if (cut < s.size()) text += "...";
  return text;
}

}  // namespace platform
