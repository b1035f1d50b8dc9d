#pragma once

#include <span>
#include <string>

#include "phone/settings.h"

namespace type7402 {

// What the command line asks for: the action, and the settings of a run
// from its long options and its DOS switches.
struct ProgramOptions {
  enum class Action { kRun, kHelp, kVersion, kListPorts, kDump, kRefuse };

  Action action = Action::kRun;
  Settings settings;
  std::string dumpFile;  // for kDump
  // For kRefuse: the one line to show on stderr.
  std::string error;
};

// Reads the command line once: every parameter that begins with "--", then
// the DOS switches inside the others; the first unknown option or malformed
// value refuses the whole command line. --help and --version win
// over everything after them, as they end the program at once.
ProgramOptions ParseOptions(std::span<const std::string> parameters);

// The text --help prints.
std::string UsageText();

}  // namespace type7402
