/*
 * Holds the fixed table that pairs each sub-command's name and usage text with the function that
 * runs it.
 */
#include "tool_command.h"

#include "edit_field_compiler.h"
#include "menu_compiler.h"

namespace type7402::datatool {

namespace {

constexpr ToolCommand kCommands[] = {
    {"fields", "SOURCE MENU_SOURCE OUTPUT", RunFieldsCommand},
    {"menu", "SOURCE OUTPUT", RunMenuCommand},
};

}  // namespace

std::span<const ToolCommand> ToolCommands() { return kCommands; }

}  // namespace type7402::datatool
