#include "phone/short_numbers/short_number_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Entry 5, TAXI, 0123456789 as the telephone stores it.
const Bytes kTaxiRecord = {0, 5, 0, 10, 161, 35, 69, 103, 137, 36, 17, 41, 25, 16, 16, 16, 16};

Bytes Records(std::initializer_list<ShortNumberLine> lines) {
  ShortNumberBuffer buffer;
  for (const ShortNumberLine& line : lines) EXPECT_TRUE(AppendShortNumberRecord(buffer, line));
  return {buffer.Used().begin(), buffer.Used().end()};
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

std::string Line(const ShortNumberTable& table, int entry) {
  return {table[entry - 1].begin(), table[entry - 1].end()};
}

TEST(ShortNumberFormatTest, ParsesLinesFromBothEnds) {
  struct Case {
    const char* name;
    std::string line;
    ShortNumberLine parsed;
  };
  const Case cases[] = {
      {"exported layout",
       "05 TAXI                           0123456789",
       {"05", "0123456789", "TAXI    "}},
      {"number is only the trailing run", "7 Home 0123 456", {"7", "456", "HOME 012"}},
      {"Nordic names fold to capitals", "12 \x86se 555", {"12", "555", "\x8FSE "}},
      {"code page 865 o-slash", "13 \x9Bl 1", {"13", "1", "\x99L "}},
      {"at most two entry digits", "123 X 5", {"12", "5", "3 X "}},
      {"junk around the entry and number", "  #07: Bob   *31#\t.", {"07", "*31#", "BOB   "}},
      {"name cut to eight", "99 ABCDEFGHIJ 1", {"99", "1", "ABCDEFGH"}},
      {"no number, no name", "42", {"42", "", ""}},
      {"no digit at all", "hello", {"", "", ""}},
      {"empty line", "", {"", "", ""}},
      {"number run longer than 32 keeps its first 32",
       "01 A " + std::string(30, '1') + "2345678",
       {"01", std::string(30, '1') + "23", "A "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShortNumberLine parsed = ParseShortNumberLine(c.line);
    EXPECT_EQ(parsed.entry, c.parsed.entry);
    EXPECT_EQ(parsed.number, c.parsed.number);
    EXPECT_EQ(parsed.name, c.parsed.name);
  }
}

TEST(ShortNumberFormatTest, EncodesRecordsAsTheTelephoneStoresThem) {
  struct Case {
    const char* name;
    ShortNumberLine line;
    Bytes record;
  };
  const Case cases[] = {
      {"worked example", {"05", "0123456789", "TAXI"}, kTaxiRecord},
      {"odd digit count pads the low nibble",
       {"99", "#*9", "\x9A\x8F\x8E\x99"},
       {6, 3, 0, 3, 0xCB, 0x90, 38, 44, 45, 46, 16, 16, 16, 16}},
      {"digits in a name", {"1", "", "0*#1 X"}, {0, 1, 0, 0, 90, 91, 92, 81, 16, 41, 16, 16}},
      {"32 digits",
       {"20", std::string(32, '5'), ""},
       {1,    4,    2,    0,    0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
        0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 16,   16,   16,   16,   16,   16,   16,   16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Records({c.line}), c.record);
  }

  ShortNumberBuffer buffer;
  EXPECT_FALSE(AppendShortNumberRecord(buffer, {"", "1", "A"}));
  EXPECT_EQ(buffer.size, 0u);
}

TEST(ShortNumberFormatTest, RefusesRecordsBeyondTheTransferBuffer) {
  struct Case {
    const char* name;
    std::string number;
    std::size_t fits;
  };
  const Case cases[] = {{"32-digit records", std::string(32, '1'), 155},
                        {"empty records", "", 363}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShortNumberBuffer buffer;
    for (std::size_t i = 0; i < c.fits; ++i)
      ASSERT_TRUE(AppendShortNumberRecord(buffer, {"1", c.number, ""}));
    const std::size_t size = buffer.size;
    EXPECT_FALSE(AppendShortNumberRecord(buffer, {"1", c.number, ""}));
    EXPECT_EQ(buffer.size, size);
    EXPECT_EQ(buffer.records, c.fits);
    EXPECT_LE(buffer.size, 4356u);
  }
}

TEST(ShortNumberFormatTest, DecodesReceivedRecordsIntoTheTable) {
  ShortNumberTable table;
  ASSERT_EQ(DecodeShortNumbers(kTaxiRecord, 1, table), MessageCode::kNone);
  EXPECT_EQ(Line(table, 5), "05 TAXI                           0123456789");
  EXPECT_EQ(Line(table, 1), "01                                          ");
  EXPECT_EQ(Line(table, 99), "99                                          ");

  // Entries 3 and 17; a name code outside the text space and digit codes
  // that are not number characters.
  const Bytes received = {0, 3, 0, 1,    0x10, 17, 18, 16, 16, 16, 16, 16, 16, 1,
                          1, 0, 4, 0xDE, 0xF0, 60, 19, 16, 16, 16, 16, 16, 16};
  ASSERT_EQ(DecodeShortNumbers(received, 2, table), MessageCode::kNone);
  EXPECT_EQ(Line(table, 3), "03 AB                                      1");
  EXPECT_EQ(Line(table, 5), "05                                          ");
  EXPECT_EQ(Line(table, 17), "17 xC                                   -EF ");

  // The same entry twice: the later, shorter record replaces the earlier one.
  const Bytes twice = Joined({kTaxiRecord, {0, 5, 0, 2, 0x12, 17, 18, 16, 16, 16, 16, 16, 16}});
  ASSERT_EQ(DecodeShortNumbers(twice, 2, table), MessageCode::kNone);
  EXPECT_EQ(Line(table, 5), "05 AB                                     12");
}

TEST(ShortNumberFormatTest, DecodingStaysWithinTheRecordsAndTheTable) {
  const Bytes entry0 = {0, 0, 0, 0, 17, 16, 16, 16, 16, 16, 16, 16};
  const Bytes entry100 = {6, 4, 0, 0, 17, 16, 16, 16, 16, 16, 16, 16};
  Bytes digits33 = {0, 2, 2, 1};
  digits33.insert(digits33.end(), 17 + 8, 0x11);
  const Bytes skipped = Joined({entry0, entry100, digits33, kTaxiRecord});
  ShortNumberTable table;
  std::vector<SkippedShortNumber> left;
  ASSERT_EQ(DecodeShortNumbers(skipped, 4, table, &left), MessageCode::kNone);
  EXPECT_EQ(Line(table, 5), "05 TAXI                           0123456789");
  EXPECT_EQ(Line(table, 2), "02                                          ");
  EXPECT_EQ(ChangeNotes({left, 0, 0}),
            std::vector<std::string>{"3 records skipped (entry 0, entry 100, 33 digits)"});

  struct Case {
    const char* name;
    Bytes received;
    std::size_t records;
  };
  const Case cut[] = {
      {"record cut in its name", Bytes(kTaxiRecord.begin(), kTaxiRecord.end() - 1), 1},
      {"header cut", {0, 5, 0}, 1},
      {"more records counted than bytes", kTaxiRecord, 2},
      {"bytes left after the counted records", Joined({kTaxiRecord, kTaxiRecord}), 1},
      {"digit count runs past the data", {0, 5, 15, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 1},
  };
  for (const Case& c : cut) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeShortNumbers(c.received, c.records, table), MessageCode::kReceiveError);
  }
}

// What the importer cuts off is flagged on the line, so that it can be
// counted: name characters past eight (trailing blanks aside), number
// characters past 32.
TEST(ShortNumberFormatTest, ParsingFlagsWhatItCutsOff) {
  struct Case {
    std::string line;
    bool nameShortened;
    bool numberShortened;
  };
  const Case cases[] = {
      {"99 ABCDEFGHIJ 1", true, false},
      {"7 Home 0123 456", true, false},
      {"05 TAXI                           0123456789", false, false},
      {"06 ABCDEFGH", false, false},
      {"01 A " + std::string(33, '1'), false, true},
      {"02 LONGNAMES " + std::string(40, '5'), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const ShortNumberLine parsed = ParseShortNumberLine(c.line);
    EXPECT_EQ(parsed.nameShortened, c.nameShortened);
    EXPECT_EQ(parsed.numberShortened, c.numberShortened);
  }
}

TEST(ShortNumberFormatTest, ChangeNotesCountInTheirOwnWords) {
  struct Case {
    ShortNumberChanges changes;
    std::vector<std::string> notes;
  };
  const std::vector<SkippedShortNumber> six(6, SkippedShortNumber{120, 4});
  const Case cases[] = {
      {{}, {}},
      {{{{0, 4}}, 0, 0}, {"1 record skipped (entry 0)"}},
      {{{{0, 4}, {7, 33}}, 1, 0},
       {"2 records skipped (entry 0, 33 digits)", "1 name shortened to 8 characters"}},
      {{six, 0, 0}, {"6 records skipped (entry 120, entry 120, entry 120, entry 120, ...)"}},
      {{{}, 2, 3}, {"2 names shortened to 8 characters", "3 numbers shortened to 32 digits"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChangeNotes(c.changes), c.notes);
  }
}

}  // namespace
}  // namespace type7402
