#pragma once

#include <string_view>

namespace type7402 {

// What the build tells the program about itself.
struct ProgramInfo {
  std::string_view version;
  // The data built in the build tree, taken only by a program run from
  // inside that tree.
  std::string_view buildDataDirectory;
};

// The whole program: command line, start-up in its fixed order, the main
// body, and the exit steps (which run however the program ends). Returns
// the exit status: 0 for a run and for --help and --version, 2 for a
// command line it refuses, 1 when the terminal, the demo or a description
// file cannot be had (after one line on standard error).
int RunProgram(int argc, char** argv, const ProgramInfo& info);

}  // namespace type7402
