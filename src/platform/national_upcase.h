#pragma once

#include <cstdint>

namespace type7402 {

// The program's upper-case mapping on code page 437 bytes: ASCII letters are
// raised, and the Nordic letters of code pages 437 and 865 fold onto the
// capitals Ä, Å, Ö and Ü (æ and Æ onto Ä, ø and Ø onto Ö).
std::uint8_t NationalUpCase(std::uint8_t character);

}  // namespace type7402
