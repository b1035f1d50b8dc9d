#include "platform/base/outside_text.h"

#include <array>
#include <cstdint>

namespace type7402 {
namespace {

constexpr std::uint8_t kDelete = 0x7F;

void AppendHexEscape(std::string& out, std::uint32_t value) {
  constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                            '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  out += "\\x";
  out.push_back(kDigits[(value >> 4) & 0x0F]);
  out.push_back(kDigits[value & 0x0F]);
}

// C0 controls with a letter of their own, as C writes them ("\e" for Esc).
char EscapeLetter(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      return 'a';
    case 0x08:
      return 'b';
    case 0x09:
      return 't';
    case 0x0A:
      return 'n';
    case 0x0B:
      return 'v';
    case 0x0C:
      return 'f';
    case 0x0D:
      return 'r';
    case 0x1B:
      return 'e';
    default:
      return 0;
  }
}

// The length of the well-formed UTF-8 sequence of more than one byte that
// begins `text` (no overlong form, no surrogate, nothing above U+10FFFF),
// and its code point; 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::uint32_t& codePoint) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;  // the range of the second byte
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(i);
    const std::uint8_t from = i == 1 ? low : 0x80;
    const std::uint8_t to = i == 1 ? high : 0xBF;
    if (next < from || next > to) return 0;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  return length;
}

}  // namespace

std::string Escaped(std::string_view outside) {
  std::string out;
  out.reserve(outside.size());
  while (!outside.empty()) {
    const auto byte = static_cast<std::uint8_t>(outside.front());
    if (byte < 0x20 || byte == kDelete) {
      if (const char letter = EscapeLetter(byte)) {
        out.push_back('\\');
        out.push_back(letter);
      } else {
        AppendHexEscape(out, byte);
      }
      outside.remove_prefix(1);
      continue;
    }
    if (byte < 0x80) {
      out.push_back(outside.front());
      outside.remove_prefix(1);
      continue;
    }
    std::uint32_t codePoint = 0;
    const std::size_t length = SequenceLength(outside, codePoint);
    if (length == 0) {
      AppendHexEscape(out, byte);
      outside.remove_prefix(1);
    } else if (codePoint <= 0x9F) {
      AppendHexEscape(out, codePoint);  // a C1 control
      outside.remove_prefix(length);
    } else {
      out.append(outside.substr(0, length));
      outside.remove_prefix(length);
    }
  }
  return out;
}

std::string EscapedLines(std::string_view lines) {
  std::string out;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    out += Escaped(lines.substr(0, end));
    if (end == std::string_view::npos) break;
    out += '\n';
    lines.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace type7402
