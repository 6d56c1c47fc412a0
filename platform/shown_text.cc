#include "platform/shown_text.h"

namespace platform {

std::string ShownText(std::string_view s, size_t limit) {
  size_t cut = s.size();
  if (cut > limit) {
    cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : s.substr(0, cut)) {
    if (c < 0x20 || c == 0x7F) {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 0xF];
    } else {
      text += static_cast<char>(c);
    }
  }
  if (cut < s.size()) text += "...";
  return text;
}

}  // namespace platform
