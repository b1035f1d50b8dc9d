#include "tool_command.h"

#include <vector>

namespace type7402::datatool {

namespace {

// Filled during static initialisation, before main runs.
std::vector<ToolCommand>& Registry() {
  static std::vector<ToolCommand> commands;
  return commands;
}

}  // namespace

ToolCommandRegistrar::ToolCommandRegistrar(const ToolCommand& command) {
  Registry().push_back(command);
}

std::span<const ToolCommand> ToolCommands() { return Registry(); }

}  // namespace type7402::datatool
