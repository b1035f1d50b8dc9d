#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "phone/short_numbers/short_number_format.h"

namespace type7402 {

class DosInputFile;

// Reads a short-number file line by line as the importer sees it: a line
// ends with LF (a CR before it is dropped), Ctrl-Z or the end of the file
// ends the file, a line in UTF-8 is turned into code page 437, and only its
// first 80 characters are kept (the rest is skipped unread into memory).
class ShortNumberFileReader {
 public:
  enum class Result { kLine, kEnd, kError };

  explicit ShortNumberFileReader(DosInputFile& file);
  Result ReadLine(std::string& line);

 private:
  static std::string ToCodePage(const std::string& raw, bool cut);

  DosInputFile& file;
  std::array<std::uint8_t, 512> chunk{};
  std::size_t next = 0;
  std::size_t filled = 0;
  bool ended = false;
};

}  // namespace type7402
