/*
 * Turns an open short-number file into transfer records. Each line goes from the reader through
 * the parser into the buffer, and a read error or the first refused line ends the loop with its
 * code. What was taken until then stays in the result.
 */
#include "phone/short_numbers/short_number_import.h"

#include "phone/short_numbers/short_number_file_reader.h"

namespace type7402 {

ShortNumberImport ReadShortNumberImport(DosInputFile& file) {
  ShortNumberImport import;
  ShortNumberFileReader reader(file);
  std::string line;
  for (std::size_t number = 1;; ++number) {
    const ShortNumberFileReader::Result result = reader.ReadLine(line);
    if (result == ShortNumberFileReader::Result::kEnd) break;
    if (result == ShortNumberFileReader::Result::kError) {
      import.code = MessageCode::kLoadReadFailed;
      return import;
    }
    ShortNumberLine parsed = ParseShortNumberLine(line);
    // An empty line is refused too, since it has no entry number.
    if (!AppendShortNumberRecord(import.buffer, parsed)) {
      import.code = MessageCode::kLoadFileError;
      import.refusedLineNumber = number;
      import.refusedLine = line;
      return import;
    }
    import.lines.push_back(std::move(parsed));
  }
  // Reached only at the regular end of the file, where each line read has given a record; 0
  // records means there was no line.
  if (import.buffer.records == 0) import.code = MessageCode::kNoShortNumbers;
  return import;
}

}  // namespace type7402
