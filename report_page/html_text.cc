#include "report_page/html_text.h"

#include "platform/shown_text.h"

namespace report_page {

std::string Escaped(std::string_view text) {
  const std::string shown = platform::ShownText(text);
  std::string out;
  out.reserve(shown.size());
  for (const char c : shown) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapedShort(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return Escaped(text);
  size_t cut = max_bytes;
  // Back to the start of a character (UTF-8 continuation bytes are
  // 10xxxxxx, at most three of them); bytes of no character are cut as
  // they come.
  for (int back = 0; back < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) {
    --cut;
  }
  return Escaped(text.substr(0, cut)) + "\u2026";
}

}  // namespace report_page
