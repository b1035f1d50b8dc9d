#include "platform/base/cp437.h"

#include <array>
#include <string_view>

#include "platform/base/utf8.h"

namespace type7402 {
namespace {

// Each byte's glyph, 16 to a row: the pictures the display adapter shows for
// the control codes (0 blank), ASCII, then the letters, box pieces and
// mathematics of the upper half; 0xFF is the no-break space.
constexpr std::u16string_view kUnicode =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"        // 0x00
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"        // 0x10
    u" !\"#$%&'()*+,-./"       // 0x20
    u"0123456789:;<=>?"        // 0x30
    u"@ABCDEFGHIJKLMNO"        // 0x40
    u"PQRSTUVWXYZ[\\]^_"       // 0x50
    u"`abcdefghijklmno"        // 0x60
    u"pqrstuvwxyz{|}~⌂"        // 0x70
    u"ÇüéâäàåçêëèïîìÄÅ"        // 0x80
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 0x90
    u"áíóúñÑªº¿⌐¬½¼¡«»"        // 0xA0
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // 0xB0
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"        // 0xC0
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // 0xD0
    u"αßΓπΣσµτΦΘΩδ∞φε∩"        // 0xE0
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // 0xF0
static_assert(kUnicode.size() == 256);

// Plain ASCII for the bytes above 127 that are neither lines nor shades.
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>";  // 0xA0
constexpr std::string_view kAsciiGreek =
    "aBGpSsmtFTOd8fen"   // 0xE0
    "=+><()/=o..Vn2# ";  // 0xF0
// Pictures 0x01..0x1F.
constexpr std::string_view kAsciiLow = " @@*****#o0**dd*><|!PS_|^v><L-^v";

constexpr char32_t kNordicSmallOSlash = U'\u00F8';
constexpr char32_t kNordicCapitalOSlash = U'\u00D8';
constexpr std::uint8_t kNordicSmallOSlashByte = 155;
constexpr std::uint8_t kNordicCapitalOSlashByte = 157;

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kUnicode[byte]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
  if (character == kNordicSmallOSlash) return kNordicSmallOSlashByte;
  if (character == kNordicCapitalOSlash) return kNordicCapitalOSlashByte;
  if (character == 0) return std::uint8_t{0};
  for (int byte = 1; byte < 256; ++byte) {
    if (byte >= 0x20 && byte < 0x7F) continue;
    if (kUnicode[static_cast<std::size_t>(byte)] == character) {
      return static_cast<std::uint8_t>(byte);
    }
  }
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const Utf8Character decoded = DecodeUtf8(text);
    if (!decoded.wellFormed) return std::nullopt;
    out += static_cast<char>(UnicodeToCp437(decoded.character).value_or('?'));
    text.remove_prefix(decoded.length);
  }
  return out;
}

AsciiGlyph Cp437ToAscii(std::uint8_t byte) {
  using enum LineGlyph;
  // 0xB3..0xDA: every single and double box piece onto the single set.
  static constexpr std::array<LineGlyph, 0xDB - 0xB3> kBoxPieces = {
      kVertical,  kTeeRight,   kTeeRight,   kTeeRight,   kUpperRight, kUpperRight, kTeeRight,
      kVertical,  kUpperRight, kLowerRight, kLowerRight, kLowerRight, kUpperRight,  // B3..BF
      kLowerLeft, kTeeBottom,  kTeeTop,     kTeeLeft,    kHorizontal, kCross,      kTeeLeft,
      kTeeLeft,   kLowerLeft,  kUpperLeft,  kTeeBottom,  kTeeTop,     kTeeLeft,    kHorizontal,
      kCross,     kTeeBottom,  // C0..CF
      kTeeBottom, kTeeTop,     kTeeTop,     kLowerLeft,  kLowerLeft,  kUpperLeft,  kUpperLeft,
      kCross,     kCross,      kLowerRight, kUpperLeft,  // D0..DA
  };
  static constexpr std::array<char, 14> kLineAscii = {' ', '-', '|', '+', '+', '+', '+',
                                                      '+', '+', '+', '+', '+', '#', '#'};
  const auto line = [](LineGlyph glyph) {
    return AsciiGlyph{glyph, kLineAscii[static_cast<std::size_t>(glyph)]};
  };
  if (byte == 0) return AsciiGlyph{};
  if (byte < 0x20) return AsciiGlyph{kNone, kAsciiLow[byte]};
  if (byte < 0x7F) return AsciiGlyph{kNone, static_cast<char>(byte)};
  if (byte == 0x7F) return AsciiGlyph{kNone, '^'};
  if (byte < 0xB0) return AsciiGlyph{kNone, kAsciiHigh[byte - 0x80]};
  if (byte <= 0xB2) return line(kShade);
  if (byte <= 0xDA) return line(kBoxPieces[byte - 0xB3]);
  if (byte <= 0xDF) return line(kBlock);
  if (byte == 0xFE) return line(kBlock);
  return AsciiGlyph{kNone, kAsciiGreek[byte - 0xE0]};
}

}  // namespace type7402
