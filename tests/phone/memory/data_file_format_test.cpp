#include "phone/memory/data_file_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace type7402 {
namespace {

constexpr Date kToday{2010, 1, 20};

// Area contents that differ from the initial image and from each other.
std::uint8_t CustomerByte(std::size_t i) { return static_cast<std::uint8_t>(100 + i); }
std::uint8_t CountryByte(std::size_t i) { return static_cast<std::uint8_t>(i * 3 + 1); }
std::uint8_t TextByte(std::size_t i) { return static_cast<std::uint8_t>(17 + i % 70); }

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::uint8_t> FileOf(std::string_view signature, bool customer, bool country,
                                 bool texts) {
  std::vector<std::uint8_t> file = Bytes(signature);
  if (customer)
    for (std::size_t i = 0; i < 77; ++i) file.push_back(CustomerByte(i));
  if (country)
    for (std::size_t i = 0; i < 1104; ++i) file.push_back(CountryByte(i));
  if (texts)
    for (std::size_t i = 0; i < 720; ++i) file.push_back(TextByte(i));
  return file;
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> file, std::size_t size) {
  file.resize(size);
  return file;
}

std::vector<std::uint8_t> Extend(std::vector<std::uint8_t> file) {
  file.insert(file.end(), 300, 0xAA);
  return file;
}

// What a load should have left in each area.
enum Area { kKept, kFromFile };

struct ImageCheck {
  Area customer;
  Area country;
  Area texts;
  bool stamped;
};

void ExpectImage(const MemoryImage& image, const ImageCheck& check) {
  const MemoryImage initial;
  for (std::size_t i = 0; i < 77; ++i) {
    std::uint8_t expected = check.customer == kFromFile ? CustomerByte(i) : 0;
    if (check.stamped && i >= 57 && i <= 60) {
      const std::uint8_t stamp[] = {1, 0, 0, 1};
      expected = stamp[i - 57];
    }
    ASSERT_EQ(image.customerData[i], expected) << "customer byte " << i;
  }
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t i = 0; i < 138; ++i) {
      const std::uint8_t expected =
          check.country == kFromFile ? CountryByte(r * 138 + i) : initial.countryData[r][i];
      ASSERT_EQ(image.countryData[r][i], expected) << "record " << r << " byte " << i;
    }
  }
  for (std::size_t i = 0; i < 720; ++i) {
    ASSERT_EQ(image.alternativeTexts[i], check.texts == kFromFile ? TextByte(i) : 16)
        << "text byte " << i;
  }
}

TEST(DataFileFormatTest, LoadsByTheSignatureAndChangesNothingOnFailure) {
  const auto configuration = FileOf("7402CONFGP1AU*U*", true, true, true);
  const auto station = FileOf("7402DAATAP1AU*U*", true, true, false);
  const auto texts = FileOf("7402TEEXTP1AU*U*", false, false, true);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;
    std::uint8_t code;
    ImageCheck image;
  };
  const ImageCheck unchanged{kKept, kKept, kKept, false};
  const Case cases[] = {
      {"configuration: every area and the date",
       configuration,
       0,
       {kFromFile, kFromFile, kFromFile, true}},
      {"station: Customer and Country Data only", station, 0, {kFromFile, kFromFile, kKept, false}},
      {"texts: Alternative Texts only", texts, 0, {kKept, kKept, kFromFile, false}},
      {"configuration with extra bytes",
       Extend(configuration),
       0,
       {kFromFile, kFromFile, kFromFile, true}},
      {"texts with extra bytes", Extend(texts), 0, {kKept, kKept, kFromFile, false}},
      {"lower-case signature", FileOf("7402confgp1au*u*", true, true, true), 14, unchanged},
      {"unknown signature", FileOf("7402CONFGP1AU*U+", true, true, true), 14, unchanged},
      {"empty file", {}, 19, unchanged},
      {"cut inside the signature", Cut(configuration, 10), 19, unchanged},
      {"signature only", Cut(configuration, 16), 19, unchanged},
      {"configuration cut inside Customer Data", Cut(configuration, 50), 19, unchanged},
      {"configuration cut after 1000 bytes", Cut(configuration, 1000), 19, unchanged},
      {"configuration one byte short", Cut(configuration, 1916), 19, unchanged},
      {"station one byte short", Cut(station, 1196), 19, unchanged},
      {"texts one byte short", Cut(texts, 735), 19, unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = std::make_unique<MemoryImage>();
    EXPECT_EQ(static_cast<int>(DecodeDataFile(c.content, *image, kToday)), c.code);
    ExpectImage(*image, c.image);
  }
}

