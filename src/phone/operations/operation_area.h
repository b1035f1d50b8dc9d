#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "phone/memory/memory_image.h"

namespace type7402 {

// What an operation is transferring.
enum class OperationArea : std::uint8_t {
  kCustomerData,
  kCountryData,
  kAlternativeTexts,
  kShortNumbers,
  kSerialNumber,  // the ESN dialogue: no frames
};

// Where memory and the telephone first differ, and how many bytes differ
// in all the areas compared.
struct CompareDifference {
  OperationArea area = OperationArea::kCustomerData;
  std::optional<std::uint8_t> slot;  // Country Data: the record's slot, 0..7
  std::uint16_t offset = 0;          // in the area, or in the Country record
  std::uint8_t memory = 0;
  std::optional<std::uint8_t> telephone;  // none where the telephone sent nothing
  std::uint32_t count = 0;

  friend bool operator==(const CompareDifference&, const CompareDifference&) = default;
};

// An area's name as the progress box shows it after "Reading " or
// "Writing ": "Customer Data", ..., "Electrical Snr.".
std::string_view AreaCaption(OperationArea area);

// The date stamps of two Customer Data areas that differ only there or
// elsewhere too: bytes 57..60 of each, as stored.
struct StampDates {
  std::array<std::uint8_t, kDateStampSize> memory{};
  std::array<std::uint8_t, kDateStampSize> telephone{};

  friend bool operator==(const StampDates&, const StampDates&) = default;
};

// A stamp as a date: "2024-06"; a byte that is no digit shows as "?". The
// stamp keeps two digits of the year: 80..99 are taken as 19xx.
std::string StampDateText(std::span<const std::uint8_t, kDateStampSize> stamp);
// "programmed 2024-06 in the file, 2027-01 in the telephone".
std::string ProgrammedLine(const StampDates& dates, std::string_view firstName = "the file",
                           std::string_view secondName = "the telephone");

// Compare's verdict per area: true when the telephone matches memory; empty
// for an area that was not compared. The date stamp counts for none.
struct CompareVerdicts {
  std::optional<bool> customerData;
  std::optional<bool> countryData;
  std::optional<bool> alternativeTexts;
  // Set when a verdict failed on bytes that differ.
  std::optional<CompareDifference> difference;
  // Every byte that differs, in the order of the areas, each with count 1.
  std::vector<CompareDifference> differences;
  // Set when Customer Data was compared whole and the two stamps differ.
  std::optional<StampDates> programmed;

  // Every area compared matched.
  bool AllMatch() const {
    return customerData != false && countryData != false && alternativeTexts != false;
  }
};

// The Comparing box's lines, one per compared area in the box's order:
// "Customer Data match", "Country Data failed", "Alter. Texts match".
std::vector<std::string_view> VerdictLines(const CompareVerdicts& verdicts);

}  // namespace type7402
