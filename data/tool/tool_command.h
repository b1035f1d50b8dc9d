#pragma once

#include <span>
#include <string_view>

namespace type7402::datatool {

// One sub-command of the description-file compiler, e.g. "menu SRC OUT".
struct ToolCommand {
  std::string_view name;
  std::string_view usage;  // the arguments, for the usage text
  // Gets the arguments after the command name; returns the exit status.
  int (*run)(std::span<const std::string_view> arguments) = nullptr;
};

// Every command of the tool, in the order the usage lists them.
std::span<const ToolCommand> ToolCommands();

// Exit statuses of the tool.
inline constexpr int kToolOk = 0;
inline constexpr int kToolRefused = 1;  // the source has an error, reported with its line
inline constexpr int kToolUsage = 2;

}  // namespace type7402::datatool
