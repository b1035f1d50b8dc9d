#include "platform/national_upcase.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kSmallUUmlaut = 129;
constexpr std::uint8_t kSmallAUmlaut = 132;
constexpr std::uint8_t kSmallARing = 134;
constexpr std::uint8_t kCapitalAUmlaut = 142;
constexpr std::uint8_t kCapitalARing = 143;
constexpr std::uint8_t kSmallAe = 145;
constexpr std::uint8_t kCapitalAe = 146;
constexpr std::uint8_t kSmallOUmlaut = 148;
constexpr std::uint8_t kCapitalOUmlaut = 153;
constexpr std::uint8_t kCapitalUUmlaut = 154;
constexpr std::uint8_t kSmallOSlash = 155;    // code page 865
constexpr std::uint8_t kCapitalOSlash = 157;  // code page 865

}  // namespace

std::uint8_t NationalUpCase(std::uint8_t character) {
  switch (character) {
    case kSmallUUmlaut:
      return kCapitalUUmlaut;
    case kSmallARing:
      return kCapitalARing;
    case kSmallAUmlaut:
    case kSmallAe:
    case kCapitalAe:
      return kCapitalAUmlaut;
    case kSmallOUmlaut:
    case kSmallOSlash:
    case kCapitalOSlash:
      return kCapitalOUmlaut;
    default:
      break;
  }
  if (character >= 'a' && character <= 'z') return static_cast<std::uint8_t>(character - 'a' + 'A');
  return character;
}

}  // namespace type7402
