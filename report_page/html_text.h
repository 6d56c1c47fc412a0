// Text from outside the program (a card's serial and memory, an expect
// file, host and user names, a stored report) made safe for a page: shown
// as every listing shows it (platform/shown_text.h: controls and bytes of no
// UTF-8 character as \xNN, characters that reorder or hide text as \uNNNN),
// then the characters HTML gives a meaning escaped, so nothing can open an
// element, end an attribute or hide in the text. The same escaping serves
// text, attribute values and SVG text. A backslash stays as it is: the check
// report's own text already shows the card's bytes that way (serial
// "\xFF..."), and escaping it again would hide them.
#pragma once

#include <string>
#include <string_view>

namespace report_page {

std::string Escaped(std::string_view text);

// Escaped, and cut after about max_bytes with an ellipsis where longer (at
// a character's start), so an imported megabyte of a name keeps a page to
// its sheets; the store keeps the text whole.
std::string EscapedShort(std::string_view text, size_t max_bytes);

// The lengths the pages cut at: a name (station, operator, check, program,
// serial) and a check's evidence.
inline constexpr size_t kNameBytes = 32;
inline constexpr size_t kEvidenceBytes = 4000;

}  // namespace report_page
