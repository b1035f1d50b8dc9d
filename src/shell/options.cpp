#include "shell/options.h"

#include <string_view>

namespace type7402 {
namespace {

// Starts from a fresh ProgramOptions, so no setting read before the bad parameter survives in the
// result. The message comes without prefix or hint: "unknown option --foo" becomes "type7402:
// unknown option --foo (try --help)".
ProgramOptions Refuse(std::string message) {
  ProgramOptions refused;
  refused.action = ProgramOptions::Action::kRefuse;
  refused.error = "type7402: " + std::move(message) + " (try --help)";
  return refused;
}

}  // namespace

ProgramOptions ParseOptions(std::span<const std::string> parameters) {
  ProgramOptions options;
  std::size_t plainParameters = 0;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const std::string_view text = parameters[i];
    if (!text.starts_with("--")) {
      ++plainParameters;
      continue;
    }
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view{};

    if (name == "--com1" || name == "--com2") {
      if (value.empty())
        return Refuse(std::string(name) + " needs a device: " + std::string(name) + "=DEVICE");
      (name == "--com1" ? options.com1Device : options.com2Device) = std::string(value);
      continue;
    }
    if (name == "--dump") {
      options.dumpFile.clear();
      if (hasValue) {
        options.dumpFile = std::string(value);
      } else if (i + 1 < parameters.size() && !parameters[i + 1].starts_with("--")) {
        options.dumpFile = parameters[++i];
      }
      if (options.dumpFile.empty()) return Refuse("--dump needs a file: --dump FILE");
      options.action = ProgramOptions::Action::kDump;
      continue;
    }
    const bool isFlag =
        name == "--demo" || name == "--help" || name == "--version" || name == "--list-ports";
    if (!isFlag) return Refuse("unknown option " + std::string(name));
    if (hasValue) return Refuse(std::string(name) + " takes no value");
    if (name == "--help") {
      options.action = ProgramOptions::Action::kHelp;
      return options;
    }
    if (name == "--version") {
      options.action = ProgramOptions::Action::kVersion;
      return options;
    }
    if (name == "--list-ports") {
      options.action = ProgramOptions::Action::kListPorts;
      continue;
    }
    options.demo = true;
  }
  // In a dump run every other parameter would be a second file or a DOS
  // switch, and a dump looks at neither.
  if (options.action == ProgramOptions::Action::kDump && plainParameters != 0)
    return Refuse("--dump takes one FILE");
  return options;
}

std::string UsageText() {
  return "usage: type7402 [DOS switches] [--com1=DEVICE] [--com2=DEVICE] [--demo]\n"
         "       type7402 --help | --version\n"
         "\n"
         "Service program for the ETACS Pocket Type 7402 telephone.\n"
         "\n"
         "DOS switches (found anywhere inside a parameter, any case):\n"
         "  /com1, /com2   open COM1 or COM2 without asking (/com1 wins)\n"
         "  /Dnn           pause factor after short frames, two digits (default 18)\n"
         "  /M             monochrome colours\n"
         "  /E             dialog windows appear at once\n"
         "  /nm            no mouse\n"
         "  /Quorum        enable the item-hiding key of the menus\n"
         "\n"
         "Options:\n"
         "  --com1=DEVICE  serial device behind COM1 (default /dev/ttyS0)\n"
         "  --com2=DEVICE  serial device behind COM2 (default /dev/ttyS1)\n"
         "  --demo         run against the virtual telephone on a fresh pseudo-terminal\n"
         "  --help         show this text\n"
         "  --version      show the version\n";
}

}  // namespace type7402
