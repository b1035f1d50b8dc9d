#include "platform/base/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/base/utf8.h"

namespace type7402 {
namespace {

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {1, "\xE2\x98\xBA"},   {16, "\xE2\x96\xBA"},  {65, "A"},
      {127, "\xE2\x8C\x82"}, {142, "\xC3\x84"},     {143, "\xC3\x85"},
      {153, "\xC3\x96"},     {155, "\xC2\xA2"},     {178, "\xE2\x96\x93"},
      {186, "\xE2\x95\x91"}, {201, "\xE2\x95\x94"}, {205, "\xE2\x95\x90"},
      {218, "\xE2\x94\x8C"}, {225, "\xC3\x9F"},     {254, "\xE2\x96\xA0"},
      {255, "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
  }
  EXPECT_EQ(Cp437ToUtf8(std::string(1, '\0')), " ");
}

TEST(Cp437Test, EveryGlyphMapsBackToItsByte) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t character = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(seen.insert(character).second) << "glyph used twice";
    EXPECT_EQ(UnicodeToCp437(character), std::optional<std::uint8_t>(byte));
  }
}

TEST(Cp437Test, Utf8TextToScreenBytes) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"plain ASCII", "Ab 1", "Ab 1"},
      {"Nordic capitals", "\xC3\x85se \xC3\x96l \xC3\x84", "\x8Fse \x99l \x8E"},
      {"o-slash of the Nordic page", "\xC3\xB8\xC3\x98", "\x9B\x9D"},
      {"box drawing", "\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},
      {"not on the screen", "\xE2\x82\xAC!", "?!"},
      {"cut off", "ab\xC3", std::nullopt},
      {"stray continuation", "\x85se", std::nullopt},
      {"overlong slash", "\xC0\xAF", std::nullopt},
      {"overlong three bytes", "\xE0\x80\xAF", std::nullopt},
      {"surrogate", "\xED\xA0\x80", std::nullopt},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"code page 437 bytes",
       "\x8F"
       "se",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp437(c.utf8), c.bytes);
  }
}

TEST(Cp437Test, DecoderResyncsOnALeadByte) {
  Utf8Decoder decoder;
  char32_t character = 0;
  bool reuse = false;
  EXPECT_EQ(decoder.Feed(0xC3, character, reuse), Utf8Decoder::Result::kNeedMore);
  EXPECT_EQ(decoder.Feed(0xC3, character, reuse), Utf8Decoder::Result::kInvalid);
  EXPECT_TRUE(reuse);
  EXPECT_EQ(decoder.Feed(0xC3, character, reuse), Utf8Decoder::Result::kNeedMore);
  EXPECT_EQ(decoder.Feed(0x96, character, reuse), Utf8Decoder::Result::kDone);
  EXPECT_EQ(character, U'\u00D6');
}

TEST(Cp437Test, AsciiLookAlikes) {
  struct Case {
    std::uint8_t byte;
    LineGlyph line;
    char ascii;
  };
  const Case cases[] = {
      {201, LineGlyph::kUpperLeft, '+'},  {187, LineGlyph::kUpperRight, '+'},
      {200, LineGlyph::kLowerLeft, '+'},  {188, LineGlyph::kLowerRight, '+'},
      {218, LineGlyph::kUpperLeft, '+'},  {217, LineGlyph::kLowerRight, '+'},
      {205, LineGlyph::kHorizontal, '-'}, {196, LineGlyph::kHorizontal, '-'},
      {186, LineGlyph::kVertical, '|'},   {179, LineGlyph::kVertical, '|'},
      {199, LineGlyph::kTeeLeft, '+'},    {182, LineGlyph::kTeeRight, '+'},
      {209, LineGlyph::kTeeTop, '+'},     {207, LineGlyph::kTeeBottom, '+'},
      {206, LineGlyph::kCross, '+'},      {178, LineGlyph::kShade, '#'},
      {219, LineGlyph::kBlock, '#'},      {'x', LineGlyph::kNone, 'x'},
      {153, LineGlyph::kNone, 'O'},       {134, LineGlyph::kNone, 'a'},
      {16, LineGlyph::kNone, '>'},        {0, LineGlyph::kNone, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const AsciiGlyph glyph = Cp437ToAscii(c.byte);
    EXPECT_EQ(glyph.line, c.line);
    EXPECT_EQ(glyph.ascii, c.ascii);
  }
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char ascii = Cp437ToAscii(static_cast<std::uint8_t>(byte)).ascii;
    EXPECT_TRUE(ascii >= ' ' && ascii <= '~');
  }
}

}  // namespace
}  // namespace type7402
