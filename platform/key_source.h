// Something that hands out typed keys one at a time, waiting for each.
#pragma once

#include <cstdint>

namespace platform {

class KeySource {
 public:
  // Takes the oldest key, waiting for one; a key without a character code
  // arrives as two keys, 0 and its PC scan code.
  virtual uint8_t ReadKey() = 0;

 protected:
  ~KeySource() = default;
};

}  // namespace platform
