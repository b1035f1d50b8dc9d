#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace type7402::vphone {

// The telephone's character codes as they appear in the state file. Digit
// codes 0..15 are one character each ("." for the blank digit 0, "0" for code
// 10); text codes are UTF-8 glyphs, and a text code without a glyph of its own
// is written {hh}.
inline constexpr std::uint8_t kTextBlank = 16;

// Digit code to its state-file character and back.
char DigitGlyph(std::uint8_t code);
std::optional<std::uint8_t> DigitCode(char glyph);

// Text codes to state-file text and back; the text form is lossless.
std::string TextToGlyphs(std::span<const std::uint8_t> codes);
std::optional<std::vector<std::uint8_t>> GlyphsToText(std::string_view glyphs);

// Upper-case ASCII letters, digits, blank and "*#-_?" as text codes, for the
// telephone's built-in texts.
std::vector<std::uint8_t> AsciiToText(std::string_view ascii);
// "0".."9", "*", "#" as digit codes.
std::vector<std::uint8_t> AsciiToDigits(std::string_view ascii);

}  // namespace type7402::vphone
