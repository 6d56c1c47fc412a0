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
