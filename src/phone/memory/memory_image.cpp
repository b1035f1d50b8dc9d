#include "phone/memory/memory_image.h"

#include <algorithm>

namespace type7402 {

MemoryImage::MemoryImage() {
  ResetCountryData();
  alternativeTexts.fill(kPhoneBlank);
}

bool AllBlank(const AlternativeTexts& texts) {
  return std::ranges::all_of(texts, [](std::uint8_t code) { return code == kPhoneBlank; });
}

bool MemoryImage::CountryRecordUsed(std::size_t record) const {
  if (record >= kCountryRecordCount) return false;
  return customerData[2 * record] == kCountryRecordInUse ||
         customerData[2 * record + 1] == kCountryRecordInUse;
}

void MemoryImage::StampDate(std::uint16_t year, std::uint8_t month) {
  const unsigned yearDigits = year % 100u;
  customerData[kDateStampOffset] = static_cast<std::uint8_t>(yearDigits / 10);
  customerData[kDateStampOffset + 1] = static_cast<std::uint8_t>(yearDigits % 10);
  customerData[kDateStampOffset + 2] = static_cast<std::uint8_t>(month / 10 % 10);
  customerData[kDateStampOffset + 3] = static_cast<std::uint8_t>(month % 10);
}

void MemoryImage::ResetCountryData() {
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    countryData[r].fill(0);
    countryData[r][0] = static_cast<std::uint8_t>(r);
  }
}

void MemoryImage::CopyCountryDataFrom(std::span<const std::uint8_t, kCountryDataSize> bytes) {
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    std::ranges::copy(bytes.subspan(r * kCountryRecordSize, kCountryRecordSize),
                      countryData[r].begin());
  }
}

void MemoryImage::CopyCountryDataTo(std::span<std::uint8_t, kCountryDataSize> bytes) const {
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    std::ranges::copy(countryData[r],
                      bytes.begin() + static_cast<std::ptrdiff_t>(r * kCountryRecordSize));
  }
}

}  // namespace type7402
