#include "platform/base/cp437.h"

#include <array>

namespace type7402 {
namespace {

constexpr std::array<char16_t, 256> kUnicode = {
    // 0x00: blank, then the pictures the display adapter shows for control codes
    u' ',
    u'\u263A',
    u'\u263B',
    u'\u2665',
    u'\u2666',
    u'\u2663',
    u'\u2660',
    u'\u2022',
    u'\u25D8',
    u'\u25CB',
    u'\u25D9',
    u'\u2642',
    u'\u2640',
    u'\u266A',
    u'\u266B',
    u'\u263C',
    u'\u25BA',
    u'\u25C4',
    u'\u2195',
    u'\u203C',
    u'\u00B6',
    u'\u00A7',
    u'\u25AC',
    u'\u21A8',
    u'\u2191',
    u'\u2193',
    u'\u2192',
    u'\u2190',
    u'\u221F',
    u'\u2194',
    u'\u25B2',
    u'\u25BC',
    // 0x20..0x7E: ASCII
    u' ',
    u'!',
    u'"',
    u'#',
    u'$',
    u'%',
    u'&',
    u'\'',
    u'(',
    u')',
    u'*',
    u'+',
    u',',
    u'-',
    u'.',
    u'/',
    u'0',
    u'1',
    u'2',
    u'3',
    u'4',
    u'5',
    u'6',
    u'7',
    u'8',
    u'9',
    u':',
    u';',
    u'<',
    u'=',
    u'>',
    u'?',
    u'@',
    u'A',
    u'B',
    u'C',
    u'D',
    u'E',
    u'F',
    u'G',
    u'H',
    u'I',
    u'J',
    u'K',
    u'L',
    u'M',
    u'N',
    u'O',
    u'P',
    u'Q',
    u'R',
    u'S',
    u'T',
    u'U',
    u'V',
    u'W',
    u'X',
    u'Y',
    u'Z',
    u'[',
    u'\\',
    u']',
    u'^',
    u'_',
    u'`',
    u'a',
    u'b',
    u'c',
    u'd',
    u'e',
    u'f',
    u'g',
    u'h',
    u'i',
    u'j',
    u'k',
    u'l',
    u'm',
    u'n',
    u'o',
    u'p',
    u'q',
    u'r',
    u's',
    u't',
    u'u',
    u'v',
    u'w',
    u'x',
    u'y',
    u'z',
    u'{',
    u'|',
    u'}',
    u'~',
    u'\u2302',
    // 0x80
    u'\u00C7',
    u'\u00FC',
    u'\u00E9',
    u'\u00E2',
    u'\u00E4',
    u'\u00E0',
    u'\u00E5',
    u'\u00E7',
    u'\u00EA',
    u'\u00EB',
    u'\u00E8',
    u'\u00EF',
    u'\u00EE',
    u'\u00EC',
    u'\u00C4',
    u'\u00C5',
    // 0x90
    u'\u00C9',
    u'\u00E6',
    u'\u00C6',
    u'\u00F4',
    u'\u00F6',
    u'\u00F2',
    u'\u00FB',
    u'\u00F9',
    u'\u00FF',
    u'\u00D6',
    u'\u00DC',
    u'\u00A2',
    u'\u00A3',
    u'\u00A5',
    u'\u20A7',
    u'\u0192',
    // 0xA0
    u'\u00E1',
    u'\u00ED',
    u'\u00F3',
    u'\u00FA',
    u'\u00F1',
    u'\u00D1',
    u'\u00AA',
    u'\u00BA',
    u'\u00BF',
    u'\u2310',
    u'\u00AC',
    u'\u00BD',
    u'\u00BC',
    u'\u00A1',
    u'\u00AB',
    u'\u00BB',
    // 0xB0
    u'\u2591',
    u'\u2592',
    u'\u2593',
    u'\u2502',
    u'\u2524',
    u'\u2561',
    u'\u2562',
    u'\u2556',
    u'\u2555',
    u'\u2563',
    u'\u2551',
    u'\u2557',
    u'\u255D',
    u'\u255C',
    u'\u255B',
    u'\u2510',
    // 0xC0
    u'\u2514',
    u'\u2534',
    u'\u252C',
    u'\u251C',
    u'\u2500',
    u'\u253C',
    u'\u255E',
    u'\u255F',
    u'\u255A',
    u'\u2554',
    u'\u2569',
    u'\u2566',
    u'\u2560',
    u'\u2550',
    u'\u256C',
    u'\u2567',
    // 0xD0
    u'\u2568',
    u'\u2564',
    u'\u2565',
    u'\u2559',
    u'\u2558',
    u'\u2552',
    u'\u2553',
    u'\u256B',
    u'\u256A',
    u'\u2518',
    u'\u250C',
    u'\u2588',
    u'\u2584',
    u'\u258C',
    u'\u2590',
    u'\u2580',
    // 0xE0
    u'\u03B1',
    u'\u00DF',
    u'\u0393',
    u'\u03C0',
    u'\u03A3',
    u'\u03C3',
    u'\u00B5',
    u'\u03C4',
    u'\u03A6',
    u'\u0398',
    u'\u03A9',
    u'\u03B4',
    u'\u221E',
    u'\u03C6',
    u'\u03B5',
    u'\u2229',
    // 0xF0
    u'\u2261',
    u'\u00B1',
    u'\u2265',
    u'\u2264',
    u'\u2320',
    u'\u2321',
    u'\u00F7',
    u'\u2248',
    u'\u00B0',
    u'\u2219',
    u'\u00B7',
    u'\u221A',
    u'\u207F',
    u'\u00B2',
    u'\u25A0',
    u'\u00A0',
};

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

void AppendUtf8(std::string& out, char32_t character) {
  const auto put = [&out](char32_t bits) { out += static_cast<char>(bits); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view text) {
  std::string out;
  Utf8Decoder decoder;
  for (const char c : text) {
    char32_t character = 0;
    bool reuse = false;
    switch (decoder.Feed(static_cast<std::uint8_t>(c), character, reuse)) {
      case Utf8Decoder::Result::kNeedMore:
        break;
      case Utf8Decoder::Result::kDone:
        out += static_cast<char>(UnicodeToCp437(character).value_or('?'));
        break;
      case Utf8Decoder::Result::kInvalid:
        return std::nullopt;
    }
  }
  if (decoder.Pending()) return std::nullopt;
  return out;
}

Utf8Decoder::Result Utf8Decoder::Feed(std::uint8_t byte, char32_t& character, bool& reuseByte) {
  reuseByte = false;
  if (remaining > 0) {
    if ((byte & 0xC0) != 0x80) {
      remaining = 0;
      reuseByte = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
      return Result::kInvalid;
    }
    value = (value << 6) | (byte & 0x3F);
    if (--remaining > 0) return Result::kNeedMore;
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return Result::kInvalid;
    }
    character = value;
    return Result::kDone;
  }
  if (byte < 0x80) {
    character = byte;
    return Result::kDone;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    value = byte & 0x1F;
    remaining = 1;
    minimum = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    value = byte & 0x0F;
    remaining = 2;
    minimum = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    value = byte & 0x07;
    remaining = 3;
    minimum = 0x10000;
  } else {
    return Result::kInvalid;
  }
  return Result::kNeedMore;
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
