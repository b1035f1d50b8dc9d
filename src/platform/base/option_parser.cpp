#include "platform/base/option_parser.h"

#include <algorithm>

#include "platform/base/outside_text.h"

namespace type7402 {
namespace {

const OptionSpec* Find(std::span<const OptionSpec> table, std::string_view name) {
  const auto found = std::ranges::find(table, name, &OptionSpec::name);
  return found == table.end() ? nullptr : &*found;
}

ParsedOptions Refused(ParsedOptions parsed, std::string message, bool unknown = false) {
  parsed.refusal = std::move(message);
  parsed.unknownOption = unknown;
  return parsed;
}

}  // namespace

const std::string* ParsedOptions::Last(std::string_view name) const {
  const auto found = std::ranges::find(options.rbegin(), options.rend(), name, &GivenOption::name);
  return found == options.rend() ? nullptr : &found->value;
}

bool ParsedOptions::Has(std::string_view name) const {
  return std::ranges::find(options, name, &GivenOption::name) != options.end();
}

ParsedOptions ParseOptionList(std::span<const std::string> parameters,
                              std::span<const OptionSpec> table) {
  ParsedOptions parsed;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string_view text = parameters[i];
    const OptionSpec* whole = Find(table, text);
    if (!text.starts_with("--") && whole == nullptr) {
      parsed.operands.emplace_back(text);
      parsed.spelled.emplace_back(text);
      continue;
    }
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const OptionSpec* spec = whole != nullptr ? whole : Find(table, name);
    if (spec == nullptr) {
      return Refused(std::move(parsed), "unknown option " + std::string(name), true);
    }
    const bool joined = spec != whole;
    if (!spec->TakesValue()) {
      if (joined) return Refused(std::move(parsed), std::string(name) + " takes no value");
      parsed.options.push_back({spec->name, {}});
      parsed.spelled.emplace_back(spec->name);
      if (spec->endsReading) return parsed;
      continue;
    }
    std::string value;
    if (joined) {
      value = text.substr(equals + 1);
    } else if (i + 1 < parameters.size() && !parameters[i + 1].starts_with("--")) {
      value = parameters[++i];
    }
    if (value.empty()) {
      return Refused(std::move(parsed), std::string(name) + " needs " + std::string(spec->needs));
    }
    parsed.spelled.push_back(std::string(spec->name) + "=" + value);
    parsed.options.push_back({spec->name, std::move(value)});
    if (spec->endsReading) return parsed;
  }
  return parsed;
}

std::string RefusalLine(std::string_view program, std::string_view message) {
  return Escaped(std::string(program) + ": " + std::string(message) + " (try --help)");
}

}  // namespace type7402
