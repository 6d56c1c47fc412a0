#include "terminal/cp437.h"

#include <array>

namespace terminal::cp437 {
namespace {

// The glyphs of the bytes 0..31 (0 is shown blank).
constexpr std::array<char16_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24
};

constexpr char16_t kHouse = 0x2302;  // the glyph of 127

// The glyphs of the bytes 128..255.
constexpr std::array<char16_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248
};

// Nearest ASCII of the bytes 0..31, and of 128..255 (8 per group).
constexpr char kLowAscii[] = " oo****.#o#\?\?\?\?*><|!\?\?-|^v><L-^v";
constexpr char kHighAscii[] =
    "Cueaaaac"
    "eeeiiiAA"
    "EaAooouu"
    "yOUcLYPf"
    "aiounNao"
    "?--\?\?!<>"
    "###|++++"
    "++|+++++"
    "++++-+++"
    "+++++-++"
    "++++++++"
    "+++#####"
    "asGpSsut"
    "FOOd8fen"
    "=?><||/~"
    "o..vn2# ";
static_assert(sizeof kLowAscii == 33 && sizeof kHighAscii == 129);

}  // namespace

char32_t ToUnicode(uint8_t c) {
  if (c < 32) return kLowGlyphs[c];
  if (c < 127) return c;
  if (c == 127) return kHouse;
  return kHighGlyphs[c - 128];
}

int FromUnicode(char32_t u) {
  if (u >= 32 && u < 127) return static_cast<int>(u);
  for (int i = 0; i < 128; ++i) {
    if (kHighGlyphs[i] == u) return 128 + i;
  }
  return -1;
}

// clang-format off: one line per shape reads as a table.
AcsGlyph ToAcs(uint8_t c) {
  switch (c) {
    case 218:
    case 201:
    case 213:
    case 214:
      return AcsGlyph::kUpperLeft;  // ┌ ╔ ╒ ╓
    case 191:
    case 187:
    case 184:
    case 183:
      return AcsGlyph::kUpperRight;  // ┐ ╗ ╕ ╖
    case 192:
    case 200:
    case 212:
    case 211:
      return AcsGlyph::kLowerLeft;  // └ ╚ ╘ ╙
    case 217:
    case 188:
    case 190:
    case 189:
      return AcsGlyph::kLowerRight;  // ┘ ╝ ╛ ╜
    case 196:
    case 205:
      return AcsGlyph::kHorizontal;  // ─ ═
    case 179:
    case 186:
      return AcsGlyph::kVertical;  // │ ║
    case 195:
    case 204:
    case 198:
    case 199:
      return AcsGlyph::kTeeRight;  // ├ ╠ ╞ ╟
    case 180:
    case 185:
    case 181:
    case 182:
      return AcsGlyph::kTeeLeft;  // ┤ ╣ ╡ ╢
    case 194:
    case 203:
    case 209:
    case 210:
      return AcsGlyph::kTeeDown;  // ┬ ╦ ╤ ╥
    case 193:
    case 202:
    case 207:
    case 208:
      return AcsGlyph::kTeeUp;  // ┴ ╩ ╧ ╨
    case 197:
    case 206:
    case 216:
    case 215:
      return AcsGlyph::kCross;  // ┼ ╬ ╪ ╫
    case 176:
      return AcsGlyph::kBoard;  // ░
    case 177:
    case 178:
      return AcsGlyph::kCheckerBoard;  // ▒ ▓
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
    case 254:  // █ ▄ ▌ ▐ ▀ ■
      return AcsGlyph::kBlock;
    case 4:
      return AcsGlyph::kDiamond;  // ♦
    case 7:
    case 249:
    case 250:
      return AcsGlyph::kBullet;  // • ∙ ·
    case 248:
      return AcsGlyph::kDegree;  // °
    case 241:
      return AcsGlyph::kPlusMinus;  // ±
    case 243:
      return AcsGlyph::kLessEqual;  // ≤
    case 242:
      return AcsGlyph::kGreaterEqual;  // ≥
    case 227:
      return AcsGlyph::kPi;  // π
    case 156:
      return AcsGlyph::kSterling;  // £
    case 27:
    case 17:
      return AcsGlyph::kArrowLeft;  // ← ◄
    case 26:
    case 16:
      return AcsGlyph::kArrowRight;  // → ►
    case 24:
    case 30:
      return AcsGlyph::kArrowUp;  // ↑ ▲
    case 25:
    case 31:
      return AcsGlyph::kArrowDown;  // ↓ ▼
    default:
      return AcsGlyph::kNone;
  }
}
// clang-format on

char ToAscii(uint8_t c) {
  if (c < 32) return kLowAscii[c];
  if (c < 127) return static_cast<char>(c);
  if (c == 127) return '?';
  return kHighAscii[c - 128];
}

}  // namespace terminal::cp437
