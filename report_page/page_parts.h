// The pieces both pages are made of: the document around a body, figures
// as text, and times as the reader's local time with its zone.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace report_page {

// The whole page: doctype, UTF-8, the viewport for a phone, the style
// sheet, title (escaped here) and body (markup, already escaped).
// extra_style: rules of this page alone, after the sheet's own.
std::string Document(std::string_view title, std::string_view body,
                     std::string_view extra_style = {});

// Appends the parts to out, one after the other: rows are built in place,
// without a temporary string for each concatenation.
void Append(std::string& out, std::initializer_list<std::string_view> parts);

// printf-formatted; "" for none.
std::string Figure(std::optional<double> value, const char* format);

// Text as a quoted CSS string: letters, digits and spaces as they are,
// every other character as a CSS escape (\3C  for "<"). text is UTF-8.
std::string CssString(std::string_view text);

// "0x200".
std::string HexAddress(long long address);

// An ISO 8601 time with its zone, as aiocheck writes it ("2026-12-25T12:34:56.250Z"),
// shown in local time with the zone ("2026-12-25 13:34:56 CET"); nullopt
// when it is no such time.
std::optional<std::string> LocalTimeOfUtc(std::string_view iso);

// Now, shown the same way.
std::string LocalTimeNow();

}  // namespace report_page
