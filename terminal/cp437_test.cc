#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string_view>

namespace terminal::cp437 {
namespace {

// bytes(range(128, 256)).decode("cp437") from Python's codec, as the
// compiler reads it from this UTF-8 source.
constexpr std::u32string_view kHighHalf =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// The glyphs of the control bytes 0..31 (0 blank).
constexpr std::u32string_view kLowHalfGlyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

TEST(Cp437, GlyphsOfEveryByte) {
  ASSERT_EQ(kHighHalf.size(), 128u);
  ASSERT_EQ(kLowHalfGlyphs.size(), 32u);
  for (int b = 0; b < 256; ++b) {
    char32_t expected = b < 32     ? kLowHalfGlyphs[b]
                        : b < 127  ? static_cast<char32_t>(b)
                        : b == 127 ? U'⌂'
                                   : kHighHalf[b - 128];
    EXPECT_EQ(ToUnicode(static_cast<uint8_t>(b)), expected) << "byte " << b;
  }
  EXPECT_EQ(ToUnicode(230), U'µ');
}

TEST(Cp437, FromUnicodeFindsEveryPrintableByte) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    EXPECT_EQ(FromUnicode(ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  // Glyphs the PC only shows for control bytes, and characters it lacks.
  for (char32_t u : {U'☺', U'⌂', U'€', U'\n', U'\0', U'\u0080', U'😀'}) {
    EXPECT_EQ(FromUnicode(u), -1) << static_cast<uint32_t>(u);
  }
}

TEST(Cp437, AsciiFallbackIsPrintableAndNear) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_TRUE(std::isprint(static_cast<unsigned char>(ToAscii(static_cast<uint8_t>(b)))))
        << "byte " << b;
  }
  struct Case {
    uint8_t byte;
    char ascii;
  };
  for (Case c : std::initializer_list<Case>{{'A', 'A'},
                                            {0, ' '},
                                            {130, 'e'},   // é
                                            {142, 'A'},   // Ä
                                            {230, 'u'},   // µ
                                            {201, '+'},   // ╔
                                            {205, '-'},   // ═
                                            {186, '|'},   // ║
                                            {219, '#'},   // █
                                            {255, ' '},   // no-break space
                                            {171, '?'}})  // ½
  {
    EXPECT_EQ(ToAscii(c.byte), c.ascii) << "byte " << int{c.byte};
  }
}

// Every box-drawing glyph has a line-drawing stand-in, drawn in ASCII as a
// line or a corner.
TEST(Cp437, BoxDrawingGlyphsHaveLineSymbols) {
  int box_glyphs = 0;
  for (int b = 128; b < 256; ++b) {
    char32_t u = kHighHalf[b - 128];
    if (u < 0x2500 || u > 0x257F) continue;
    ++box_glyphs;
    AcsGlyph acs = ToAcs(static_cast<uint8_t>(b));
    EXPECT_NE(acs, AcsGlyph::kNone) << "byte " << b;
    const char line = acs == AcsGlyph::kHorizontal ? '-' : acs == AcsGlyph::kVertical ? '|' : '+';
    EXPECT_EQ(ToAscii(static_cast<uint8_t>(b)), line) << "byte " << b;
  }
  EXPECT_EQ(box_glyphs, 40);  // U+2500..U+257F glyphs in code page 437

  struct Case {
    uint8_t byte;
    AcsGlyph acs;
  };
  for (Case c : std::initializer_list<Case>{{201, AcsGlyph::kUpperLeft},
                                            {188, AcsGlyph::kLowerRight},
                                            {204, AcsGlyph::kTeeRight},
                                            {181, AcsGlyph::kTeeLeft},
                                            {206, AcsGlyph::kCross},
                                            {248, AcsGlyph::kDegree},
                                            {26, AcsGlyph::kArrowRight},
                                            {'+', AcsGlyph::kNone},
                                            {230, AcsGlyph::kNone}}) {
    EXPECT_EQ(ToAcs(c.byte), c.acs) << "byte " << int{c.byte};
  }
}

}  // namespace
}  // namespace terminal::cp437
