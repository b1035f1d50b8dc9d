// Any bytes: the escaped text is valid UTF-8 without a control character
// (C0, DEL, C1), escaping it again changes nothing, and text that needed no
// escape comes back as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/outside_text.h"
#include "support/fuzz_check.h"

namespace {

// The length of the UTF-8 sequence that `lead` begins; 0 for a byte that
// begins none.
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when the `length` bytes at `sequence` decode to a character that is
// neither overlong, a surrogate, beyond U+10FFFF nor a C1 control.
bool CleanSequence(std::string_view sequence) {
  const std::size_t length = sequence.size();
  std::uint32_t codePoint = static_cast<std::uint8_t>(sequence[0]) & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(sequence[k]);
    if ((next & 0xC0) != 0x80) return false;
    codePoint = (codePoint << 6) | (next & 0x3Fu);
  }
  const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (codePoint < least || codePoint > 0x10FFFF) return false;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
  return codePoint > 0x9F;  // C1
}

// Walks `text` as UTF-8; false at a control character or a malformed
// sequence.
bool CleanUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead < 0x20 || lead == 0x7F) return false;
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || i + length > text.size()) return false;
    if (length > 1 && !CleanSequence(text.substr(i, length))) return false;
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
