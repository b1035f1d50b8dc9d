#include "platform/command_line.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/cp437.h"
#include "platform/national_upcase.h"

namespace type7402 {
namespace {

std::vector<std::string>& StoredParameters() {
  static std::vector<std::string> parameters;
  return parameters;
}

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

void SetCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> parameters;
  for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
  SetCommandLine(std::move(parameters));
}

void SetCommandLine(std::vector<std::string> parameters) {
  StoredParameters() = std::move(parameters);
}

std::span<const std::string> CommandLineParameters() { return StoredParameters(); }

bool HasSwitch(std::string_view text) {
  if (text.empty()) return false;
  const std::string wanted = UpCased(text);
  return std::ranges::any_of(StoredParameters(), [&](const std::string& parameter) {
    return !IsLongOption(parameter) &&
           UpCasedParameter(parameter).find(wanted) != std::string::npos;
  });
}

}  // namespace type7402
