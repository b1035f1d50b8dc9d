// The short-number file reader and line parser over arbitrary file contents,
// as the importer uses them, and the records they build read back as the
// exporter reads the telephone's.
//
// Input: the file's bytes.
// Properties:
// - a line holds at most 80 characters and never a line feed; a file
//   without bytes above 127 reads as its text up to the first Ctrl-Z, cut
//   at line feeds, each line without its carriage return and cut to 80;
// - a parsed line has an entry of at most two digits, a number of at most 32
//   of "#", "*" and digits, a name of at most eight upper-case characters;
// - a record is added exactly when the line has an entry and the buffer has
//   room, and takes 12 bytes and a byte for every two digits;
// - the records decode into a table with each entry's last number and name
//   in their columns, and nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/short_numbers/short_number_file_reader.h"
#include "phone/short_numbers/short_number_format.h"
#include "platform/files/dos_input_file.h"
#include "support/fuzz_check.h"
#include "support/fuzz_input.h"
#include "support/scratch_directory.h"

namespace type7402 {
namespace {

constexpr std::size_t kMaxFile = 16384;
constexpr std::uint8_t kCtrlZ = 26;

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }

// The lines of a file of plain ASCII text.
std::vector<std::string> AsciiLines(std::string_view text) {
  text = text.substr(0, text.find(static_cast<char>(kCtrlZ)));
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kShortNumberLineLimit) line.resize(kShortNumberLineLimit);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

void CheckParsed(const ShortNumberLine& parsed) {
  FUZZ_CHECK(parsed.entry.size() <= 2);
  FUZZ_CHECK(std::ranges::all_of(parsed.entry, [](char c) { return c >= '0' && c <= '9'; }));
  FUZZ_CHECK(parsed.number.size() <= kShortNumberDigits);
  FUZZ_CHECK(std::ranges::all_of(parsed.number, IsNumberChar));
  FUZZ_CHECK(parsed.name.size() <= kShortNumberNameLength);
  FUZZ_CHECK(std::ranges::none_of(parsed.name, [](char c) { return c >= 'a' && c <= 'z'; }));
  FUZZ_CHECK(parsed.name.empty() || parsed.name.front() != ' ');
}

// The table line an entry's record must give: "nn NAME     " and the number
// right-aligned in the last 32 columns.
std::string ExpectedLine(unsigned entry, const ShortNumberLine& line) {
  std::string expected(kShortNumberLineLength, ' ');
  expected[0] = static_cast<char>('0' + entry / 10);
  expected[1] = static_cast<char>('0' + entry % 10);
  expected.replace(3, line.name.size(), line.name);
  expected.replace(kShortNumberLineLength - line.number.size(), line.number.size(), line.number);
  return expected;
}

}  // namespace
}  // namespace type7402

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace type7402;
  FuzzInput input(data, size);
  const std::span<const std::uint8_t> content = input.Take(kMaxFile);
  DosInputFile file;
  FUZZ_CHECK(file.Open(WriteScratchFile("NUMBERS.TXT", content)));
  ShortNumberFileReader reader(file);

  std::vector<std::string> lines;
  ShortNumberBuffer buffer;
  std::map<unsigned, ShortNumberLine> lastByEntry;
  bool full = false;
  for (std::string line;;) {
    const ShortNumberFileReader::Result result = reader.ReadLine(line);
    FUZZ_CHECK(result != ShortNumberFileReader::Result::kError);
    if (result == ShortNumberFileReader::Result::kEnd) break;
    FUZZ_CHECK(line.size() <= kShortNumberLineLimit && line.find('\n') == std::string::npos);
    lines.push_back(line);
    if (full) continue;

    // The importer stops at the first line it cannot add.
    const ShortNumberLine parsed = ParseShortNumberLine(line);
    CheckParsed(parsed);
    const std::size_t recordSize = kShortNumberRecordFixed + (parsed.number.size() + 1) / 2;
    const bool fits = buffer.size + recordSize <= buffer.bytes.size();
    const std::size_t sizeBefore = buffer.size;
    const bool added = AppendShortNumberRecord(buffer, parsed);
    FUZZ_CHECK(added == (!parsed.entry.empty() && fits));
    FUZZ_CHECK(buffer.size == sizeBefore + (added ? recordSize : 0));
    if (!added) {
      full = true;
      continue;
    }
    lastByEntry[static_cast<unsigned>(std::stoul(parsed.entry))] = parsed;
  }
  FUZZ_CHECK(file.Close());

  const bool ascii = std::ranges::all_of(content, [](std::uint8_t byte) { return byte < 128; });
  if (ascii) {
    FUZZ_CHECK(lines == AsciiLines(std::string_view(reinterpret_cast<const char*>(content.data()),
                                                    content.size())));
  }

  ShortNumberTable table;
  FUZZ_CHECK(DecodeShortNumbers(buffer.Used(), buffer.records, table) == MessageCode::kNone);
  for (unsigned entry = 1; entry <= kShortNumberEntries; ++entry) {
    const auto found = lastByEntry.find(entry);
    const std::string expected =
        ExpectedLine(entry, found == lastByEntry.end() ? ShortNumberLine{} : found->second);
    FUZZ_CHECK(std::string(table[entry - 1].begin(), table[entry - 1].end()) == expected);
  }
  return 0;
}
