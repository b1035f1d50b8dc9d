// The command line of the commands without the screen over arbitrary
// parameters.
//
// Input: one byte choosing the command word, then the parameters separated
// by NUL bytes.
// Properties:
// - a refusal is one line beginning "type7402: ";
// - a command taken has at least one port, no port twice, one port for read
//   and export, the FILEs its verb wants, --yes for clear, a delay factor of
//   00..99;
// - every parameter not beginning with "--" is a FILE, as given and in order,
//   but for the value of a value option given alone before it;
//   nothing is taken from inside a parameter such as "/D05" or "/M";
// - the same parameters always give the same result.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/batch/batch_command.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"

namespace type7402 {
namespace {

constexpr std::size_t kMaxParameters = 16;
// The options whose value may be the parameter after them.
constexpr std::array<std::string_view, 5> kValueOptions = {"--port", "--delay", "--trace",
                                                           "--texts", "--config"};

void Check(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const auto verb = static_cast<BatchVerb>(input.Byte() % 7);
  std::vector<std::string> parameters(1);
  for (const std::uint8_t byte : input.Rest()) {
    if (byte != 0) {
      parameters.back().push_back(static_cast<char>(byte));
    } else if (parameters.size() < kMaxParameters) {
      parameters.emplace_back();
    }
  }
  const BatchCommand command = ParseBatchCommand(verb, parameters);
  const BatchCommand again = ParseBatchCommand(verb, parameters);
  FUZZ_CHECK(again.refusal == command.refusal && again.ports == command.ports &&
             again.files == command.files);
  if (!command.refusal.empty()) {
    FUZZ_CHECK(command.refusal.starts_with("type7402: "));
    FUZZ_CHECK(command.refusal.find('\n') == std::string::npos);
    return;
  }
  FUZZ_CHECK(!command.ports.empty());
  FUZZ_CHECK(std::set<std::string>(command.ports.begin(), command.ports.end()).size() ==
             command.ports.size());
  for (const std::string& port : command.ports) FUZZ_CHECK(!port.empty());
  FUZZ_CHECK(command.delayFactor <= 99);
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // A value option given alone takes the next parameter as its value: a
    // command taken always has one there.
    if (std::ranges::find(kValueOptions, parameters[i]) != kValueOptions.end()) {
      ++i;
    } else if (!parameters[i].starts_with("--")) {
      plain.push_back(parameters[i]);
    }
  }
  FUZZ_CHECK(plain == command.files);
  switch (verb) {
    case BatchVerb::kRead:
    case BatchVerb::kExport:
      FUZZ_CHECK(command.ports.size() == 1 && command.files.size() == 1);
      break;
    case BatchVerb::kImport:
      FUZZ_CHECK(command.files.size() == 1);
      break;
    case BatchVerb::kProgram:
    case BatchVerb::kCompare:
      FUZZ_CHECK(!command.files.empty());
      break;
    case BatchVerb::kEsn:
      FUZZ_CHECK(command.files.empty());
      break;
    case BatchVerb::kClear:
      FUZZ_CHECK(command.files.empty() && command.yes);
      break;
  }
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  type7402::Check(data, size);
  return 0;
}
