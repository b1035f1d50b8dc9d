#include "platform/base/utf8.h"

namespace type7402 {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

// The byte offset where character `n` of `text` begins, or its size.
std::size_t CharacterOffset(std::string_view text, std::size_t n) {
  std::size_t offset = 0;
  for (std::size_t seen = 0; seen < n && offset < text.size(); ++seen) {
    offset += DecodeUtf8(text.substr(offset)).length;
  }
  return offset;
}

}  // namespace

Utf8Decoder::Result Utf8Decoder::Feed(std::uint8_t byte, char32_t& character, bool& reuseByte) {
  reuseByte = false;
  if (remaining > 0) {
    if (byte < low || byte > high) {
      remaining = 0;
      reuseByte = true;
      return Result::kInvalid;
    }
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (byte & 0x3Fu);
    if (--remaining > 0) return Result::kNeedMore;
    character = value;
    return Result::kDone;
  }
  if (byte < 0x80) {
    character = byte;
    return Result::kDone;
  }
  low = 0x80;
  high = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    value = byte & 0x1Fu;
    remaining = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    value = byte & 0x0Fu;
    remaining = 2;
    if (byte == 0xE0) low = 0xA0;   // else overlong
    if (byte == 0xED) high = 0x9F;  // else a surrogate
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    value = byte & 0x07u;
    remaining = 3;
    if (byte == 0xF0) low = 0x90;   // else overlong
    if (byte == 0xF4) high = 0x8F;  // else past U+10FFFF
  } else {
    return Result::kInvalid;
  }
  return Result::kNeedMore;
}

Utf8Character DecodeUtf8(std::string_view text) {
  Utf8Character decoded;
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool reuse = false;
    switch (decoder.Feed(static_cast<std::uint8_t>(text[i]), decoded.character, reuse)) {
      case Utf8Decoder::Result::kNeedMore:
        continue;
      case Utf8Decoder::Result::kDone:
        decoded.length = i + 1;
        decoded.wellFormed = true;
        return decoded;
      case Utf8Decoder::Result::kInvalid:
        decoded.character = kReplacementCharacter;
        decoded.length = reuse ? i : i + 1;
        return decoded;
    }
  }
  // Cut short by the end of the text.
  decoded.character = kReplacementCharacter;
  decoded.length = text.size();
  return decoded;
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

std::string WellFormedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character decoded = DecodeUtf8(text);
    if (decoded.wellFormed) {
      out.append(text.substr(0, decoded.length));
    } else {
      AppendUtf8(out, kReplacementCharacter);
    }
    text.remove_prefix(decoded.length);
  }
  return out;
}

bool IsWellFormedUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character decoded = DecodeUtf8(text);
    if (!decoded.wellFormed) return false;
    text.remove_prefix(decoded.length);
  }
  return true;
}

std::size_t Utf8Length(std::string_view text) {
  std::size_t length = 0;
  for (; !text.empty(); ++length) text.remove_prefix(DecodeUtf8(text).length);
  return length;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t width) {
  return text.substr(0, CharacterOffset(text, width));
}

std::string CutRight(std::string_view text, std::size_t width) {
  if (Utf8Length(text) <= width) return std::string(text);
  if (width == 0) return {};
  return std::string(Utf8Prefix(text, width - 1)) + std::string(kEllipsis);
}

std::string CutLeft(std::string_view text, std::size_t width) {
  const std::size_t length = Utf8Length(text);
  if (length <= width) return std::string(text);
  if (width == 0) return {};
  return std::string(kEllipsis) +
         std::string(text.substr(CharacterOffset(text, length - width + 1)));
}

}  // namespace type7402