TEST(DataFileFormatTest, SavesTheKindThatTheSetAndNameSelect) {
  struct Case {
    const char* name;
    AreaSet areas;
    std::string fileName;
    std::vector<std::uint8_t> expected;
  };
  auto image = std::make_unique<MemoryImage>();
  for (std::size_t i = 0; i < 77; ++i) image->customerData[i] = CustomerByte(i);
  for (std::size_t i = 0; i < 1104; ++i) image->countryData[i / 138][i % 138] = CountryByte(i);
  for (std::size_t i = 0; i < 720; ++i) image->alternativeTexts[i] = TextByte(i);

  const auto configuration = FileOf("7402CONFGP1AU*U*", true, true, true);
  const auto station = FileOf("7402DAATAP1AU*U*", true, true, false);
  const auto texts = FileOf("7402TEEXTP1AU*U*", false, false, true);
  const Case cases[] = {
      {"station name", {1}, "STATION1.SAV", station},
      {"configuration name", {1}, "TYPE7402.CNF", configuration},
      {".CNF inside the name", {1}, "A.CNF.SAV", configuration},
      {".CNF is matched case-sensitively", {1}, "type7402.cnf", station},
      {"Customer Data wins over texts", {1, 3, 5}, "X.SAV", station},
      {"texts only", {5}, "ALTTEXTS.SAV", texts},
      {"texts under a .CNF name", {5}, "X.CNF", texts},
      {"radio parameters have no format", {2}, "RADIOPAR.SAV", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeDataFile(*image, c.areas, c.fileName), c.expected);
  }
  EXPECT_EQ(configuration.size(), 1917u);
  EXPECT_EQ(station.size(), 1197u);
  EXPECT_EQ(texts.size(), 736u);
}

TEST(DataFileFormatTest, RoundTripChangesOnlyTheDateStamp) {
  auto saved = std::make_unique<MemoryImage>();
  for (std::size_t i = 0; i < 77; ++i) saved->customerData[i] = CustomerByte(i);
  saved->countryData[4][0] = 6;  // slot bytes travel as stored
  saved->countryData[7][137] = 0x5A;
  saved->alternativeTexts[719] = 0x30;

  for (const char* name : {"TYPE7402.CNF", "STATION1.SAV"}) {
    SCOPED_TRACE(name);
    const auto file = EncodeDataFile(*saved, {1}, name);
    auto loaded = std::make_unique<MemoryImage>();
    ASSERT_EQ(DecodeDataFile(file, *loaded, kToday), MessageCode::kNone);
    const bool configuration = std::string_view(name).ends_with(".CNF");
    for (std::size_t i = 0; i < 77; ++i) {
      if (configuration && i >= 57 && i <= 60) continue;
      ASSERT_EQ(loaded->customerData[i], saved->customerData[i]) << i;
    }
    EXPECT_EQ(loaded->countryData, saved->countryData);
    EXPECT_EQ(loaded->alternativeTexts == saved->alternativeTexts, configuration);
    if (configuration) {
      EXPECT_EQ(loaded->customerData[57], 1);
      EXPECT_EQ(loaded->customerData[60], 1);
    }
  }
}

// A comparison loads a file as stored; every load says which areas the file
// carried, so that a program knows whether it holds the texts.
TEST(DataFileFormatTest, AsStoredKeepsTheStampAndTheSignatureNamesTheAreas) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;
    AreaSet areas;
  };
  const Case cases[] = {
      {"configuration", FileOf("7402CONFGP1AU*U*", true, true, true), {1, 3, 5}},
      {"station", FileOf("7402DAATAP1AU*U*", true, true, false), {1, 3}},
      {"texts", FileOf("7402TEEXTP1AU*U*", false, false, true), {5}},
      {"unknown signature", FileOf("7402CONFGP1AU*U+", true, true, true), {}},
      {"shorter than a signature", Bytes("7402CONF"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DataFileAreas(c.content), c.areas);
  }
  auto image = std::make_unique<MemoryImage>();
  ASSERT_EQ(DecodeDataFile(cases[0].content, *image, std::nullopt), MessageCode::kNone);
  ExpectImage(*image, {kFromFile, kFromFile, kFromFile, false});
}

}  // namespace
}  // namespace type7402
