/*
 * Finds where two sets of telephone data differ and turns the outcome into verdicts, a list of
 * bytes and printable lines. AddDifferences is the shared step: it appends to a CompareVerdicts
 * owned by the caller, so several areas collect into one list in the order they are compared.
 * CompareImages runs it over two images and takes an area's verdict from whether the list grew.
 * The date stamp has no part in a verdict; NoteStamps records it separately.
 */
#include "phone/operations/difference_list.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "phone/operations/outcome_text.h"

namespace type7402 {
namespace {

std::string Hex(std::uint8_t byte) {
  std::array<char, 3> text{};
  std::snprintf(text.data(), text.size(), "%02X", byte);
  return text.data();
}

}  // namespace

bool SameContent(const CustomerData& first, const CustomerData& second) {
  for (std::size_t i = 0; i < kCustomerDataSize; ++i) {
    if (!InDateStamp(i) && first[i] != second[i]) return false;
  }
  return true;
}

void NoteStamps(const CustomerData& memory, const CustomerData& received,
                CompareVerdicts& verdicts) {
  StampDates dates;
  std::copy_n(memory.begin() + kDateStampOffset, kDateStampSize, dates.memory.begin());
  std::copy_n(received.begin() + kDateStampOffset, kDateStampSize, dates.telephone.begin());
  if (dates.memory != dates.telephone) verdicts.programmed = dates;
}

void AddDifferences(std::span<const std::uint8_t> memory, std::span<const std::uint8_t> received,
                    std::size_t receivedSize, std::size_t from, OperationArea area,
                    std::optional<std::uint8_t> slot, CompareVerdicts& verdicts) {
  for (std::size_t i = from; i < memory.size(); ++i) {
    if (area == OperationArea::kCustomerData && InDateStamp(i)) continue;
    // A byte at or past `receivedSize` counts as different whatever memory holds there, and
    // `received` is not indexed for it. With 10 bytes received, offsets 10 and up are listed
    // without a telephone value.
    const bool present = i < receivedSize;
    if (present && received[i] == memory[i]) continue;
    CompareDifference byte;
    byte.area = area;
    byte.slot = slot;
    byte.offset = static_cast<std::uint16_t>(i);
    byte.memory = memory[i];
    if (present) byte.telephone = received[i];
    byte.count = 1;
    verdicts.differences.push_back(byte);
    // The first difference over all areas keeps its place and carries the total: after three
    // differing bytes it has the first one's offset and count 3, while each list entry stays at 1.
    // It starts from 0 because the increment below runs for this byte too.
    if (!verdicts.difference) {
      verdicts.difference = byte;
      verdicts.difference->count = 0;
    }
    ++verdicts.difference->count;
  }
}

CompareVerdicts CompareImages(const MemoryImage& first, const MemoryImage& second, AreaSet areas) {
  CompareVerdicts verdicts;
  if (areas.Contains(kAreaCustomerData)) {
    AddDifferences(first.customerData, second.customerData, kCustomerDataSize, 0,
                   OperationArea::kCustomerData, std::nullopt, verdicts);
    verdicts.customerData = verdicts.differences.empty();
    NoteStamps(first.customerData, second.customerData, verdicts);
  }
  if (areas.Contains(kAreaCountryData)) {
    const std::size_t before = verdicts.differences.size();
    for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
      // A slot is skipped only when neither image uses it; a record found in one image alone is
      // compared with whatever the other's slot holds.
      if (!first.CountryRecordUsed(r) && !second.CountryRecordUsed(r)) continue;
      AddDifferences(first.countryData[r], second.countryData[r], kCountryRecordSize, 1,
                     OperationArea::kCountryData, static_cast<std::uint8_t>(r), verdicts);
    }
    verdicts.countryData = verdicts.differences.size() == before;
  }
  if (areas.Contains(kAreaAlternativeTexts)) {
    const std::size_t before = verdicts.differences.size();
    AddDifferences(first.alternativeTexts, second.alternativeTexts, kAlternativeTextsSize, 0,
                   OperationArea::kAlternativeTexts, std::nullopt, verdicts);
    verdicts.alternativeTexts = verdicts.differences.size() == before;
  }
  return verdicts;
}

std::string DifferenceLine(const CompareDifference& difference, std::string_view firstName,
                           std::string_view secondName) {
  // The place as the status line spells it: everything before its ": memory".
  const std::string outcome = DifferenceOutcome(difference);
  // Without the marker, find returns npos and substr keeps the whole text.
  const std::string place = outcome.substr(0, outcome.find(": memory "));
  return place + ": " + std::string(firstName) + " " + Hex(difference.memory) + ", " +
         std::string(secondName) + " " +
         (difference.telephone ? Hex(*difference.telephone) : std::string("--"));
}

}  // namespace type7402
