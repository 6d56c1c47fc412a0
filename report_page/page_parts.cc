#include "report_page/page_parts.h"

#include <cstdio>

#include "platform/utc_time.h"
#include "report_page/html_text.h"
#include "report_page/page_style.h"
#include "report_page/page_words.h"

namespace report_page {

std::string Document(std::string_view title, std::string_view body, std::string_view extra_style) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"";
  page += Say(Word::kLanguage);
  page +=
      "\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += Escaped(title);
  page += "</title>\n<style>";
  page += PageStyle();
  page += extra_style;
  page += "</style>\n</head>\n<body>\n<main>\n";
  page += body;
  page += "</main>\n</body>\n</html>\n";
  return page;
}

void Append(std::string& out, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) out += part;
}

std::string Figure(std::optional<double> value, const char* format) {
  if (!value) return "";
  char text[64];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

std::string CssString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z') || byte == ' ') {
      out += static_cast<char>(byte);
      ++i;
      continue;
    }
    // One character: its code point from its UTF-8 bytes (a stray byte
    // stands for itself).
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    uint32_t point = length == 1 ? byte : byte & (0x7F >> length);
    size_t taken = 1;
    while (taken < length && i + taken < text.size() &&
           (static_cast<unsigned char>(text[i + taken]) & 0xC0) == 0x80) {
      point = (point << 6) | (static_cast<unsigned char>(text[i + taken]) & 0x3F);
      ++taken;
    }
    if (taken != length) point = byte;  // cut short: the byte alone
    if (point == 0) point = 0xFFFD;     // CSS takes no NUL
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\%X ", static_cast<unsigned>(point));
    out += escape;
    i += taken != length ? 1 : length;
  }
  return out + "\"";
}

std::string HexAddress(long long address) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%03llX", address);
  return text;
}

std::optional<std::string> LocalTimeOfUtc(std::string_view iso) {
  const auto at = platform::ParseTime(iso);
  if (!at) return std::nullopt;
  return platform::FormatLocal(*at);
}

std::string LocalTimeNow() {
  return platform::FormatLocal(platform::NowMicroseconds());
}

}  // namespace report_page
