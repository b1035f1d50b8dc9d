#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace type7402 {

// The program's parameters, as given after the program name. Stored once at
// start-up; every subsystem asks for its switches through HasSwitch.
void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(std::vector<std::string> parameters);
std::span<const std::string> CommandLineParameters();

// True when the text (code page 437), upper-cased with NationalUpCase, occurs
// anywhere inside one of the upper-cased parameters (UTF-8 parameters taken
// in code page 437). Parameters beginning with "--" are long
// options and never count, so a path such as --com1=/media/x cannot switch
// on "/M".
bool HasSwitch(std::string_view text);

}  // namespace type7402
