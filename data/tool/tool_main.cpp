/*
 * Looks up the first argument in the command table and returns the exit status of the command it
 * runs; a missing or unknown name prints the usage to stderr instead.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "tool_command.h"

// type7402-datatool COMMAND ARGUMENTS: compiles a readable description source
// into the binary file the program reads.
int main(int argc, char** argv) {
  using namespace type7402::datatool;
  if (argc >= 2) {
    const std::string_view name = argv[1];
    for (const ToolCommand& command : ToolCommands()) {
      if (command.name != name) continue;
      const std::vector<std::string_view> arguments(argv + 2, argv + argc);
      return command.run(arguments);
    }
  }
  std::fputs("usage:\n", stderr);
  for (const ToolCommand& command : ToolCommands()) {
    // A string_view need not end in a NUL, so the precision passes its length.
    std::fprintf(stderr, "  type7402-datatool %.*s %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.usage.size()), command.usage.data());
  }
  return kToolUsage;
}
