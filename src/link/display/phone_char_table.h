#pragma once

#include <array>
#include <cstdint>

namespace type7402 {

// The telephone's 96 character codes and the code page 437 character each
// stands for. Codes 0..15 are the digit space (a telephone number, one code
// per digit: "0" is 10, 0 is a blank); 16..47 and 80..95 the text space (16 is
// the blank). Codes 48..79 have no character and show as blanks.
inline constexpr std::array<std::uint8_t, 96> kPhoneCharTable = {
    // 0..15
    ' ', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '*', '#', '-', 'E', 'F',
    // 16..31
    ' ', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    // 32..47: U-umlaut 154, A-ring 143, A-umlaut 142, O-umlaut 153
    'P', 'Q', 'R', 'S', 'T', 'U', 154, 'V', 'W', 'X', 'Y', 'Z', 143, 142, 153, '?',
    // 48..79
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    // 80..95: 177 is the light shade block
    ' ', '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '*', '#', '-', '_', 177};

inline constexpr std::uint8_t kPhoneBlank = 16;  // the text-space blank

}  // namespace type7402
