// SHA-1 (FIPS 180-4), for the name-based check ids alone (a UUID of
// version 5 is defined on it): no secret depends on it, so its known
// weakness against collisions made on purpose does not matter here, and
// the programs need no cryptographic library for it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace records {

using Sha1Digest = std::array<uint8_t, 20>;

// The digest of the bytes of the parts, one after the other.
Sha1Digest Sha1(std::initializer_list<std::string_view> parts);

}  // namespace records
