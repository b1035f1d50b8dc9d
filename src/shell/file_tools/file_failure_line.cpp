#include "shell/file_tools/file_failure_line.h"

#include "phone/short_numbers/short_number_import.h"
#include "platform/files/dos_input_file.h"

namespace type7402 {

std::string FileFailureLine(std::string_view file, MessageCode code, const CallResult& failure) {
  std::string line = "type7402: " + std::string(file) + ": " + MessageText(code);
  const std::string reason = failure.Reason();
  if (!reason.empty()) line += " (" + reason + ")";
  return line;
}

std::string DataFileFailureLine(std::string_view file, MessageCode code,
                                const CallResult& failure) {
  std::string line = FileFailureLine(file, code, failure);
  // Every data file starts with its signature and has its fixed size: a file
  // without one or too short for it (and not for a failed read) may be the
  // text file of short numbers, which import reads whole.
  const bool content = code == MessageCode::kConfigVersion ||
                       (code == MessageCode::kLoadReadFailed && failure.error == 0);
  if (!content) return line;
  DosInputFile input;
  if (!input.Open(file) || ReadShortNumberImport(input).code != MessageCode::kNone) return line;
  return line + " It is a short-number file: import sends it to the telephone.";
}

}  // namespace type7402
