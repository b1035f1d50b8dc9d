/*
 * Splits a DOS text file into lines for the importer. ReadLine takes bytes from a chunk that it
 * refills once used up; the position in it and the end mark last between calls, so a line may span
 * chunks. Each raw line loses its CR, is converted to code page 437 and only then cut to the
 * character limit.
 */
#include "phone/short_numbers/short_number_file_reader.h"

#include <optional>

#include "platform/base/cp437.h"
#include "platform/files/dos_input_file.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kEndOfText = 26;  // Ctrl-Z ends a DOS text file
// Room kept of a line: its first 80 characters even when each is four
// bytes of UTF-8.
constexpr std::size_t kRawLineLimit = kShortNumberLineLimit * 4;

}  // namespace

ShortNumberFileReader::ShortNumberFileReader(DosInputFile& givenFile) : file(givenFile) {}

ShortNumberFileReader::Result ShortNumberFileReader::ReadLine(std::string& line) {
  line.clear();
  if (ended) return Result::kEnd;
  bool any = false;
  bool cut = false;
  for (;;) {
    if (next == filled) {
      const std::ptrdiff_t n = file.Read(chunk);
      if (n < 0) return Result::kError;
      if (n == 0) {
        ended = true;
        break;
      }
      filled = static_cast<std::size_t>(n);
      next = 0;
    }
    const auto c = static_cast<char>(chunk[next++]);
    if (c == static_cast<char>(kEndOfText)) {
      ended = true;
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() < kRawLineLimit) {
      line.push_back(c);
    } else {
      // Bytes past the limit are still consumed up to the LF, so the next call starts on a new
      // line.
      cut = true;
    }
  }
  // Tells an empty line from the end: a lone LF gives an empty kLine, nothing after the last LF
  // gives kEnd. A last line without LF still counts.
  if (!any) return Result::kEnd;
  // In a cut line the last byte kept is not the one before the LF, so a CR there is no line end.
  if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
  line = ToCodePage(line, cut);
  if (line.size() > kShortNumberLineLimit) line.resize(kShortNumberLineLimit);
  return Result::kLine;
}

// Pure ASCII passes unchanged, and a line that fails as UTF-8 is returned as it came. A cut line
// is retried with one to three bytes dropped, the most an unfinished four-byte character can
// leave.
std::string ShortNumberFileReader::ToCodePage(const std::string& raw, bool cut) {
  bool high = false;
  for (char c : raw) high = high || static_cast<std::uint8_t>(c) >= 128;
  if (!high) return raw;
  // A line cut short may end inside a character.
  for (std::size_t drop = 0; drop <= (cut ? 3u : 0u) && drop < raw.size(); ++drop) {
    if (std::optional<std::string> converted = Utf8ToCp437(raw.substr(0, raw.size() - drop))) {
      return *converted;
    }
  }
  return raw;
}

}  // namespace type7402
