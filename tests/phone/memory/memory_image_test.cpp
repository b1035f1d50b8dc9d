#include "phone/memory/memory_image.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace type7402 {
namespace {

TEST(MemoryImageTest, StartsWithZeroCustomerDataIndexedRecordsAndBlankTexts) {
  auto image = std::make_unique<MemoryImage>();
  for (std::uint8_t byte : image->customerData) EXPECT_EQ(byte, 0);
  for (std::size_t r = 0; r < kCountryRecordCount; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(image->countryData[r][0], r);
    for (std::size_t i = 1; i < kCountryRecordSize; ++i) ASSERT_EQ(image->countryData[r][i], 0);
  }
  for (std::uint8_t byte : image->alternativeTexts) EXPECT_EQ(byte, 16);
}

TEST(MemoryImageTest, CountryRecordUsedLooksAtItsPairOfCustomerDataBytes) {
  struct Case {
    const char* name;
    std::size_t byte;
    std::uint8_t value;
    std::size_t record;
    bool used;
  };
  const Case cases[] = {
      {"record 3 by its second byte", 7, 12, 3, true},
      {"record 3 by its first byte", 6, 12, 3, true},
      {"record 0 first byte", 0, 12, 0, true},
      {"record 7 second byte", 15, 12, 7, true},
      {"neighbour pair does not count", 8, 12, 3, false},
      {"value other than 12", 7, 13, 3, false},
      {"byte 16 is past the pairs", 16, 12, 7, false},
      {"record outside 0..7", 15, 12, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = std::make_unique<MemoryImage>();
    image->customerData[6] = 5;  // whatever byte 6 holds
    image->customerData[c.byte] = c.value;
    EXPECT_EQ(image->CountryRecordUsed(c.record), c.used);
  }
}

TEST(MemoryImageTest, StampDateWritesYearAndMonthDigits) {
  struct Case {
    std::uint16_t year;
    std::uint8_t month;
    std::array<std::uint8_t, 4> digits;
  };
  const Case cases[] = {
      {1992, 7, {9, 2, 0, 7}},
      {2005, 12, {0, 5, 1, 2}},
      {2010, 1, {1, 0, 0, 1}},
      {2000, 10, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year * 100 + c.month);
    auto image = std::make_unique<MemoryImage>();
    image->customerData.fill(0xEE);
    image->StampDate(c.year, c.month);
    EXPECT_EQ(image->customerData[56], 0xEE);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(image->customerData[57 + i], c.digits[i]);
    EXPECT_EQ(image->customerData[61], 0xEE);
  }
}

TEST(MemoryImageTest, CountryDataTravelsAsRecordsInSlotOrder) {
  auto image = std::make_unique<MemoryImage>();
  std::array<std::uint8_t, kCountryDataSize> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  image->CopyCountryDataFrom(bytes);
  EXPECT_EQ(image->countryData[0][0], 0);
  EXPECT_EQ(image->countryData[1][0], static_cast<std::uint8_t>(138 * 7));
  EXPECT_EQ(image->countryData[7][137], static_cast<std::uint8_t>(1103 * 7));

  std::array<std::uint8_t, kCountryDataSize> back{};
  image->CopyCountryDataTo(back);
  EXPECT_EQ(back, bytes);

  image->ResetCountryData();
  EXPECT_EQ(image->countryData[5][0], 5);
  EXPECT_EQ(image->countryData[5][1], 0);
}

TEST(AreaSetTest, HoldsOnlyTheNamedAreas) {
  EXPECT_TRUE(kReadAreas.Contains(kAreaCustomerData));
  EXPECT_TRUE(kReadAreas.Contains(kAreaCountryData));
  EXPECT_FALSE(kReadAreas.Contains(kAreaAlternativeTexts));
  EXPECT_TRUE(kProgramAreas.Contains(kAreaAlternativeTexts));
  EXPECT_FALSE(kStationAreas.Contains(kAreaCountryData));
  EXPECT_FALSE(AreaSet{9}.Contains(9));
  EXPECT_TRUE(AreaSet{}.Empty());
}

}  // namespace
}  // namespace type7402
