// The SHA-256 digest of a file's text, as 64 lower-case hex digits: what a
// report names a file it was judged against by, so the limits behind a
// verdict can be traced to the very file.
#pragma once

#include <string>
#include <string_view>

namespace toml_file {

std::string Sha256Hex(std::string_view bytes);

}  // namespace toml_file
