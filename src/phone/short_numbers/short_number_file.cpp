/*
 * Loads a short-number file into transfer records and saves a table of lines as a file. Loading
 * opens and closes the file around ReadShortNumberImport, turns its code into failures and counts
 * the names and numbers it shortened. Saving builds the whole text in memory, then creates, writes
 * and commits, returning at the first step that fails.
 */
#include "phone/short_numbers/short_number_file.h"

#include <cstdint>
#include <string>

#include "phone/short_numbers/short_number_import.h"
#include "platform/files/dos_input_file.h"
#include "platform/files/dos_output_file.h"

namespace type7402 {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// With systemError false the result names the path alone, for faults in the content that no system
// call reported.
template <typename File>
FileResult Failure(MessageCode code, const File& file, bool systemError = true) {
  if (!systemError) return FileResult{code, CallResult::PathOnly(file.Path())};
  return FileResult{code, file.Failure()};
}

}  // namespace

ShortNumberFileLoad LoadShortNumberFile(std::string_view fileName) {
  ShortNumberFileLoad load;
  DosInputFile file;
  if (!file.Open(fileName)) {
    load.failures.push_back(Failure(MessageCode::kLoadOpenFailed, file));
    return load;
  }
  ShortNumberImport import = ReadShortNumberImport(file);
  const bool readError = import.code == MessageCode::kLoadReadFailed;
  if (readError) load.failures.push_back(Failure(MessageCode::kLoadReadFailed, file));
  // A failed close hides a refused line or an empty file, but not a read error, which is already
  // in the list. So failures holds at most two entries here.
  if (!file.Close()) {
    load.failures.push_back(Failure(MessageCode::kLoadCloseFailed, file));
  } else if (!readError && import.code != MessageCode::kNone) {
    // A line the importer refuses, or no record at all: the content's fault.
    load.failures.push_back(Failure(import.code, file, false));
  }
  // Copied after a failure too, when it holds the lines before the fault; check failures before
  // using the records.
  load.records = import.buffer;
  for (const ShortNumberLine& line : import.lines) {
    if (line.nameShortened) ++load.changes.namesShortened;
    if (line.numberShortened) ++load.changes.numbersShortened;
  }
  return load;
}

FileResult SaveShortNumberFile(std::string_view fileName, const ShortNumberTable& lines) {
  std::string text;
  for (const auto& line : lines) {
    text.append(line.begin(), line.end());
    text += kLineEnd;
  }
  DosOutputFile file;
  if (!file.Create(fileName)) return Failure(MessageCode::kSaveOpenFailed, file);
  if (!file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
    return Failure(MessageCode::kSaveWriteFailed, file);
  }
  if (!file.Commit()) return Failure(MessageCode::kSaveCloseFailed, file);
  return {};
}

}  // namespace type7402
