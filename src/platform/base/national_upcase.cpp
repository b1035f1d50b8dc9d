#include "platform/base/national_upcase.h"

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

// The Nordic letters of code pages 437 and 865 onto Ä, Å, Ö and Ü.
constexpr CaseFold kNationalFolds[] = {
    {kSmallUUmlaut, kCapitalUUmlaut}, {kSmallARing, kCapitalARing},
    {kSmallAUmlaut, kCapitalAUmlaut}, {kSmallAe, kCapitalAUmlaut},
    {kCapitalAe, kCapitalAUmlaut},    {kSmallOUmlaut, kCapitalOUmlaut},
    {kSmallOSlash, kCapitalOUmlaut},  {kCapitalOSlash, kCapitalOUmlaut},
};

}  // namespace

std::uint8_t FoldCase(std::span<const CaseFold> folds, std::uint8_t character) {
  for (const CaseFold& fold : folds) {
    if (fold.from == character) return fold.to;
  }
  return AsciiUpCase(character);
}

std::uint8_t NationalUpCase(std::uint8_t character) { return FoldCase(kNationalFolds, character); }

}  // namespace type7402
