// Any bytes: the escaped text is valid UTF-8 without a control character
// (C0, DEL, C1), escaping it again changes nothing, and text that needed no
// escape comes back as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/outside_text.h"
#include "support/fuzz_check.h"

namespace {

// Walks `text` as UTF-8; false at a control character or a malformed
// sequence.
bool CleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x20 || lead == 0x7F) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    std::uint32_t codePoint = lead & (0xFFu >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (codePoint < least || codePoint > 0x10FFFF) return false;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
    if (codePoint <= 0x9F) return false;  // C1
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view outside(reinterpret_cast<const char*>(data), size);
  const std::string shown = type7402::Escaped(outside);
  FUZZ_CHECK(CleanUtf8(shown));
  FUZZ_CHECK(type7402::Escaped(shown) == shown);
  if (CleanUtf8(outside)) FUZZ_CHECK(shown == outside);
  // Each byte grows into at most one four-character escape.
  FUZZ_CHECK(shown.size() <= 4 * outside.size());
  return 0;
}
