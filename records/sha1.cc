#include "records/sha1.h"

#include <cstddef>

namespace records {
namespace {

uint32_t Rotated(uint32_t value, int by) {
  return (value << by) | (value >> (32 - by));
}

class Sha1State {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      block_[filled_++] = static_cast<uint8_t>(c);
      if (filled_ == block_.size()) Compress();
    }
    length_ += bytes.size();
  }

  Sha1Digest Finish() {
    const uint64_t bits = length_ * 8;
    block_[filled_++] = 0x80;
    if (filled_ > 56) {
      while (filled_ < block_.size()) block_[filled_++] = 0;
      Compress();
    }
    while (filled_ < 56) block_[filled_++] = 0;
    for (int i = 7; i >= 0; --i) block_[filled_++] = static_cast<uint8_t>(bits >> (8 * i));
    Compress();
    Sha1Digest digest{};
    for (size_t i = 0; i < digest.size(); ++i) {
      digest[i] = static_cast<uint8_t>(h_[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
  }

 private:
  void Compress() {
    std::array<uint32_t, 80> w{};
    for (size_t t = 0; t < 16; ++t) {
      w[t] = static_cast<uint32_t>(block_[4 * t]) << 24 |
             static_cast<uint32_t>(block_[4 * t + 1]) << 16 |
             static_cast<uint32_t>(block_[4 * t + 2]) << 8 | block_[4 * t + 3];
    }
    for (size_t t = 16; t < 80; ++t) w[t] = Rotated(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (size_t t = 0; t < 80; ++t) {
      uint32_t f = 0, k = 0;
      if (t < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (t < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (t < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      const uint32_t next = Rotated(a, 5) + f + e + k + w[t];
      e = d;
      d = c;
      c = Rotated(b, 30);
      b = a;
      a = next;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    filled_ = 0;
  }

  std::array<uint32_t, 5> h_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::array<uint8_t, 64> block_{};
  size_t filled_ = 0;
  uint64_t length_ = 0;
};

}  // namespace

Sha1Digest Sha1(std::initializer_list<std::string_view> parts) {
  Sha1State state;
  for (const std::string_view part : parts) state.Add(part);
  return state.Finish();
}

}  // namespace records
