/*
 * Checks two steps of the edit form's field handling: LoadFieldList turning 76-byte records from a
 * file into a FieldList, and BindFields pointing a field's data at bytes inside one of the data
 * areas. The loading tests join the two sample records, or parts of them, write them out through
 * the fixture and compare the decoded fields, the result code and the failure reason. The binding
 * test needs no file: it builds a FieldDef by hand, binds it, and compares addresses inside an
 * Areas object.
 */
#include "ui/forms/edit_field.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace type7402 {
namespace {

// A record written out byte by byte: the field "Year:" at column 3, row 2 of
// form 1, shortcut F1, two decimal digits from Customer Data byte 57.
constexpr std::array<std::uint8_t, 76> kYearRecord = {
    0x00, 0x3B,                                                  // key: F1
    0x03, 0x00,                                                  // col 3
    0x02, 0x00,                                                  // row 2
    0x05, 'Y',  'e',  'a',  'r',  ':',  0x00, 0x00, 0x00, 0x00,  // label
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00,                                                        //
    0xAA, 0xAA, 0xAA, 0xAA,                                      // not read
    0x01,                                                        // Customer Data
    0x39, 0x00,                                                  // offset 57
    0x02,                                                        // length
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03,              // kClassDecimal
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              //
    0x00,                                                        // zoned
    0x01,                                                        // field 1
    0x01,                                                        // form 1
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,                          // not read
};

// Alternative Texts field with a label length of 200 and every unread byte
// set: a damaged record.
constexpr std::array<std::uint8_t, 76> kDamagedRecord = {
    0x41, 0x00,                                                // key "A"
    0x10, 0x01,                                                // col 272
    0x00, 0x00,                                                // not shown
    0xC8, 'a',  'b',  'c',  'd',  'e',  'f',  'g',  'h', 'i',  // label, length 200
    'j',  'k',  'l',  'm',  'n',  'o',  'p',  'q',  'r', 's',  //
    't',                                                       //
    'X',  'X',  'X',  'X',                                     // not read
    0x0A,                                                      // Alternative Texts
    0xCF, 0x1C,                                                // offset 7375
    0xFF,                                                      // length 255
    0x00, 0x00, 0x00, 0x00, 0x09, 0x24, 0xFF, 0x83,            // kClassText
    0xFE, 0xFF, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00,            //
    0x00, 0xC0, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,            //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,            //
    0x01,                                                      // no zone
    0x07,                                                      // field 7
    0x0C,                                                      // form 12
    'X',  'X',  'X',  'X',  'X',  'X',                         // not read
};

// The members depend on their declaration order: path is initialised from scratch.Path(), so
// scratch has to be declared first. GoogleTest builds a new fixture for each test, so no file is
// carried over from one test to the next.
class FieldFileTest : public ::testing::Test {
 protected:
  // Every call in a test reuses the same path and truncates the file, so a later Write replaces
  // the earlier content. The stream is closed when the function returns, which is before the
  // caller hands the path to the loader.
  std::string Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }
  // In a directory of the test's own, so that runs side by side never share a file.
  TemporaryDirectory scratch{"type7402-field-test"};
  std::filesystem::path path = std::filesystem::path(scratch.Path()) / "TEST.EDT";
};

