#include "platform/base/outside_text.h"

#include <array>
#include <cstdint>

#include "platform/base/utf8.h"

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
    const Utf8Character decoded = DecodeUtf8(outside);
    if (!decoded.wellFormed) {
      // Each byte of an ill-formed piece shown, so nothing of it is lost.
      for (const char piece : outside.substr(0, decoded.length)) {
        AppendHexEscape(out, static_cast<std::uint8_t>(piece));
      }
    } else if (decoded.character <= 0x9F) {
      AppendHexEscape(out, decoded.character);  // a C1 control
    } else {
      out.append(outside.substr(0, decoded.length));
    }
    outside.remove_prefix(decoded.length);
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
