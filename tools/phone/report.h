#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace type7402::vphone {

// Everything the telephone has to say goes to stderr, one line each.
// Violations are what the program did against the protocol; notes tell what
// happened (and which injected fault acted).
void ReportViolation(std::string_view what);
void ReportNote(std::string_view what);

// "0xCB" for messages.
std::string HexByte(std::uint8_t byte);

}  // namespace type7402::vphone
