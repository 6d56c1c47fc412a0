// The card's possible base ports in the test program, chosen by the keys
// "0".."7" of its start-up dialog, and their screen labels (kept side by
// side, not computed from the number).
#pragma once

#include <cstdint>

namespace aiotest {

inline constexpr int kCardCount = 8;
inline constexpr uint16_t kCardAddresses[kCardCount] = {0x200, 0x210, 0x220, 0x230,
                                                        0x300, 0x310, 0x320, 0x3F8};
inline constexpr const char* kCardLabels[kCardCount] = {"200H", "210H", "220H", "230H",
                                                        "300H", "310H", "320H", "3F8H"};

}  // namespace aiotest
