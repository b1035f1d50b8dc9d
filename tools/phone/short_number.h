#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace type7402::vphone {

inline constexpr int kMaxShortEntry = 99;
inline constexpr std::size_t kMaxShortDigits = 32;
inline constexpr std::size_t kShortNameLength = 8;
inline constexpr std::size_t kShortRecordHeader = 4;

// One stored short number: entry 1..99, up to 32 digit codes, 8 text codes.
struct ShortNumber {
  int entry = 0;
  std::vector<std::uint8_t> digits;
  std::array<std::uint8_t, kShortNameLength> name{};

  // An entry without digits and with a blank name is an empty slot.
  bool Empty() const;
};

// The record as it travels in one frame: entry and digit count as four
// 4-bit values, the digits packed two to a byte (first digit high), the name.
// The entry and digit count are taken as they are, so that faulty records
// can be built on purpose.
std::vector<std::uint8_t> EncodeShortNumberRecord(const ShortNumber& number);

// Decodes one received record; on a fault returns false and says why.
bool DecodeShortNumberRecord(std::span<const std::uint8_t> record, ShortNumber& number,
                             std::string& problem);

}  // namespace type7402::vphone
