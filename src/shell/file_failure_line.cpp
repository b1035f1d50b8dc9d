/*
 * Joins the file name, the message text and, when the failed call gives one, its reason in
 * brackets.
 */
#include "shell/file_failure_line.h"

namespace type7402 {

std::string FileFailureLine(std::string_view file, MessageCode code, const CallResult& failure) {
  std::string line = "type7402: " + std::string(file) + ": " + MessageText(code);
  const std::string reason = failure.Reason();
  if (!reason.empty()) line += " (" + reason + ")";
  return line;
}

}  // namespace type7402
