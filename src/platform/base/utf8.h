#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace type7402 {

// UTF-8, the one reading of it the program has: well-formed means no
// overlong form, no surrogate, nothing above U+10FFFF. Where text is not
// well-formed, each maximal ill-formed piece (a byte that cannot begin a
// character, or the start of a sequence cut short) counts as one
// character, shown as U+FFFD.

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

struct Utf8Character {
  char32_t character = kReplacementCharacter;
  std::size_t length = 0;  // bytes it takes; at least 1 for text that is not empty
  bool wellFormed = false;
};

// The character that begins `text` (0 bytes long for empty text).
Utf8Character DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t character);
// `text` with each ill-formed piece replaced by U+FFFD.
std::string WellFormedUtf8(std::string_view text);
bool IsWellFormedUtf8(std::string_view text);

// The columns text takes on the panel: one a character, an ill-formed
// piece counting as the U+FFFD it is shown as.
std::size_t Utf8Length(std::string_view text);
// The first `width` characters, whole.
std::string_view Utf8Prefix(std::string_view text, std::size_t width);
// `text` cut to `width` characters, the cut marked with "…" at its right
// (CutRight) or left (CutLeft) end.
std::string CutRight(std::string_view text, std::size_t width);
std::string CutLeft(std::string_view text, std::size_t width);

// Decoding one byte at a time, for input that arrives in pieces; it reads
// exactly as DecodeUtf8 does.
class Utf8Decoder {
 public:
  enum class Result : std::uint8_t { kNeedMore, kDone, kInvalid };

  // kDone sets `character`. After kInvalid the decoder is reset; when the
  // byte that showed the error was not part of the ill-formed piece
  // (`reuseByte` is then true) the caller feeds it again.
  Result Feed(std::uint8_t byte, char32_t& character, bool& reuseByte);
  bool Pending() const { return remaining > 0; }
  void Reset() { remaining = 0; }

 private:
  char32_t value = 0;
  int remaining = 0;
  // The range the next byte must fall in; narrower than 80..BF only right
  // after some lead bytes, which rules out overlong forms, surrogates and
  // values past U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
};

}  // namespace type7402
