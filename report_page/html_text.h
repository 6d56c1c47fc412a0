// Text from outside the program (a card's serial and memory, an expect
// file, host and user names, a stored report) made safe for a page: the
// characters HTML gives a meaning escaped, and every byte that is a control
// (C0, DEL, C1), a backslash or no part of valid UTF-8 shown as \xNN, so
// nothing can open an element, end an attribute or hide in the text. The
// same escaping serves text, attribute values and SVG text.
#pragma once

#include <string>
#include <string_view>

namespace report_page {

std::string Escaped(std::string_view text);

}  // namespace report_page
