/*
 * Checks that decoding a whole view and decoding byte by byte read the same characters, with
 * U+FFFD for ill-formed input. One table drives both decoders, the character count, the repair and
 * the well-formedness test. The byte decoder keeps state between calls and may ask for a byte
 * again. A second test cuts text by characters.
 */
#include "platform/base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

// The characters text reads as, U+FFFD for each ill-formed piece.
std::u32string Characters(std::string_view text) {
  std::u32string characters;
  while (!text.empty()) {
    const Utf8Character decoded = DecodeUtf8(text);
    characters += decoded.character;
    // Ill-formed input must report a length of at least one too, or the loop would not end.
    text.remove_prefix(decoded.length);
  }
  return characters;
}

// The same text fed a byte at a time, each byte fed again when asked.
std::u32string FedCharacters(std::string_view text) {
  std::u32string characters;
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size();) {
    char32_t character = 0;
    bool reuse = false;
    switch (decoder.Feed(static_cast<std::uint8_t>(text[i]), character, reuse)) {
      case Utf8Decoder::Result::kDone:
        characters += character;
        break;
      case Utf8Decoder::Result::kInvalid:
        characters += kReplacementCharacter;
        break;
      case Utf8Decoder::Result::kNeedMore:
        break;
    }
    // A byte that breaks one sequence can begin the next: in F0 9F C3 B6, C3 ends the first piece
    // and is fed again to start U+00F6.
    if (!reuse) ++i;
  }
  if (decoder.Pending()) characters += kReplacementCharacter;
  return characters;
}

TEST(Utf8, EachIllFormedPieceIsOneReplacement) {
  constexpr char32_t kRep = kReplacementCharacter;
  struct Case {
    const char* name;
    std::string text;
    std::u32string characters;
  };
  // E2 82 begins a valid sequence, so both bytes share one replacement; E0 80 begins none, so its
  // bytes are replaced singly.
  const Case cases[] = {
      {"ASCII", "a/Z", U"a/Z"},
      {"two, three and four bytes", "\xC3\xB6\xE2\x82\xAC\xF0\x9F\x98\x80",
       U"\u00F6\u20AC\U0001F600"},
      {"the ends of the range", "\xC2\x80\xF4\x8F\xBF\xBF", U"\u0080\U0010FFFF"},
      {"stray continuation", "a\x80z", {U'a', kRep, U'z'}},
      {"byte that begins nothing", "\xFF\xC0\xF5", {kRep, kRep, kRep}},
      {"overlong two bytes", "\xC0\xAF", {kRep, kRep}},
      {"overlong three bytes", "\xE0\x80\xAF", {kRep, kRep, kRep}},
      {"surrogate", "\xED\xA0\x80", {kRep, kRep, kRep}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {kRep, kRep, kRep, kRep}},
      {"cut before ASCII", "\xE2\x82z", {kRep, U'z'}},
      {"cut before a lead byte", "\xF0\x9F\xC3\xB6", {kRep, U'\u00F6'}},
      {"cut at the end", "a\xF0\x9F\x98", {U'a', kRep}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Characters(c.text), c.characters);
    EXPECT_EQ(FedCharacters(c.text), c.characters) << "fed a byte at a time";
    EXPECT_EQ(Utf8Length(c.text), c.characters.size());
    std::string encoded;
    for (const char32_t character : c.characters) AppendUtf8(encoded, character);
    EXPECT_EQ(WellFormedUtf8(c.text), encoded);
    // Encoding the expected characters gives the input back just when nothing was replaced.
    EXPECT_EQ(IsWellFormedUtf8(c.text), encoded == c.text);
  }
}

TEST(Utf8, CutsKeepWholeCharacters) {
  const std::string text = "K\xC3\xB6ln \xE2\x82\xAC";  // "Köln €", 6 characters
  EXPECT_EQ(Utf8Prefix(text, 2), "K\xC3\xB6");
  EXPECT_EQ(Utf8Prefix(text, 9), text);
  EXPECT_EQ(CutRight(text, 6), text);
  // The ellipsis counts toward the limit: 3 leaves K, U+00F6 and the ellipsis.
  EXPECT_EQ(CutRight(text, 3), "K\xC3\xB6\xE2\x80\xA6");
  EXPECT_EQ(CutRight(text, 0), "");
  EXPECT_EQ(CutLeft(text, 3), "\xE2\x80\xA6 \xE2\x82\xAC");
  EXPECT_EQ(CutLeft(text, 0), "");
  EXPECT_EQ(Utf8Length(CutLeft(text, 4)), 4U);
}

}  // namespace
}  // namespace type7402
