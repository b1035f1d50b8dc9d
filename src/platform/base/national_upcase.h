#pragma once

#include <cstdint>
#include <span>

namespace type7402 {

// ASCII letters raised; every other byte as it is.
constexpr std::uint8_t AsciiUpCase(std::uint8_t character) {
  return character >= 'a' && character <= 'z' ? static_cast<std::uint8_t>(character - 'a' + 'A')
                                              : character;
}
constexpr char AsciiUpCase(char character) {
  return static_cast<char>(AsciiUpCase(static_cast<std::uint8_t>(character)));
}

// One entry of a case fold: `from` becomes `to`.
struct CaseFold {
  std::uint8_t from;
  std::uint8_t to;
};

// The ASCII upper case, then the fold of `folds` that names the character.
std::uint8_t FoldCase(std::span<const CaseFold> folds, std::uint8_t character);

// The program's upper-case mapping on code page 437 bytes: ASCII letters are
// raised, and the Nordic letters of code pages 437 and 865 fold onto the
// capitals Ä, Å, Ö and Ü (æ and Æ onto Ä, ø and Ø onto Ö).
std::uint8_t NationalUpCase(std::uint8_t character);

}  // namespace type7402
