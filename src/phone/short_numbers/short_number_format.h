#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message_code.h"

namespace type7402 {

inline constexpr std::size_t kShortNumberEntries = 99;
inline constexpr std::size_t kShortNumberDigits = 32;
inline constexpr std::size_t kShortNumberNameLength = 8;
// A record: entry and digit count as four nibbles, the digits two to a
// byte, then eight name codes.
inline constexpr std::size_t kShortNumberRecordFixed = 12;
// The transfer buffer: 99 times 44 bytes, room for 155 records of 32
// digits or 363 without digits.
inline constexpr std::size_t kShortNumberBufferSize = 4356;
// "nn NNNNNNNN " and the number, right-aligned, without the line end.
inline constexpr std::size_t kShortNumberLineLength = 44;
// Only this much of a line in the file counts.
inline constexpr std::size_t kShortNumberLineLimit = 80;

// The records of one transfer, packed without gaps as the telephone sends
// and receives them.
struct ShortNumberBuffer {
  std::array<std::uint8_t, kShortNumberBufferSize> bytes{};
  std::size_t size = 0;
  std::size_t records = 0;

  std::span<const std::uint8_t> Used() const { return std::span(bytes).first(size); }
};

// One line of a short-number file, as the importer reads it.
struct ShortNumberLine {
  std::string entry;   // up to two decimal digits; empty when the line had none
  std::string number;  // up to 32 of "#", "*", "0".."9"
  std::string name;    // up to 8 characters, upper case
  // The line held more: number characters past 32, name characters past 8.
  bool numberShortened = false;
  bool nameShortened = false;
};

// Takes the line apart from both ends: the entry digits from the front, the
// trailing run of number characters from the back, then the name from what
// is left. `line` is code page 437 text without its line end.
ShortNumberLine ParseShortNumberLine(std::string_view line);

// Appends the line's record; false, with the buffer unchanged, when it does
// not fit. The entry must not be empty.
bool AppendShortNumberRecord(ShortNumberBuffer& buffer, const ShortNumberLine& line);

// The 99 lines of an exported file, entries 1..99 in order, each 44
// characters of code page 437.
using ShortNumberTable = std::array<std::array<char, kShortNumberLineLength>, kShortNumberEntries>;

// A received record that has no line in the file, as it came.
struct SkippedShortNumber {
  unsigned entry = 0;
  unsigned digits = 0;
};

// What an export or import could not take as it was, to be told rather
// than lost in silence.
struct ShortNumberChanges {
  std::vector<SkippedShortNumber> skipped;
  std::size_t namesShortened = 0;
  std::size_t numbersShortened = 0;
};

// The changes as lines for the technician, none when there were none:
// "2 records skipped (entry 0, 33 digits)", "1 name shortened to 8
// characters", "1 number shortened to 32 digits".
std::vector<std::string> ChangeNotes(const ShortNumberChanges& changes);

// Fills `table` from `records` records received in `received`: every line
// carries its entry number; entries the telephone sent carry name and
// number; when an entry comes twice the later record counts. A record whose
// entry lies outside 1..99 or that has more than 32 digits has no line and
// is skipped (and added to `skipped` when given). Returns 4 (receive error)
// when a record would run past the bytes received or bytes remain after the
// last record, else 0.
MessageCode DecodeShortNumbers(std::span<const std::uint8_t> received, std::size_t records,
                               ShortNumberTable& table,
                               std::vector<SkippedShortNumber>* skipped = nullptr);

}  // namespace type7402
