/*
 * Moves short-number files between disk and memory. Loading passes each line through the reader,
 * the parser and the record packer until the end, a read error or a refused line, then closes the
 * file and turns the outcome into a list of failures. Saving joins the table into one text, writes
 * it in a single call and commits it, returning at the first step that fails.
 */
#include "phone/short_number_file.h"

#include <cstdint>
#include <string>

#include "phone/short_number_file_reader.h"
#include "platform/dos_files.h"

namespace type7402 {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// With systemError false the result carries 0 as its error, for faults that lie in the file's
// content.
template <typename File>
FileResult Failure(MessageCode code, const File& file, bool systemError = true) {
  return FileResult{code, file.Path(), systemError ? file.Error() : 0};
}

}  // namespace

ShortNumberFileLoad LoadShortNumberFile(std::string_view fileName) {
  ShortNumberFileLoad load;
  DosInputFile file;
  if (!file.Open(fileName)) {
    load.failures.push_back(Failure(MessageCode::kLoadOpenFailed, file));
    return load;
  }

  ShortNumberFileReader reader(file);
  bool readError = false;
  bool formatError = false;
  std::string line;
  for (;;) {
    const ShortNumberFileReader::Result result = reader.ReadLine(line);
    if (result == ShortNumberFileReader::Result::kEnd) break;
    if (result == ShortNumberFileReader::Result::kError) {
      load.failures.push_back(Failure(MessageCode::kLoadReadFailed, file));
      readError = true;
      break;
    }
    // A line without an entry number, or one more record than the transfer
    // buffer holds, makes the whole file unusable.
    if (!AppendShortNumberRecord(load.records, ParseShortNumberLine(line))) {
      // Only noted here; which message is reported depends on whether the close below succeeds.
      formatError = true;
      break;
    }
  }
  // Each way out of the loop comes through this close. A failed close is added after a read error,
  // but takes the place of a format error or an empty file.
  if (!file.Close()) {
    load.failures.push_back(Failure(MessageCode::kLoadCloseFailed, file));
  } else if (!readError && formatError) {
    load.failures.push_back(Failure(MessageCode::kLoadFileError, file, false));
  } else if (!readError && load.records.records == 0) {
    load.failures.push_back(Failure(MessageCode::kNoShortNumbers, file, false));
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
  // Reached only once Write has reported success, so a failed write is never committed here.
  if (!file.Commit()) return Failure(MessageCode::kSaveCloseFailed, file);
  return {};
}

}  // namespace type7402
