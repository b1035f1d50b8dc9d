/*
 * Checks the shipped field definitions twice over: the text source must pass the compiler's
 * checks, and the compiled file in the build directory must cover the editable data completely.
 * The compiled records are decoded here by fixed byte positions, without the program's own loader,
 * and then tallied by area or compared with the coding expected at their offset. The data has to
 * be built before these tests run, since they read the finished file and do not make it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "edit_field_compiler.h"
#include "menu_compiler.h"
#include "ui/forms/char_class.h"

namespace type7402::datatool {
namespace {

const std::string kSourceDir = TYPE7402_SOURCE_DIR;
const std::string kBuildDir = TYPE7402_BUILD_DIR;

// One record of the compiled file, read by the documented layout.
struct Record {
  // 0 marks a hidden field, which the coverage and coding tests skip.
  std::uint16_t row = 0;
  // 1 is Customer Data, 2..9 the eight Country records, 10 the Alternative Texts.
  std::uint8_t areaKind = 0;
  // Counted from the start of the area. For a Country record 0 means the byte after the slot byte;
  // the Alternative Texts begin at 6656.
  std::uint16_t areaOffset = 0;
  // Characters on screen, which can be more than the bytes stored: a hex byte has length 2 and
  // stores one.
  std::uint8_t length = 0;
  CharClass charClass;
  std::uint8_t formNo = 0;
};

// A file that cannot be opened reads as empty and fails the first check here. This matters because
// the tests loop over the result, and the coding test would otherwise pass with nothing to look
// at.
std::vector<Record> ReadCompiledFile() {
  std::ifstream in(kBuildDir + "/data/TYPE7402.EDT", std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.size() % 76, 0u);
  std::vector<Record> records;
  // The bound admits whole records alone, so a file of the wrong size is reported above and still
  // never read past its end.
  for (std::size_t at = 0; at + 76 <= bytes.size(); at += 76) {
    const std::uint8_t* r = bytes.data() + at;
    Record record;
    // Low byte first. The area offset below works the same way: 05h and 1Ah give 1A05h, or 6661.
    record.row = static_cast<std::uint16_t>(r[4] | r[5] << 8);
    record.areaKind = r[31];
    record.areaOffset = static_cast<std::uint16_t>(r[32] | r[33] << 8);
    record.length = r[34];
    std::copy_n(r + 35, 32, record.charClass.bits.begin());
    record.formNo = r[69];
    records.push_back(record);
  }
  return records;
}

TEST(ShippedFieldFileTest, SourcePassesTheChecks) {
  MenuSource menu;
  const std::optional<SourceError> menuError = ParseMenuSource(kSourceDir + "/data/menu.txt", menu);
  ASSERT_FALSE(menuError.has_value()) << menuError->line << ": " << menuError->message;
  FieldSource fields;
  const std::optional<SourceError> error =
      ParseFieldSource(kSourceDir + "/data/edit_fields.txt", menu, fields);
  ASSERT_FALSE(error.has_value()) << error->line << ": " << error->message;
}

// Every byte of the three areas is shown by exactly one field, each area on
// forms of its own in menu order: Customer Data on form 1, Country record r
// on form r + 2, the Alternative Texts on forms 10 to 12.
TEST(ShippedFieldFileTest, FormsReachEveryByteOnce) {
  // One counter per byte, raised for each field that shows it. Country records have 138 counters,
  // with the slot byte at index 0.
  std::array<int, 77> customer{};
  std::array<std::array<int, 138>, 8> country{};
  std::array<int, 720> texts{};
  for (const Record& record : ReadCompiledFile()) {
    if (record.row == 0) continue;
    SCOPED_TRACE("form " + std::to_string(record.formNo) + " kind " +
                 std::to_string(record.areaKind) + " offset " + std::to_string(record.areaOffset));
    // Checked before StoredBytes, whose result depends on the class being a known one.
    ASSERT_NE(CodingOf(record.charClass), ClassCoding::kUnknown);
    const std::size_t stored = StoredBytes(record.charClass, record.length);
    if (record.areaKind == 1) {
      EXPECT_EQ(record.formNo, 1);
      // The bounds checks in this loop are fatal because the counters are indexed straight
      // afterwards; a bad record would otherwise write outside the array.
      ASSERT_LE(record.areaOffset + stored, customer.size());
      for (std::size_t i = 0; i < stored; ++i) ++customer[record.areaOffset + i];
    } else if (record.areaKind >= 2 && record.areaKind <= 9) {
      EXPECT_EQ(record.formNo, record.areaKind);
      // 137 and not 138, because the slot byte is not counted in the offset. A one-byte field at
      // offset 136 raises index 137, the last one.
      ASSERT_LE(record.areaOffset + stored, 137u);
      // Data byte `areaOffset` is record byte `areaOffset` + 1.
      for (std::size_t i = 0; i < stored; ++i) {
        ++country[record.areaKind - 2][record.areaOffset + 1 + i];
      }
    } else {
      ASSERT_EQ(record.areaKind, 10);
      EXPECT_GE(record.formNo, 10);
      EXPECT_LE(record.formNo, 12);
      EXPECT_EQ(CodingOf(record.charClass), ClassCoding::kText);
      // Must come before the subtraction, which is unsigned and would wrap round for a smaller
      // offset.
      ASSERT_GE(record.areaOffset, 6656);
      ASSERT_LE(record.areaOffset - 6656u + stored, texts.size());
      for (std::size_t i = 0; i < stored; ++i) ++texts[record.areaOffset - 6656u + i];
    }
  }
  // A count of 0 means no form shows the byte; 2 means two fields could edit the same byte.
  for (std::size_t i = 0; i < customer.size(); ++i) {
    EXPECT_EQ(customer[i], 1) << "Customer Data byte " << i;
  }
  for (std::size_t r = 0; r < country.size(); ++r) {
    EXPECT_EQ(country[r][0], 0) << "slot byte of record " << r;
    for (std::size_t i = 1; i < country[r].size(); ++i) {
      EXPECT_EQ(country[r][i], 1) << "Country record " << r << " byte " << i;
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(texts[i], 1) << "Alternative Texts byte " << i;
  }
}

// Where the meaning of a byte is known its field says so; every other byte
// is shown whole, in hex, so that editing never loses bits of it.
TEST(ShippedFieldFileTest, KnownBytesHaveTheirCodingsTheRestHex) {
  // The Alternative Texts are left out because the test above already requires the text coding for
  // them.
  for (const Record& record : ReadCompiledFile()) {
    if (record.row == 0 || record.areaKind == 10) continue;
    SCOPED_TRACE("kind " + std::to_string(record.areaKind) + " offset " +
                 std::to_string(record.areaOffset));
    const ClassCoding coding = CodingOf(record.charClass);
    if (record.areaKind == 1 && record.areaOffset < 16) {
      EXPECT_TRUE(coding == ClassCoding::kYesNo || coding == ClassCoding::kAB);
    } else if (record.areaKind == 1 && record.areaOffset >= 57 && record.areaOffset <= 60) {
      // Compares the whole character set, not just the coding derived from it, so a set that
      // differs in a single character fails.
      EXPECT_EQ(record.charClass, kClassDecimal);
    } else {
      EXPECT_EQ(coding, ClassCoding::kHexByte);
    }
  }
}

}  // namespace
}  // namespace type7402::datatool
