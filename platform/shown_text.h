// Text from outside the program (a file's keys and values, a file name, a
// variable) as a one-line message shows it: whatever bytes it holds, the
// message stays one line, of a length a terminal shows, and sends the
// terminal no control sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The most of a value that a message shows.
inline constexpr size_t kMaxShownValue = 48;
// The most of a name (a key, a file name) that a message shows.
inline constexpr size_t kMaxShownName = 400;

// Control bytes as \xNN (also the C1 controls U+0080 to U+009F and every
// byte that is no part of a well-formed UTF-8 character), and cut with "..."
// after at most limit bytes of s (never inside a UTF-8 character).
std::string ShownText(std::string_view s, size_t limit);

}  // namespace platform
