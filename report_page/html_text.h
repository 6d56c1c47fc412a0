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

}  // namespace report_page
