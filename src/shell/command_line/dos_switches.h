#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace type7402 {

// The program's parameters, as given after the program name.
std::vector<std::string> CommandLineParameters(int argc, const char* const* argv);

// True when the text (code page 437), upper-cased with NationalUpCase, occurs
// anywhere inside one of the upper-cased parameters (UTF-8 parameters taken
// in code page 437). Parameters beginning with "--" are long options and
// never count, so a path such as --com1=/media/x cannot switch on "/M".
bool HasSwitch(std::span<const std::string> parameters, std::string_view text);

// The pause factor the switches ask for: the lowest n for which "/D"
// followed by n in two digits is present, else `fallback`.
std::uint8_t SwitchDelayFactor(std::span<const std::string> parameters, std::uint8_t fallback);

}  // namespace type7402
