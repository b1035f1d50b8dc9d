#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "link/display/phone_char_table.h"

namespace type7402 {

// Area numbers: how the block protocol addresses the areas in the telephone.
// Short numbers and radio parameters are not held in memory.
inline constexpr std::uint8_t kAreaShortNumbers = 0;
inline constexpr std::uint8_t kAreaCustomerData = 1;
inline constexpr std::uint8_t kAreaRadioParameters = 2;
inline constexpr std::uint8_t kAreaCountryData = 3;
inline constexpr std::uint8_t kAreaAlternativeTexts = 5;

inline constexpr std::size_t kCustomerDataSize = 77;
inline constexpr std::size_t kCountryRecordSize = 138;
inline constexpr std::size_t kCountryRecordCount = 8;
inline constexpr std::size_t kCountryDataSize = kCountryRecordSize * kCountryRecordCount;  // 1104
inline constexpr std::size_t kAlternativeTextsSize = 720;

// Customer Data bytes 57..60 hold the year and month of the last
// configuration load, one decimal digit per byte. The stamp tells when the
// area was programmed, not what it holds: comparisons leave it out.
inline constexpr std::size_t kDateStampOffset = 57;
inline constexpr std::size_t kDateStampSize = 4;
constexpr bool InDateStamp(std::size_t offset) {
  return offset >= kDateStampOffset && offset < kDateStampOffset + kDateStampSize;
}

// The Customer Data value that marks a Country record as used.
inline constexpr std::uint8_t kCountryRecordInUse = 12;

// A set of area numbers (0..7) telling an operation which areas it covers.
class AreaSet {
 public:
  constexpr AreaSet() = default;
  constexpr AreaSet(std::initializer_list<std::uint8_t> areas) {
    for (std::uint8_t area : areas) {
      if (area < 8) bits = static_cast<std::uint8_t>(bits | (1u << area));
    }
  }

  constexpr bool Contains(std::uint8_t area) const { return area < 8 && (bits >> area & 1u) != 0; }
  constexpr bool Empty() const { return bits == 0; }

  friend constexpr bool operator==(AreaSet, AreaSet) = default;

 private:
  std::uint8_t bits = 0;
};

// The sets the menu hands to the operations.
inline constexpr AreaSet kReadAreas{kAreaCustomerData, kAreaCountryData};
inline constexpr AreaSet kProgramAreas{kAreaCustomerData, kAreaCountryData, kAreaAlternativeTexts};
inline constexpr AreaSet kCompareAreas{kAreaCustomerData, kAreaCountryData, kAreaAlternativeTexts};
inline constexpr AreaSet kStationAreas{kAreaCustomerData};

// Byte 0 is the record's slot index, bytes 1..137 its data.
using CountryRecord = std::array<std::uint8_t, kCountryRecordSize>;
using CustomerData = std::array<std::uint8_t, kCustomerDataSize>;
using CountryData = std::array<CountryRecord, kCountryRecordCount>;
using AlternativeTexts = std::array<std::uint8_t, kAlternativeTextsSize>;

static_assert(sizeof(CountryData) == kCountryDataSize, "Country records must be contiguous");

// Every text code a blank: the texts of a fresh memory, of nothing.
bool AllBlank(const AlternativeTexts& texts);

// The program's copy of the telephone's programmable areas. The arrays never
// move: edit fields hold references to single bytes of them.
struct MemoryImage {
  MemoryImage();

  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;

  // Record r counts as used when Customer Data byte 2r or 2r+1 holds 12.
  // Record numbers outside 0..7 are never used.
  bool CountryRecordUsed(std::size_t record) const;

  // Writes the last two digits of `year` and the two digits of `month`
  // (1..12) into Customer Data bytes 57..60.
  void StampDate(std::uint16_t year, std::uint8_t month);

  // Every Country record back to its slot index and zero data.
  void ResetCountryData();

  // Country Data as the 1104 bytes of files and transfers, record 0 first.
  void CopyCountryDataFrom(std::span<const std::uint8_t, kCountryDataSize> bytes);
  void CopyCountryDataTo(std::span<std::uint8_t, kCountryDataSize> bytes) const;

  CustomerData customerData{};
  CountryData countryData{};
  AlternativeTexts alternativeTexts{};
};

}  // namespace type7402
