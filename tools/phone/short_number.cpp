/*
 * Converts short-number entries to and from the byte record that carries them. A record holds the
 * entry number and digit count as two 4-bit halves each, then the digits packed two to a byte,
 * then the name as text codes. Decoding checks sizes and ranges before it unpacks, and describes
 * the first mismatch in a message.
 */
#include "short_number.h"

#include <algorithm>

#include "phone_text.h"

namespace type7402::vphone {

namespace {

// Accepts the two code ranges as a whole, including 80 and 95, which have no glyph in the state
// file.
bool IsTextCode(std::uint8_t code) {
  return (code >= 16 && code <= 47) || (code >= 80 && code <= 95);
}

}  // namespace

// The entry number plays no part, and only the code kTextBlank counts as blank in the name.
bool ShortNumber::Empty() const {
  return digits.empty() && std::all_of(name.begin(), name.end(),
                                       [](std::uint8_t code) { return code == kTextBlank; });
}

// Ranges are not checked here: the caller must keep entry and count within 8 bits or the upper
// bits are lost. Entry 42 becomes the bytes 2 and 10; the digit codes 1, 10, 5 become 0x1A and
// 0x50.
std::vector<std::uint8_t> EncodeShortNumberRecord(const ShortNumber& number) {
  const std::size_t count = number.digits.size();
  std::vector<std::uint8_t> record = {static_cast<std::uint8_t>((number.entry >> 4) & 15),
                                      static_cast<std::uint8_t>(number.entry & 15),
                                      static_cast<std::uint8_t>((count >> 4) & 15),
                                      static_cast<std::uint8_t>(count & 15)};
  for (std::size_t i = 0; i < count; i += 2) {
    const std::uint8_t high = number.digits[i] & 15;
    const std::uint8_t low = i + 1 < count ? number.digits[i + 1] & 15 : 0;
    record.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  record.insert(record.end(), number.name.begin(), number.name.end());
  return record;
}

bool DecodeShortNumberRecord(std::span<const std::uint8_t> record, ShortNumber& number,
                             std::string& problem) {
  if (record.size() < kShortRecordHeader + kShortNameLength) {
    problem = "record of " + std::to_string(record.size()) + " bytes is shorter than 12";
    return false;
  }
  for (std::size_t i = 0; i < kShortRecordHeader; ++i) {
    if (record[i] > 15) {
      problem = "header byte " + std::to_string(i) + " is " + std::to_string(record[i]) +
                ", not a 4-bit value";
      return false;
    }
  }
  const int entry = record[0] * 16 + record[1];
  const std::size_t count = record[2] * 16u + record[3];
  // Five digits take 3 bytes, so the record must have 4 + 3 + 8 = 15. The exact match keeps the
  // digit and name accesses below within the record.
  const std::size_t expected = kShortRecordHeader + (count + 1) / 2 + kShortNameLength;
  if (record.size() != expected) {
    problem = "record of " + std::to_string(record.size()) + " bytes for " + std::to_string(count) +
              " digits, expected " + std::to_string(expected);
    return false;
  }
  if (entry < 1 || entry > kMaxShortEntry) {
    problem = "entry number " + std::to_string(entry) + " outside 1..99";
    return false;
  }
  if (count > kMaxShortDigits) {
    problem = "entry " + std::to_string(entry) + " has " + std::to_string(count) +
              " digits, more than 32";
    return false;
  }
  // With five digits this is byte 4 + 2 = 6, whose low half carries no digit.
  if (count % 2 == 1 && (record[kShortRecordHeader + count / 2] & 15) != 0) {
    problem =
        "entry " + std::to_string(entry) + ": the unused low half of the last digit byte is not 0";
    return false;
  }
  // From here on the output is overwritten, so after a bad name code it holds a mix of old and new
  // values and must not be used.
  number.entry = entry;
  number.digits.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t packed = record[kShortRecordHeader + i / 2];
    number.digits.push_back(i % 2 == 0 ? packed >> 4 : packed & 15);
  }
  const auto name = record.subspan(record.size() - kShortNameLength);
  for (std::size_t i = 0; i < kShortNameLength; ++i) {
    if (!IsTextCode(name[i])) {
      problem = "entry " + std::to_string(entry) + ": name code " + std::to_string(name[i]) +
                " is not a text code";
      return false;
    }
    number.name[i] = name[i];
  }
  return true;
}

}  // namespace type7402::vphone
