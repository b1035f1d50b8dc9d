#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace type7402 {

// Code page 437, the screen's character set, against Unicode.

// The standard glyph of a byte, with the pictures for 1..31 and 127 (0 is
// shown as a space).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte for a character, when the screen has it. The Nordic letters of
// code page 865 are also taken: "ø" gives 155 and "Ø" 157, where code page
// 437 has "¢" and "¥".
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);
std::string Cp437ToUtf8(std::string_view bytes);
// The bytes of valid UTF-8 text; characters the screen lacks become "?".
// Nothing when the text is not valid UTF-8 (it is then code page 437 already).
std::optional<std::string> Utf8ToCp437(std::string_view text);

// Incremental UTF-8 decoding, one byte at a time, for input that arrives in
// pieces. Overlong forms, surrogates and values past U+10FFFF are invalid.
class Utf8Decoder {
 public:
  enum class Result { kNeedMore, kDone, kInvalid };

  // kDone sets `character`. After kInvalid the decoder is reset; the byte
  // that showed the error was not taken when it could start a new character
  // (`reuseByte` is then true) and the caller should feed it again.
  Result Feed(std::uint8_t byte, char32_t& character, bool& reuseByte);
  bool Pending() const { return remaining > 0; }
  void Reset() { remaining = 0; }

 private:
  char32_t value = 0;
  char32_t minimum = 0;
  int remaining = 0;
};

// How a byte looks on a terminal that cannot show Unicode: a line-drawing
// piece of the terminal's own set (double lines fall back to single ones,
// shades and blocks to its checker board and block), or a plain ASCII
// look-alike. `ascii` is always set, for terminals without a line set.
enum class LineGlyph : std::uint8_t {
  kNone,
  kHorizontal,
  kVertical,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kTeeLeft,    // ├
  kTeeRight,   // ┤
  kTeeTop,     // ┬
  kTeeBottom,  // ┴
  kCross,
  kShade,
  kBlock,
};
struct AsciiGlyph {
  LineGlyph line = LineGlyph::kNone;
  char ascii = ' ';
};
AsciiGlyph Cp437ToAscii(std::uint8_t byte);

}  // namespace type7402
