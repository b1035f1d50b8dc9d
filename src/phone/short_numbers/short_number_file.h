#pragma once

#include <string_view>
#include <vector>

#include "phone/memory/data_files.h"
#include "phone/short_numbers/short_number_format.h"

namespace type7402 {

// A short-number file read for import: its records, and the failures to
// report in the order they are shown (a failed read, 19, may be followed by
// a failed close, 20). No failure means the records are ready to send.
struct ShortNumberFileLoad {
  ShortNumberBuffer records;
  std::vector<FileResult> failures;
  ShortNumberChanges changes;  // names and numbers the records hold shortened
};

// Reads every line of the file into records: 18 cannot open, 19 read, 20
// close, 21 a line without an entry number or more records than the
// transfer holds, 22 no line at all.
ShortNumberFileLoad LoadShortNumberFile(std::string_view fileName);

// Writes the 99 lines with CR LF, replacing an earlier file only once the
// new one is complete: 15 cannot create, 16 write, 17 flush or close.
FileResult SaveShortNumberFile(std::string_view fileName, const ShortNumberTable& lines);

}  // namespace type7402
