#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace type7402 {

// The long options of a command line, read the same way by every program
// and command: "--name" for a flag; "--name=VALUE" or "--name VALUE" for an
// option with a value (the next parameter is its value unless it begins
// with "--"). Names match whole, never abbreviated. Parameters not beginning
// with "--" are operands, kept in order for the caller (DOS switches and
// FILEs live there).

struct OptionSpec {
  std::string_view name;  // "--port"; a short name ("-h") is matched whole too
  // What the value is, for the refusal "--port needs a device"; empty for a
  // flag, which takes no value.
  std::string_view needs;
  // Nothing after this option is read (--help, --version end the program).
  bool endsReading = false;

  constexpr bool TakesValue() const { return !needs.empty(); }
};

constexpr OptionSpec Flag(std::string_view name) { return {name, {}, false}; }
constexpr OptionSpec WithValue(std::string_view name, std::string_view needs) {
  return {name, needs, false};
}
// A flag after which nothing is read.
constexpr OptionSpec FinalFlag(std::string_view name) { return {name, {}, true}; }

struct GivenOption {
  std::string_view name;  // the table's name
  std::string value;      // never empty for an option with a value
};

struct ParsedOptions {
  std::vector<GivenOption> options;   // in the order given
  std::vector<std::string> operands;  // the parameters that are no option, in order
  // The parameters again with every option as "--name" or "--name=VALUE",
  // in their order, so that code after the parse sees one spelling.
  std::vector<std::string> spelled;
  // Why the command line is refused, without the program's name; empty
  // when it was read.
  std::string refusal;
  bool unknownOption = false;  // the refusal names an option the table lacks

  bool Read() const { return refusal.empty(); }
  // The value of the last `name` given, or nothing.
  const std::string* Last(std::string_view name) const;
  bool Has(std::string_view name) const;
};

// Reads `parameters` against `table`; the first mistake ends the reading.
ParsedOptions ParseOptionList(std::span<const std::string> parameters,
                              std::span<const OptionSpec> table);

// The one line a refused command line shows on stderr:
// "PROGRAM: MESSAGE (try --help)", escaped, so it stays one line whatever
// the parameters hold.
std::string RefusalLine(std::string_view program, std::string_view message);

}  // namespace type7402
