#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "phone/memory/settings.h"

namespace type7402 {

// What the command line asks for: the action, and the settings of a run
// from its long options and its DOS switches.
struct ProgramOptions {
  enum class Action { kRun, kHelp, kVersion, kListPorts, kDump, kConfigExample, kDiff, kRefuse };

  Action action = Action::kRun;
  Settings settings;
  std::string dumpFile;                // for kDump
  std::vector<std::string> diffFiles;  // for kDiff: the two files
  // The file --config names; the shell reads it before the command line.
  std::optional<std::string> configFile;
  // For kRefuse: the one line to show on stderr.
  std::string error;
};

// Reads the command line once: the long options, then the DOS switches
// inside the other parameters; the first unknown option or malformed value
// refuses the whole command line. --help and --version win
// over everything after them, as they end the program at once.
ProgramOptions ParseOptions(std::span<const std::string> parameters);
// The same over `defaults` (the configuration file's settings) in place of
// the program's own.
ProgramOptions ParseOptions(std::span<const std::string> parameters, const Settings& defaults);

// The text --help prints.
std::string UsageText();

}  // namespace type7402
