#include "shell/batch/batch_command.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "link/protocol/block_protocol.h"
#include "platform/base/option_parser.h"
#include "platform/base/remote_port_url.h"

namespace type7402 {
namespace {

struct VerbEntry {
  std::string_view name;
  BatchVerb verb;
};
constexpr std::array<VerbEntry, 7> kVerbs = {{{"read", BatchVerb::kRead},
                                              {"program", BatchVerb::kProgram},
                                              {"compare", BatchVerb::kCompare},
                                              {"esn", BatchVerb::kEsn},
                                              {"export", BatchVerb::kExport},
                                              {"import", BatchVerb::kImport},
                                              {"clear", BatchVerb::kClear}}};

// How many FILEs and ports a verb takes.
struct VerbShape {
  std::size_t leastFiles;
  std::size_t mostFiles;
  bool onePort;
};

constexpr std::size_t kAnyNumber = SIZE_MAX;

VerbShape ShapeOf(BatchVerb verb) {
  switch (verb) {
    case BatchVerb::kRead:
    case BatchVerb::kExport:
      return {1, 1, true};
    case BatchVerb::kProgram:
    case BatchVerb::kCompare:
      return {1, kAnyNumber, false};
    case BatchVerb::kImport:
      return {1, 1, false};
    case BatchVerb::kEsn:
    case BatchVerb::kClear:
      return {0, 0, false};
  }
  return {0, 0, false};
}

BatchCommand Refused(BatchCommand command, std::string_view message) {
  command.refusal = RefusalLine("type7402", message);
  return command;
}

constexpr std::string_view kTwoDigits = "two digits, 00 to 99";

bool TwoDigits(std::string_view value) {
  return value.size() == 2 && value[0] >= '0' && value[0] <= '9' && value[1] >= '0' &&
         value[1] <= '9';
}

}  // namespace

std::optional<BatchVerb> BatchVerbNamed(std::string_view word) {
  for (const VerbEntry& entry : kVerbs) {
    if (entry.name == word) return entry.verb;
  }
  return std::nullopt;
}

std::string UnknownCommandLine(std::string_view firstParameter) {
  const bool word = firstParameter.size() >= 2 && std::ranges::all_of(firstParameter, [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                    });
  if (!word || BatchVerbNamed(firstParameter)) return {};
  std::string line =
      "type7402: unknown command \"" + std::string(firstParameter) + "\" (commands: ";
  for (const VerbEntry& entry : kVerbs) {
    if (&entry != kVerbs.data()) line += ", ";
    line += entry.name;
  }
  // "log" is a command of the shell, not of a telephone.
  return line + ", log)";
}

std::string_view BatchVerbName(BatchVerb verb) {
  for (const VerbEntry& entry : kVerbs) {
    if (entry.verb == verb) return entry.name;
  }
  return {};
}

namespace {

constexpr OptionSpec kBatchOptions[] = {
    WithValue("--port", "a device"),
    WithValue("--delay", kTwoDigits),
    WithValue("--trace", "a file"),
    WithValue("--texts", "a file"),
    // Read by the shell before the command; here only its form counts.
    WithValue("--config", "a file"),
    Flag("--yes"),
    Flag("--no-texts"),
    Flag("--blank-texts"),
    Flag("--json"),
    Flag("--esn"),
    Flag("--no-log"),
    // compare's alone, so it is last.
    Flag("--list"),
};

// The ports one --port stands for (a range of remote ports, one each) into
// `command`; the refusal, or nothing.
std::optional<std::string> AddPorts(BatchCommand& command, const std::string& value) {
  std::vector<std::string> devices;
  if (auto refusal = ExpandPortEntry(value, devices)) return refusal;
  for (const std::string& device : devices) {
    if (std::ranges::find(command.ports, device) != command.ports.end()) {
      return "--port=" + device + " given twice";
    }
    command.ports.push_back(device);
  }
  return std::nullopt;
}

// One option read into `command`; the refusal, or nothing.
std::optional<std::string> ApplyBatchOption(BatchCommand& command, const GivenOption& given) {
  const std::string_view name = given.name;
  const std::string& value = given.value;
  if (name == "--port") {
    return AddPorts(command, value);
  } else if (name == "--delay") {
    if (!TwoDigits(value)) return "--delay needs " + std::string(kTwoDigits);
    command.delayFactor = static_cast<std::uint8_t>((value[0] - '0') * 10 + (value[1] - '0'));
  } else if (name == "--trace") {
    command.traceFile = value;
  } else if (name == "--texts") {
    command.textsFile = value;
  } else if (name == "--yes") {
    command.yes = true;
  } else if (name == "--no-texts") {
    command.noTexts = true;
  } else if (name == "--blank-texts") {
    command.blankTexts = true;
  } else if (name == "--json") {
    command.json = true;
  } else if (name == "--esn") {
    command.readEsn = true;
  } else if (name == "--no-log") {
    command.serviceLog = false;
  } else if (name == "--list") {
    command.listDifferences = true;
  }
  return std::nullopt;
}

// What the verb's ports, files and confirmation refuse; nothing when fine.
std::optional<std::string> ShapeRefusal(const BatchCommand& command) {
  const std::string name(BatchVerbName(command.verb));
  const VerbShape shape = ShapeOf(command.verb);
  if (command.ports.empty()) return name + " needs --port=DEVICE";
  if (shape.onePort && command.ports.size() > 1) return name + " takes one --port";
  if (command.files.size() < shape.leastFiles) return name + " needs a FILE";
  if (command.files.size() > shape.mostFiles) {
    return shape.mostFiles == 0 ? name + " takes no FILE" : name + " takes one FILE";
  }
  if (command.verb == BatchVerb::kClear && !command.yes) {
    return "clear empties the telephone's short numbers: confirm with --yes";
  }
  const bool textsChosen = !command.textsFile.empty() || command.noTexts;
  if (textsChosen && command.verb != BatchVerb::kProgram) {
    return "--texts and --no-texts are options of program";
  }
  if (!command.textsFile.empty() && command.noTexts) {
    return "--texts=FILE and --no-texts exclude each other";
  }
  if (command.blankTexts && command.verb != BatchVerb::kProgram) {
    return "--blank-texts is an option of program";
  }
  if (command.blankTexts && command.noTexts) {
    return "--blank-texts and --no-texts exclude each other";
  }
  return std::nullopt;
}

}  // namespace

std::span<const OptionSpec> BatchOptionTable(BatchVerb verb) {
  const std::span<const OptionSpec> all = kBatchOptions;
  return verb == BatchVerb::kCompare ? all : all.first(all.size() - 1);
}

BatchCommand ParseBatchCommand(BatchVerb verb, std::span<const std::string> parameters) {
  BatchCommand command;
  command.verb = verb;
  command.delayFactor = kDefaultDelayFactor;
  const ParsedOptions parsed = ParseOptionList(parameters, BatchOptionTable(verb));
  if (!parsed.Read()) {
    const std::string forVerb =
        parsed.unknownOption ? " for " + std::string(BatchVerbName(verb)) : "";
    return Refused(command, parsed.refusal + forVerb);
  }
  command.files = parsed.operands;
  for (const GivenOption& given : parsed.options) {
    if (auto refusal = ApplyBatchOption(command, given)) {
      return Refused(command, *refusal);
    }
  }
  if (auto refusal = ShapeRefusal(command)) return Refused(command, *refusal);
  return command;
}

std::string SameDeviceRefusal(const std::vector<std::string>& ports,
                              const DeviceIdentifier& identify) {
  std::vector<std::optional<DeviceIdentity>> identities;
  for (const std::string& port : ports) identities.push_back(identify(port));
  for (std::size_t i = 0; i < ports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (identities[i] && identities[i] == identities[j]) {
        return "type7402: --port=" + ports[j] + " and --port=" + ports[i] + " are the same device";
      }
    }
  }
  return {};
}

std::string PortCountRefusal(std::size_t ports, std::uint64_t openFileLimit) {
  const std::uint64_t room = openFileLimit > kOwnDescriptors ? openFileLimit - kOwnDescriptors : 0;
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(kMostPorts, room));
  if (ports <= most) return {};
  const std::string why =
      most == kMostPorts ? std::to_string(kMostPorts) + " is the most"
                         : "the open-file limit, ulimit -n, is " + std::to_string(openFileLimit);
  return "type7402: " + std::to_string(ports) + " ports given; at most " + std::to_string(most) +
         " at once (" + why + ")";
}

}  // namespace type7402
