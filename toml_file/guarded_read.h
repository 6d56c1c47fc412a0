// A TOML file read without trusting it, before and while it is parsed: only
// a regular file (a FIFO or a device is refused without blocking on it), at
// most kMaxFileBytes, and keys, tables and arrays that nest deeper than
// kMaxNesting are refused before the TOML parser, which recurses on them,
// sees them. Faults throw FileError with the one-line message of
// toml_file/file_error.h.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "toml_file/file_error.h"

namespace toml_file {

inline constexpr size_t kMaxFileBytes = 1024 * 1024;
inline constexpr int kMaxNesting = 32;

// The file's text; kind names such a file, with its article, in a refusal
// ("a bench file": "is a FIFO, not a bench file").
std::string ReadText(const Reporter& reporter, std::string_view kind);

// Fails at the first place where the text nests deeper than kMaxNesting
// levels: the parts of the current table header, of a dotted key and the
// open arrays and inline tables together.
void CheckNesting(const Reporter& reporter, std::string_view text);

// Parses text checked by CheckNesting; a syntax error fails as
// "<file>:<line>: not TOML: <what the parser says>".
toml::table Parse(const Reporter& reporter, std::string_view text);

// The three in turn: the file reporter names, read, checked and parsed.
toml::table ReadFile(const Reporter& reporter, std::string_view kind);

}  // namespace toml_file
