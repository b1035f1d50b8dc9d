/*
 * Translates short numbers between text lines and the packed records of a transfer. For import, a
 * line is parsed into entry, number and name and appended to the buffer as one record; for export,
 * received records are unpacked into a table of fixed-width lines. Both directions rest on
 * kPhoneCharTable, searched by character when packing and indexed by code when unpacking.
 * Shortened and skipped items can be turned into notes for the technician.
 */
#include "phone/short_numbers/short_number_format.h"

#include <algorithm>
#include <string>

#include "link/display/phone_char_table.h"
#include "platform/base/national_upcase.h"

namespace type7402 {
namespace {

constexpr std::size_t kNameColumn = 3;     // 0-based, after "nn "
// The name fills columns 3 to 10 and column 11 stays blank; 12 plus 32 digits gives the line
// length of 44.
constexpr std::size_t kNumberColumn = 12;  // after the name and a blank
// The two code ranges searched for name characters and accepted when a name is unpacked. Digits
// use codes 0 to 15 instead, which fit a nibble.
constexpr std::uint8_t kTextFirst = 16;
constexpr std::uint8_t kTextLast = 47;
constexpr std::uint8_t kSecondTextFirst = 80;
constexpr std::uint8_t kSecondTextLast = 95;

bool IsEntryDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

bool IsNumberChar(std::uint8_t c) { return IsEntryDigit(c) || c == '#' || c == '*'; }

// A blank is refused here and accepted by IsNameChar, so blanks before a name are skipped while
// those inside it are kept.
bool IsNameStart(std::uint8_t c) {
  if (IsNumberChar(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 129:  // ü
    case 132:  // ä
    case 134:  // å
    case 142:  // Ä
    case 143:  // Å
    case 145:  // æ
    case 146:  // Æ
    case 148:  // ö
    case 153:  // Ö
    case 154:  // Ü
    case 155:  // ø (code page 865)
    case 157:  // Ø (code page 865)
      return true;
    default:
      return false;
  }
}

bool IsNameChar(std::uint8_t c) { return c == ' ' || IsNameStart(c); }

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

// The first code in first..last that stands for `c`.
bool FindCode(std::uint8_t c, std::uint8_t first, std::uint8_t last, std::uint8_t& code) {
  for (unsigned i = first; i <= last; ++i) {
    if (kPhoneCharTable[i] == c) {
      code = static_cast<std::uint8_t>(i);
      return true;
    }
  }
  return false;
}

// Searches only codes that fit a nibble, since two digits share a byte; a character not found
// there gives 0.
std::uint8_t DigitCode(char c) {
  std::uint8_t code = 0;
  return FindCode(Byte(c), 0, 15, code) ? code : 0;
}

// The first range wins when a character stands in both; one found in neither becomes a blank.
std::uint8_t NameCode(char c) {
  std::uint8_t code = kPhoneBlank;
  if (FindCode(Byte(c), kTextFirst, kTextLast, code)) return code;
  if (FindCode(Byte(c), kSecondTextFirst, kSecondTextLast, code)) return code;
  return kPhoneBlank;
}

// A code outside the name ranges shows as "x", so the name keeps its eight columns.
char NameChar(std::uint8_t code) {
  const bool text = (code >= kTextFirst && code <= kTextLast) ||
                    (code >= kSecondTextFirst && code <= kSecondTextLast);
  return text ? static_cast<char>(kPhoneCharTable[code]) : 'x';
}

}  // namespace

// front and back close in on each other and never cross, so no character lands in two parts. "12
// Bob 0170" gives entry "12" from the front and number "0170" from the back; the name is then
// taken from " Bob " and becomes "BOB " with its trailing blank.
ShortNumberLine ParseShortNumberLine(std::string_view line) {
  ShortNumberLine parsed;
  std::size_t front = 0;
  std::size_t back = line.size();

  while (front < back && !IsEntryDigit(Byte(line[front]))) ++front;
  if (front < back) {
    parsed.entry.push_back(line[front++]);
    if (front < back && IsEntryDigit(Byte(line[front]))) parsed.entry.push_back(line[front++]);
  }

  while (back > front && !IsNumberChar(Byte(line[back - 1]))) --back;
  // The run stops at the first character that cannot be in a number, a blank included. Digits that
  // end the line belong to the number even when they touch the name: "05 LINE2" gives number "2"
  // and name "LINE".
  std::size_t runStart = back;
  while (runStart > front && IsNumberChar(Byte(line[runStart - 1]))) --runStart;
  parsed.number = line.substr(runStart, std::min(back - runStart, kShortNumberDigits));
  parsed.numberShortened = back - runStart > kShortNumberDigits;
  // Takes off the whole run, including what went beyond 32 characters, so no leftover digit slips
  // into the name.
  back = runStart;

  while (front < back && !IsNameStart(Byte(line[front]))) ++front;
  // Ends at the first character a name cannot hold, such as a hyphen; what follows is dropped
  // without counting as shortened.
  while (front < back && parsed.name.size() < kShortNumberNameLength &&
         IsNameChar(Byte(line[front]))) {
    parsed.name.push_back(static_cast<char>(NationalUpCase(Byte(line[front++]))));
  }
  // What the name still had beyond eight, blanks aside, was cut off.
  for (; front < back && IsNameChar(Byte(line[front])); ++front) {
    if (line[front] != ' ') {
      parsed.nameShortened = true;
      break;
    }
  }
  return parsed;
}

bool AppendShortNumberRecord(ShortNumberBuffer& buffer, const ShortNumberLine& line) {
  const std::size_t digits = std::min(line.number.size(), kShortNumberDigits);
  // Two digits share a byte and an odd one takes a byte of its own: 4 digits make a record of 14
  // bytes, 5 digits one of 15.
  const std::size_t size = kShortNumberRecordFixed + (digits + 1) / 2;
  if (line.entry.empty() || buffer.size + size > buffer.bytes.size()) return false;

  unsigned entry = 0;
  for (char c : line.entry) entry = entry * 10 + static_cast<unsigned>(c - '0');
  auto out = std::span(buffer.bytes).subspan(buffer.size, size);
  // Each nibble travels in a byte of its own: entry 35 becomes 2 and 3, a count of 32 becomes 2
  // and 0.
  out[0] = static_cast<std::uint8_t>(entry / 16);
  out[1] = static_cast<std::uint8_t>(entry % 16);
  out[2] = static_cast<std::uint8_t>(digits / 16);
  out[3] = static_cast<std::uint8_t>(digits % 16);
  // The digits are ORed in below, so their bytes must start at 0; after an odd count the last low
  // nibble stays 0.
  std::fill(out.begin() + 4, out.end(), 0);
  for (std::size_t i = 0; i < digits; ++i) {
    const std::uint8_t code = DigitCode(line.number[i]);
    out[4 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? code << 4 : code);
  }
  const auto name = out.last(kShortNumberNameLength);
  for (std::size_t j = 0; j < kShortNumberNameLength; ++j) {
    // Names shorter than eight are padded, because the record's name part has a fixed length.
    name[j] = j < line.name.size() ? NameCode(line.name[j]) : kPhoneBlank;
  }
  buffer.size += size;
  ++buffer.records;
  return true;
}

namespace {

// "1 record skipped", "2 names shortened": a count and its noun.
std::string Counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// Why a record was skipped: its entry when that is outside 1..99, else its
// digit count.
std::string SkipReason(const SkippedShortNumber& record) {
  if (record.entry < 1 || record.entry > kShortNumberEntries) {
    return "entry " + std::to_string(record.entry);
  }
  return std::to_string(record.digits) + " digits";
}

// The reasons named in a note; more are left to the count.
constexpr std::size_t kReasonsShown = 4;

}  // namespace

// Each kind of change gives at most one note, in a fixed order. With five records skipped, four
// reasons and ", ..." follow a count that still says 5.
std::vector<std::string> ChangeNotes(const ShortNumberChanges& changes) {
  std::vector<std::string> notes;
  if (!changes.skipped.empty()) {
    std::string reasons;
    for (std::size_t i = 0; i < changes.skipped.size() && i < kReasonsShown; ++i) {
      reasons += (i == 0 ? "" : ", ") + SkipReason(changes.skipped[i]);
    }
    if (changes.skipped.size() > kReasonsShown) reasons += ", ...";
    notes.push_back(Counted(changes.skipped.size(), "record") + " skipped (" + reasons + ")");
  }
  if (changes.namesShortened > 0) {
    notes.push_back(Counted(changes.namesShortened, "name") + " shortened to " +
                    std::to_string(kShortNumberNameLength) + " characters");
  }
  if (changes.numbersShortened > 0) {
    notes.push_back(Counted(changes.numbersShortened, "number") + " shortened to " +
                    std::to_string(kShortNumberDigits) + " digits");
  }
  return notes;
}

MessageCode DecodeShortNumbers(std::span<const std::uint8_t> received, std::size_t records,
                               ShortNumberTable& table, std::vector<SkippedShortNumber>* skipped) {
  // All lines get their numbers first, so an entry without a record stays a numbered blank line.
  // After an error return the table may be partly filled.
  for (std::size_t e = 0; e < kShortNumberEntries; ++e) {
    auto& line = table[e];
    line.fill(' ');
    line[0] = static_cast<char>('0' + (e + 1) / 10);
    line[1] = static_cast<char>('0' + (e + 1) % 10);
  }

  std::size_t pos = 0;
  for (std::size_t r = 0; r < records; ++r) {
    // pos moves only past records that were checked whole, so it never exceeds the received size
    // and this unsigned subtraction cannot wrap.
    if (received.size() - pos < 4) return MessageCode::kReceiveError;
    const auto record = received.subspan(pos);
    const unsigned entry = record[0] * 16u + record[1];
    const unsigned digits = record[2] * 16u + record[3];
    // The digit count comes from the received bytes and may exceed 32; the size is checked against
    // what is left before any digit is read.
    const std::size_t size = kShortNumberRecordFixed + (digits + 1) / 2;
    if (record.size() < size) return MessageCode::kReceiveError;
    // Moved on before the range check, so that a skipped record still leads to the start of the
    // next one.
    pos += size;
    if (entry < 1 || entry > kShortNumberEntries || digits > kShortNumberDigits) {
      if (skipped != nullptr) skipped->push_back({entry, digits});
      continue;
    }

    // A later record for the same entry replaces the earlier one whole,
    // rather than leaving the earlier number's leading digits in place.
    auto& line = table[entry - 1];
    std::fill(line.begin() + kNameColumn, line.end(), ' ');
    for (unsigned i = 0; i < digits; ++i) {
      const std::uint8_t packed = record[4 + i / 2];
      const std::uint8_t code = i % 2 == 0 ? packed >> 4 : packed & 0x0F;
      // Right-aligned: with 4 digits the first goes to column 12 + 32 - 4 = 40 and the last to
      // column 43.
      line[kNumberColumn + kShortNumberDigits - digits + i] =
          static_cast<char>(kPhoneCharTable[code]);
    }
    // Counted from the record's end, as the name's offset from the start varies with the digit
    // count.
    const auto name = record.subspan(size - kShortNumberNameLength, kShortNumberNameLength);
    for (std::size_t j = 0; j < kShortNumberNameLength; ++j)
      line[kNameColumn + j] = NameChar(name[j]);
  }
  // Bytes beyond the counted records mean the frame count and the records
  // disagree (more frames than the count holds, or several records in a
  // frame): the file would silently lack entries.
  return pos == received.size() ? MessageCode::kNone : MessageCode::kReceiveError;
}

}  // namespace type7402
