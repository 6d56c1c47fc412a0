#include "sim/model/card_faults.h"

#include <stdexcept>
#include <string>

namespace sim {

StuckBits::StuckBits(const std::vector<StuckBit>& bits, int width) {
  for (const StuckBit& stuck : bits) {
    if (stuck.bit < 0 || stuck.bit >= width) {
      throw std::invalid_argument("bit " + std::to_string(stuck.bit) + " is not 0.." +
                                  std::to_string(width - 1));
    }
    if (stuck.level != 0 && stuck.level != 1) {
      throw std::invalid_argument("level " + std::to_string(stuck.level) + " is not 0 or 1");
    }
    const auto mask = static_cast<uint16_t>(1u << stuck.bit);
    keep_ = static_cast<uint16_t>(keep_ & ~mask);
    set_ = static_cast<uint16_t>(stuck.level ? set_ | mask : set_ & ~mask);
  }
}

std::vector<uint16_t> TiedGroups(const std::vector<LinePair>& pairs, int first, int count) {
  const auto check = [&](int line) {
    if (line < first || line >= first + count) {
      throw std::invalid_argument("line " + std::to_string(line) + " is not " +
                                  std::to_string(first) + ".." + std::to_string(first + count - 1));
    }
  };
  std::vector<uint16_t> groups;
  for (const LinePair& pair : pairs) {
    check(pair.a);
    check(pair.b);
    if (pair.a == pair.b) {
      throw std::invalid_argument("line " + std::to_string(pair.a) + " is paired with itself");
    }
    // The new pair's mask swallows every group that shares a line with it.
    auto joined = static_cast<uint16_t>((1u << (pair.a - first)) | (1u << (pair.b - first)));
    std::erase_if(groups, [&](uint16_t group) {
      if ((group & joined) == 0) return false;
      joined = static_cast<uint16_t>(joined | group);
      return true;
    });
    groups.push_back(joined);
  }
  return groups;
}

}  // namespace sim