// The spans let whole std::array records and vectors of any length be mixed in one call. The bytes
// are copied in argument order, which becomes the record order in the file.
std::vector<std::uint8_t> Concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  std::vector<std::uint8_t> bytes;
  for (auto part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

TEST_F(FieldFileTest, ReadsEveryFieldOfARecord) {
  FieldList fields;
  ASSERT_EQ(LoadFieldList(Write(Concat({kYearRecord})), fields), 0);
  // Stops the test here if nothing was loaded, since front() on an empty list is undefined.
  ASSERT_FALSE(fields.empty());
  const FieldDef& field = fields.front();
  EXPECT_EQ(field.keyChar, 0);
  // The key is stored character first, then scan code: 00 3B gives character 0 and scan 0x3B.
  EXPECT_EQ(field.keyScan, 0x3B);
  EXPECT_EQ(field.col, 3);
  EXPECT_EQ(field.row, 2);
  EXPECT_EQ(field.label, "Year:");
  // Loading fills in the description of a field but not its data, which stays empty until
  // BindFields runs.
  EXPECT_TRUE(field.data.empty());
  EXPECT_EQ(field.areaKind, 1);
  EXPECT_EQ(field.areaOffset, 57);
  EXPECT_EQ(field.length, 2);
  EXPECT_EQ(field.charClass, kClassDecimal);
  EXPECT_EQ(field.noZone, 0);
  EXPECT_EQ(field.fieldNo, 1);
  EXPECT_EQ(field.formNo, 1);
}

TEST_F(FieldFileTest, DamagedRecordIsReadWithinItsBytes) {
  FieldList fields;
  ASSERT_EQ(LoadFieldList(Write(Concat({kDamagedRecord})), fields), 0);
  const FieldDef& field = fields.front();
  EXPECT_EQ(field.label, "abcdefghijklmnopqrst");  // cut to 20, the unread bytes stay out
  // Words are stored low byte first: 10 01 is 0x10 + 0x01 * 256 = 16 + 256 = 272.
  EXPECT_EQ(field.col, 272);
  EXPECT_EQ(field.areaKind, 10);
  // CF 1C is 207 + 28 * 256 = 7375. With a length of 255 the run would leave the area, yet the
  // loader keeps both values as stored; it is BindFields that rejects such a run.
  EXPECT_EQ(field.areaOffset, 7375);
  EXPECT_EQ(field.length, 255);
  EXPECT_EQ(field.charClass, kClassText);
  EXPECT_EQ(field.noZone, 1);
  EXPECT_EQ(field.fieldNo, 7);
  EXPECT_EQ(field.formNo, 12);
}

// The form numbers tell the two records apart: the file holds form 1 and then form 12, so the list
// has to read 12, 1.
TEST_F(FieldFileTest, ListHoldsRecordsLastFirst) {
  FieldList fields;
  ASSERT_EQ(LoadFieldList(Write(Concat({kYearRecord, kDamagedRecord})), fields), 0);
  std::vector<std::uint8_t> order;
  for (const FieldDef& field : fields) order.push_back(field.formNo);
  EXPECT_EQ(order, (std::vector<std::uint8_t>{12, 1}));
}

// The two failures treat earlier records differently. A truncated tail gives 100 but keeps the
// complete records before it, while too many records gives 13 and leaves the list empty.
TEST_F(FieldFileTest, ResultCodes) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint16_t code;
    std::size_t fieldsKept;
    const char* reason;  // empty when it loads
  };
  // Followed by this 40-byte piece, one full record makes a file of 116 bytes: one record of 76
  // and a remainder too short to be another.
  const std::vector<std::uint8_t> shortRecord(kYearRecord.begin(), kYearRecord.begin() + 40);
  std::vector<std::uint8_t> longest;
  // All these records are identical, so the case at the limit also shows that duplicates are
  // accepted and counted separately.
  for (std::size_t i = 0; i < kMaxFieldRecords; ++i) {
    longest.insert(longest.end(), kYearRecord.begin(), kYearRecord.end());
  }
  std::vector<std::uint8_t> tooLong = longest;
  tooLong.insert(tooLong.end(), kYearRecord.begin(), kYearRecord.end());
  const std::vector<Case> cases = {
      {"empty file", {}, 0, 0, ""},
      {"one record", Concat({kYearRecord}), 0, 1, ""},
      {"short last record", Concat({kYearRecord, shortRecord}), 100, 1, "truncated record"},
      {"one byte only", {0x00}, 100, 0, "truncated record"},
      {"as many records as a list can number", longest, 0, kMaxFieldRecords, ""},
      {"one record more", tooLong, 13, 0, "more than 65535 records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list must be new for each case, because loading into one that already holds fields
    // returns 99.
    FieldList fields;
    CallResult failure;
    EXPECT_EQ(LoadFieldList(Write(c.bytes), fields, &failure), c.code);
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fields.begin(), fields.end())), c.fieldsKept);
    EXPECT_EQ(failure.Reason(), c.reason);
  }
}

