#include "shell/batch/batch_command.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "link/protocol/block_protocol.h"
#include "platform/base/outside_text.h"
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

BatchCommand Refused(BatchCommand command, std::string message) {
  // A refusal stays one line whatever the parameters hold.
  command.refusal = Escaped("type7402: " + std::move(message) + " (try --help)");
  return command;
}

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

// The switch an option without value sets (--no-log clears it), or none.
bool* FlagOf(BatchCommand& command, const std::string& option) {
  if (option == "--list" && command.verb == BatchVerb::kCompare) return &command.listDifferences;
  if (option == "--json") return &command.json;
  if (option == "--esn") return &command.readEsn;
  if (option == "--no-log") return &command.serviceLog;
  return nullptr;
}

// The ports one --port stands for (a range of remote ports, one each) into
// `command`; the refusal, or nothing.
std::optional<std::string> AddPorts(BatchCommand& command, const std::string& value) {
  if (value.empty()) return "--port needs a device: --port=DEVICE";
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

// One option of a command into `command`; the refusal, or nothing.
std::optional<std::string> ApplyBatchOption(BatchCommand& command, const std::string& option,
                                            bool hasValue, const std::string& value) {
  if (option == "--port") {
    return AddPorts(command, value);
  } else if (option == "--delay") {
    if (!TwoDigits(value)) return "--delay needs exactly two digits: --delay=NN, 00 to 99";
    command.delayFactor = static_cast<std::uint8_t>((value[0] - '0') * 10 + (value[1] - '0'));
  } else if (option == "--trace") {
    if (value.empty()) return "--trace needs a file: --trace=FILE";
    command.traceFile = value;
  } else if (option == "--yes") {
    if (hasValue) return "--yes takes no value";
    command.yes = true;
  } else if (option == "--texts") {
    if (value.empty()) return "--texts needs a file: --texts=FILE";
    command.textsFile = value;
  } else if (option == "--no-texts") {
    if (hasValue) return "--no-texts takes no value";
    command.noTexts = true;
  } else {
    return "unknown option " + option + " for " + std::string(BatchVerbName(command.verb));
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
  return std::nullopt;
}

}  // namespace

BatchCommand ParseBatchCommand(BatchVerb verb, std::span<const std::string> parameters) {
  BatchCommand command;
  command.verb = verb;
  command.delayFactor = kDefaultDelayFactor;
  for (const std::string& parameter : parameters) {
    const std::string_view text = parameter;
    if (!text.starts_with("--")) {
      command.files.push_back(parameter);
      continue;
    }
    const std::size_t equals = text.find('=');
    const std::string option(text.substr(0, equals));
    const bool hasValue = equals != std::string_view::npos;
    const std::string value = hasValue ? std::string(text.substr(equals + 1)) : std::string();
    if (bool* flag = FlagOf(command, option)) {
      if (hasValue) return Refused(command, option + " takes no value");
      *flag = option != "--no-log";
    } else if (auto refusal = ApplyBatchOption(command, option, hasValue, value)) {
      return Refused(command, std::move(*refusal));
    }
  }
  if (auto refusal = ShapeRefusal(command)) return Refused(command, std::move(*refusal));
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
