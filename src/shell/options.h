#pragma once

#include <span>
#include <string>

namespace type7402 {

// What the long options of the command line ask for. DOS switches are not
// parsed here: they stay in the parameters and are found by HasSwitch.
struct ProgramOptions {
  enum class Action { kRun, kHelp, kVersion, kListPorts, kDump, kRefuse };

  Action action = Action::kRun;
  std::string com1Device = "/dev/ttyS0";
  std::string com2Device = "/dev/ttyS1";
  bool demo = false;
  std::string traceFile;  // --trace=FILE; empty: no trace
  std::string dumpFile;   // for kDump
  // For kRefuse: the one line to show on stderr.
  std::string error;
};

// Reads every parameter that begins with "--"; the first unknown option or
// malformed value refuses the whole command line. --help and --version win
// over everything after them, as they end the program at once.
ProgramOptions ParseOptions(std::span<const std::string> parameters);

// The text --help prints.
std::string UsageText();

}  // namespace type7402
