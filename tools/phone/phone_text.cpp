/*
 * Converts the telephone's digit and text codes to the printable characters of the state file and
 * back. The same tables serve both directions: encoding indexes them by code and decoding searches
 * them for the glyph, so changing an entry changes what is written and what is accepted together.
 * Text codes with no glyph pass through as {hh} escapes, which keeps the round trip exact.
 */
#include "phone_text.h"

namespace type7402::vphone {

namespace {

// A character's position is its code, so '*' is 11 and 'F' is 15; reordering would change the
// meaning of digits already stored.
constexpr std::string_view kDigitGlyphs = ".1234567890*#-EF";

// Text codes 16..47, then 80..95; an empty entry has no glyph of its own
// (80 and 48..79 look like the blank 16, 95 is a shade block).
constexpr std::array<std::string_view, 32> kTextGlyphsLow = {
    " ", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "Ü", "V", "W", "X", "Y", "Z", "Å", "Ä", "Ö", "?"};
constexpr std::array<std::string_view, 16> kTextGlyphsHigh = {
    "", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "*", "#", "-", "_", ""};

std::string_view TextGlyph(std::uint8_t code) {
  if (code >= 16 && code <= 47) return kTextGlyphsLow[code - 16];
  if (code >= 80 && code <= 95) return kTextGlyphsHigh[code - 80];
  return {};
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The '?' for codes above 15 is one-way: DigitCode does not accept it.
char DigitGlyph(std::uint8_t code) { return code < 16 ? kDigitGlyphs[code] : '?'; }

std::optional<std::uint8_t> DigitCode(char glyph) {
  const auto position = kDigitGlyphs.find(glyph);
  if (position == std::string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(position);
}

std::string TextToGlyphs(std::span<const std::uint8_t> codes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t code : codes) {
    const std::string_view glyph = TextGlyph(code);
    if (glyph.empty()) {
      text += '{';
      text += kHex[code >> 4];
      text += kHex[code & 15];
      text += '}';
    } else {
      text += glyph;
    }
  }
  return text;
}

// No glyph begins with '{', so that character always starts an escape of four bytes: {50} gives 5
// * 16 + 0 = 80.
std::optional<std::vector<std::uint8_t>> GlyphsToText(std::string_view glyphs) {
  std::vector<std::uint8_t> codes;
  while (!glyphs.empty()) {
    if (glyphs.front() == '{') {
      if (glyphs.size() < 4 || glyphs[3] != '}') return std::nullopt;
      const int high = HexValue(glyphs[1]);
      const int low = HexValue(glyphs[2]);
      if (high < 0 || low < 0) return std::nullopt;
      codes.push_back(static_cast<std::uint8_t>(high * 16 + low));
      glyphs.remove_prefix(4);
      continue;
    }
    bool matched = false;
    for (int code = 16; code <= 95 && !matched; ++code) {
      const std::string_view glyph = TextGlyph(static_cast<std::uint8_t>(code));
      // The whole glyph is compared because Ü, Å, Ä and Ö share their first UTF-8 byte and differ
      // only in the second.
      if (!glyph.empty() && glyphs.starts_with(glyph)) {
        codes.push_back(static_cast<std::uint8_t>(code));
        glyphs.remove_prefix(glyph.size());
        matched = true;
      }
    }
    if (!matched) return std::nullopt;
  }
  return codes;
}

std::vector<std::uint8_t> AsciiToText(std::string_view ascii) {
  std::string glyphs(ascii);
  const auto codes = GlyphsToText(glyphs);
  // A single character without a code turns the whole text into blanks, one for each input byte.
  return codes ? *codes : std::vector<std::uint8_t>(ascii.size(), kTextBlank);
}

std::vector<std::uint8_t> AsciiToDigits(std::string_view ascii) {
  std::vector<std::uint8_t> codes;
  for (const char c : ascii) codes.push_back(DigitCode(c).value_or(0));
  return codes;
}

}  // namespace type7402::vphone