// Only a regular file is read: a directory or a device (one that never
// ends, here) is refused at once.
TEST_F(FieldFileTest, OpenFailures) {
  // The file has to exist for the second case, where its name stands in the place of a directory;
  // the first case appends to the name to get a path that is absent.
  const std::string file = Write(Concat({kYearRecord}));
  struct Case {
    const char* what;
    std::string name;
    std::uint16_t code;
    const char* reason;
  };
  const Case cases[] = {
      {"missing file", file + ".missing", 2, "No such file or directory"},
      {"a file used as a directory", file + "/TYPE7402.EDT", 3, "Not a directory"},
      {"a directory", ::testing::TempDir(), 5, "Is a directory"},
      {"an endless device", "/dev/zero", 5, "a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldList fields;
    CallResult failure;
    EXPECT_EQ(LoadFieldList(c.name, fields, &failure), c.code);
    EXPECT_TRUE(fields.empty());
    EXPECT_EQ(failure.Reason(), c.reason);
  }
}

TEST_F(FieldFileTest, SecondLoadReadsNothing) {
  FieldList fields;
  ASSERT_EQ(LoadFieldList(Write(Concat({kYearRecord})), fields), 0);
  // The file now holds two records. Appending them would give 3 fields and replacing the list
  // would give 2, so a count of 1 shows that the first load was left alone.
  EXPECT_EQ(LoadFieldList(Write(Concat({kYearRecord, kYearRecord})), fields), 99);
  EXPECT_EQ(std::distance(fields.begin(), fields.end()), 1);
}

// Owns the memory that bound fields point into, so it has to outlive them and stay where it is.
struct Areas {
  std::array<std::uint8_t, 77> customerData{};
  std::array<FieldCountryRecord, 8> countryData{};
  std::array<std::uint8_t, 720> alternativeTexts{};
  // The result refers to the member arrays rather than to copies; the test relies on this when it
  // compares addresses.
  FieldAreas View() { return {customerData, countryData, alternativeTexts}; }
};

// A field is bound only if its whole run fits, and is never shortened to fit. Kinds 2 to 9 select
// country record kind - 2, and their offsets count from byte 1 of the record, so kind 5 with
// offset 0 is countryData[3][1]. Kind 10 offsets start at 6656, so 7375 is index 719, the last
// byte.
TEST(BindFieldsTest, RefersInsideTheAreaOrNowhere) {
  Areas areas;
  struct Case {
    const char* what;
    std::uint8_t kind;
    std::uint16_t offset;
    std::uint8_t length;
    const CharClass* charClass;
    const std::uint8_t* first;  // null: unbound
    // Counts stored bytes, not characters. The packed hex classes have a fixed size: a hex byte of
    // length 2 takes one byte and still fits at offset 76, while a hex word of length 4 takes two
    // and would need bytes 76 and 77 of a 77-byte area.
    std::size_t bytes;
  };
  const Case cases[] = {
      {"customer first", 1, 0, 1, &kClassDecimal, &areas.customerData[0], 1},
      {"customer last", 1, 76, 1, &kClassDecimal, &areas.customerData[76], 1},
      {"customer run past end", 1, 76, 2, &kClassDecimal, nullptr, 0},
      {"customer offset 77", 1, 77, 1, &kClassDecimal, nullptr, 0},
      {"customer huge offset", 1, 0xFFFF, 1, &kClassDecimal, nullptr, 0},
      {"hex byte at last byte", 1, 76, 2, &kClassHexByte, &areas.customerData[76], 1},
      {"hex word at last byte", 1, 76, 4, &kClassHexWord, nullptr, 0},
      {"hex word before last", 1, 75, 4, &kClassHexWord, &areas.customerData[75], 2},
      {"text whole area", 1, 0, 77, &kClassText, &areas.customerData[0], 77},
      {"kind 5 offset 0 skips slot byte", 5, 0, 1, &kClassDecimal, &areas.countryData[3][1], 1},
      {"kind 2 offset 136", 2, 136, 1, &kClassDecimal, &areas.countryData[0][137], 1},
      {"kind 2 offset 137", 2, 137, 1, &kClassDecimal, nullptr, 0},
      {"kind 2 run past record", 2, 130, 8, &kClassText, nullptr, 0},
      {"kind 9 last record", 9, 0, 137, &kClassText, &areas.countryData[7][1], 137},
      {"texts first", 10, 6656, 1, &kClassText, &areas.alternativeTexts[0], 1},
      {"texts last", 10, 7375, 1, &kClassText, &areas.alternativeTexts[719], 1},
      {"texts below base", 10, 6655, 1, &kClassText, nullptr, 0},
      {"texts past end", 10, 7376, 1, &kClassText, nullptr, 0},
      {"texts run past end", 10, 7375, 2, &kClassText, nullptr, 0},
      {"kind 0", 0, 0, 1, &kClassDecimal, nullptr, 0},
      {"kind 11", 11, 0, 1, &kClassDecimal, nullptr, 0},
      {"kind 255", 255, 0, 1, &kClassDecimal, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldList fields;
    FieldDef field;
    field.areaKind = c.kind;
    field.areaOffset = c.offset;
    field.length = c.length;
    field.charClass = *c.charClass;
    fields.push_front(field);
    BindFields(fields, areas.View());
    // push_front stored a copy, so the result has to be read from the list; the local field is
    // still unbound.
    const FieldDef& bound = fields.front();
    if (c.first == nullptr) {
      EXPECT_TRUE(bound.data.empty());
    } else {
      // Both the start and the size are compared, since a run that begins correctly could still
      // reach past the end of its area.
      EXPECT_EQ(bound.data.data(), c.first);
      EXPECT_EQ(bound.data.size(), c.bytes);
    }
  }
}

}  // namespace
}  // namespace type7402
