// The one owner of how text from outside the program (a file's keys and
// values, a file name, a variable, a card's serial, a stored report) is
// shown, in a message, a page or a listing: whatever bytes it holds, what is
// shown stays one line, sends a terminal no control sequence, and shows its
// characters in the order they are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The most of a value that a message shows.
inline constexpr size_t kMaxShownValue = 48;
// The most of a name (a key, a file name) that a message shows.
inline constexpr size_t kMaxShownName = 400;

// s as shown, cut with "..." after at most limit bytes of it (never inside a
// UTF-8 character). Shown as \xNN (upper-case hex digits): the control bytes
// (C0, DEL), both bytes of a C1 control (U+0080 to U+009F) and every byte
// that is no part of a well-formed UTF-8 character. Shown as \uNNNN: the
// characters that reorder or hide text (U+061C, U+200B to U+200F, U+202A to
// U+202E, U+2060, U+2066 to U+2069, U+FEFF), so that "VX\u202E1000" cannot
// read as "VX0001". Everything else, the backslash too, stays as it is.
std::string ShownText(std::string_view s, size_t limit = SIZE_MAX);

// Bytes that a device holds (a card's serial number) as text that reads
// back to them: printable ASCII as itself, every other byte and the
// backslash as \xNN, in the same form as ShownText.
std::string ShownBytes(std::string_view bytes);

}  // namespace platform
