#include "platform/base/utf8.h"

namespace type7402 {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

bool ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte offset where character `n` begins.
std::size_t CharacterOffset(std::string_view text, std::size_t n) {
  std::size_t offset = 0;
  for (std::size_t seen = 0; offset < text.size(); ++offset) {
    if (ContinuationByte(text[offset])) continue;
    if (seen++ == n) return offset;
  }
  return text.size();
}

}  // namespace

std::size_t Utf8Length(std::string_view text) {
  std::size_t length = 0;
  for (const char c : text) {
    if (!ContinuationByte(c)) ++length;
  }
  return length;
}

std::string CutRight(std::string_view text, std::size_t width) {
  if (Utf8Length(text) <= width) return std::string(text);
  if (width == 0) return {};
  return std::string(text.substr(0, CharacterOffset(text, width - 1))) + std::string(kEllipsis);
}

std::string CutLeft(std::string_view text, std::size_t width) {
  const std::size_t length = Utf8Length(text);
  if (length <= width) return std::string(text);
  if (width == 0) return {};
  return std::string(kEllipsis) +
         std::string(text.substr(CharacterOffset(text, length - width + 1)));
}

}  // namespace type7402
