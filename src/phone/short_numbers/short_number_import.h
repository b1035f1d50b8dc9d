#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "messages/message_code.h"
#include "phone/short_numbers/short_number_format.h"

namespace type7402 {

class DosInputFile;

// What the importer makes of a short-number file: the records it would send
// and, when it refuses the file, why.
struct ShortNumberImport {
  // 0; 19 reading failed; 21 a line the importer refuses (no entry number,
  // or one record more than the transfer holds); 22 no record at all.
  MessageCode code = MessageCode::kNone;
  ShortNumberBuffer buffer;
  std::vector<ShortNumberLine> lines;  // the lines taken, in file order
  std::size_t refusedLineNumber = 0;   // from 1; 0 when no line was refused
  std::string refusedLine;             // code page 437, as the reader gave it
};

// Reads the whole file line by line; the first refused line ends the
// reading, since it makes the whole file unusable. Closing is the caller's.
ShortNumberImport ReadShortNumberImport(DosInputFile& file);

}  // namespace type7402
