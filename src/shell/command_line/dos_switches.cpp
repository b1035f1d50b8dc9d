#include "shell/command_line/dos_switches.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/base/cp437.h"
#include "platform/base/national_upcase.h"

namespace type7402 {
namespace {

std::string UpCased(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), [](char c) {
    return static_cast<char>(NationalUpCase(static_cast<std::uint8_t>(c)));
  });
  return result;
}

bool IsLongOption(std::string_view parameter) { return parameter.starts_with("--"); }

// Parameters arrive in the locale's UTF-8; switch texts are code page 437,
// the program's own character set. A parameter that is not UTF-8 is taken
// as it is.
std::string UpCasedParameter(const std::string& parameter) {
  return UpCased(Utf8ToCp437(parameter).value_or(parameter));
}

}  // namespace

std::vector<std::string> CommandLineParameters(int argc, const char* const* argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
  return parameters;
}

bool HasSwitch(std::span<const std::string> parameters, std::string_view text) {
  if (text.empty()) return false;
  const std::string wanted = UpCased(text);
  return std::ranges::any_of(parameters, [&](const std::string& parameter) {
    return !IsLongOption(parameter) &&
           UpCasedParameter(parameter).find(wanted) != std::string::npos;
  });
}

std::uint8_t SwitchDelayFactor(std::span<const std::string> parameters, std::uint8_t fallback) {
  constexpr std::uint8_t kHighestFactor = 99;
  for (std::uint8_t n = 0; n <= kHighestFactor; ++n) {
    const std::array<char, 4> text = {'/', 'D', static_cast<char>('0' + n / 10),
                                      static_cast<char>('0' + n % 10)};
    if (HasSwitch(parameters, std::string_view(text.data(), text.size()))) return n;
  }
  return fallback;
}

}  // namespace type7402
