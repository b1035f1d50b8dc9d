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

std::string Cp437ToUtf8(std::string_view bytes);
// The bytes of valid UTF-8 text; characters the screen lacks become "?".
// Nothing when the text is not valid UTF-8 (it is then code page 437 already).
std::optional<std::string> Utf8ToCp437(std::string_view text);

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
