/*
 * Checks which field sources are refused, which are accepted and what bytes they become. A test
 * writes its text to a file in a directory of its own and parses it against a small menu, because
 * the menu decides which forms may exist and which keys are already taken. Refusals are judged by
 * message, and in the table of cases by line as well. Accepted sources are judged by their number
 * of fields or by the 76-byte records that EncodeFieldFile makes of them. The fixture parses the
 * menu before a test body runs, so the Parse calls depend on that having worked.
 */
#include "edit_field_compiler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "menu_compiler.h"
#include "support/temporary_directory.h"

namespace type7402::datatool {
namespace {

// Three titles; the edit menu (title 3) has two items, so two forms.
constexpr char kMenu[] = R"(title 1  3 Alt-A A " About "
item  1  2 F1    I "Info"
title 2 12 Alt-T T " Telephone "
item  1  2 F2    R "Read"
title 3 26 Alt-E E " Edit "
item  1  2 F8    D "Customer Data"
item  2  2 Alt-1 1 "Country 1"
)";

// A valid form for item 2. An edit item without a form is itself an error, so a source about form
// 1 needs this one beside it. It goes after the text under test, never before it, which keeps the
// expected line numbers counting from that text's own first line.
constexpr char kForm2[] = "form 2\nfield 1 1 2 country1 1 ClassHexByte 2 - \"Byte 1\"\n";

// Members are initialised in the order they are declared: `directory` takes its path from `work`
// and so must stay below it. All of them are ready before the constructor body writes and parses
// the menu.
class FieldSourceTest : public ::testing::Test {
 protected:
  FieldSourceTest() {
    const std::string menuPath = Write("menu.txt", kMenu);
    const std::optional<SourceError> error = ParseMenuSource(menuPath, menu);
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function in a way a
    // constructor does not allow. The text after << is evaluated on failure alone, which is
    // exactly when `error` holds a value to dereference.
    EXPECT_FALSE(error.has_value()) << error->message;
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(directory);
    const std::filesystem::path path = directory / name;
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the path is handed to a parser. An existing file of that name is replaced, which lets
    // one test parse many sources in turn.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // `fields` is filled from the text, with the fixture's menu as the reference for forms and
  // shortcuts. An empty result means the source was accepted.
  std::optional<SourceError> Parse(const std::string& text, FieldSource& fields) {
    return ParseFieldSource(Write("fields.txt", text), menu, fields);
  }

  // A directory of the test's own: runs of the suite from several trees at
  // once must not share one.
  TemporaryDirectory work{"type7402-fields"};
  std::filesystem::path directory{work.Path()};
  MenuSource menu;
};

TEST_F(FieldSourceTest, RefusesWithTheOffendingLine) {
  struct Case {
    const char* name;
    std::string source;  // form 2 is added after it
    int line;
    std::string message;  // a part of it
  };
  // A field record gives number, row, column, area, offset, class, length, key and label. Customer
  // Data is bytes 0..76, so a hex word at 76 would need 76..77 and is refused. At the right edge,
  // column 60 plus 4 label characters plus length 11 makes 75, one more than the 74 allowed.
  // Faults of a form as a whole, such as a missing number, are expected on the form's line; a
  // repeated number, key or form is expected on the line of its second use.
  const std::vector<Case> cases = {
      {"gap in the numbers",
       "form 1\nfield 1 1 2 customer 0 ClassYesNo 1 - \"A\"\n"
       "field 3 2 2 customer 1 ClassYesNo 1 - \"B\"\n",
       1, "field 2 is missing"},
      {"numbers not from 1", "form 1\nfield 2 1 2 customer 0 ClassYesNo 1 - \"A\"\n", 1,
       "field 1 is missing"},
      {"number used twice",
       "form 1\nfield 1 1 2 customer 0 ClassYesNo 1 - \"A\"\n"
       "field 1 0 2 customer 1 ClassYesNo 1 - \"B\"\n",
       3, "already given on line 2"},
      {"form without a shown field", "form 1\nfield 1 0 2 customer 0 ClassYesNo 1 - \"A\"\n", 1,
       "shows no field"},
      {"unknown class", "form 1\nfield 1 1 2 customer 0 ClassOctal 1 - \"A\"\n", 2,
       "unknown class"},
      {"offset past Customer Data", "form 1\nfield 1 1 2 customer 77 ClassHex 1 - \"A\"\n", 2,
       "run past Customer Data"},
      {"length past Customer Data", "form 1\nfield 1 1 2 customer 76 ClassText 2 - \"A\"\n", 2,
       "bytes 76..77"},
      {"hex word at the last byte", "form 1\nfield 1 1 2 customer 76 ClassHexWord 4 - \"A\"\n", 2,
       "bytes 76..77"},
      {"slot byte of a Country record", "form 1\nfield 1 1 2 country3 0 ClassHexByte 2 - \"A\"\n",
       2, "slot index"},
      {"past a Country record", "form 1\nfield 1 1 2 country8 138 ClassHexByte 2 - \"A\"\n", 2,
       "data bytes 1..137"},
      {"past the Alternative Texts", "form 1\nfield 1 1 2 texts 719 ClassText 2 - \"A\"\n", 2,
       "bytes 719..720"},
      {"unknown area", "form 1\nfield 1 1 2 country9 1 ClassHex 1 - \"A\"\n", 2, "unknown area"},
      {"hex byte of length 1", "form 1\nfield 1 1 2 customer 0 ClassHexByte 1 - \"A\"\n", 2,
       "length is 2"},
      {"past the right of the window", "form 1\nfield 1 1 60 customer 0 ClassText 11 - \"ABCD\"\n",
       2, "is 75, at most 74"},
      {"below the window", "form 1\nfield 1 24 2 customer 0 ClassHex 1 - \"A\"\n", 2, "row 24"},
      {"on the frame", "form 1\nfield 1 1 0 customer 0 ClassHex 1 - \"A\"\n", 2, "column 0"},
      {"label too long", "form 1\nfield 1 1 2 customer 0 ClassHex 1 - \"ABCDEFGHIJKLMNOPQRSTU\"\n",
       2, "21 characters"},
      {"overlapping fields",
       "form 1\nfield 1 1 2 customer 0 ClassText 4 - \"A\"\n"
       "field 2 1 5 customer 4 ClassText 4 - \"\"\n",
       3, "overlaps field 1"},
      {"form not in the edit menu", "form 3\nfield 1 1 2 customer 0 ClassHex 1 - \"A\"\n", 1,
       "not an item of the edit menu"},
      {"form given twice",
       "form 1\nfield 1 1 2 customer 0 ClassHex 1 - \"A\"\n"
       "form 1\nfield 2 2 2 customer 1 ClassHex 1 - \"B\"\n",
       3, "already given on line 1"},
      {"field before a form", "field 1 1 2 customer 0 ClassHex 1 - \"A\"\n", 1,
       "before the first form"},
      {"key used twice in a form",
       "form 1\nfield 1 1 2 customer 0 ClassHex 1 Alt-B \"A\"\n"
       "field 2 2 2 customer 1 ClassHex 1 Alt-B \"B\"\n",
       3, "already chooses the field on line 2"},
      {"menu shortcut", "form 1\nfield 1 1 2 customer 0 ClassHex 1 F2 \"A\"\n", 2,
       "shortcut of the menu entry \"Read\""},
      {"navigation key", "form 1\nfield 1 1 2 customer 0 ClassHex 1 0:72 \"A\"\n", 2, "Up"},
      {"editing key", "form 1\nfield 1 1 2 customer 0 ClassHex 1 0:83 \"A\"\n", 2, "Delete"},
      {"hiding key", "form 1\nfield 1 1 2 customer 0 ClassHex 1 Alt-Z \"A\"\n", 2, "Alt-Z"},
      {"a character", "form 1\nfield 1 1 2 customer 0 ClassHex 1 65:0 \"A\"\n", 2,
       "must not be a character"},
      {"Tab", "form 1\nfield 1 1 2 customer 0 ClassHex 1 9:0 \"A\"\n", 2,
       "must not be a character"},
      {"no key at all", "form 1\nfield 1 1 2 customer 0 ClassHex 1 0:0 \"A\"\n", 2, "no key"},
      {"the no-key code", "form 1\nfield 1 1 2 customer 0 ClassHex 1 254:254 \"A\"\n", 2, "no key"},
      {"key on a field without zone",
       "form 1\nfield 1 1 2 customer 0 ClassHex 1 Alt-B \"A\" nozone\n", 2, "answers to no key"},
      {"bad record", "form 1\nfeld 1 1 2 customer 0 ClassHex 1 - \"A\"\n", 2, "unknown record"},
      {"label not quoted", "form 1\nfield 1 1 2 customer 0 ClassHex 1 - A\n", 2, "expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that fields from one source cannot influence the next.
    FieldSource fields;
    const std::optional<SourceError> error = Parse(c.source + kForm2, fields);
    // Fatal, since the next lines dereference `error`. One source that is wrongly accepted
    // therefore ends the whole test, and the cases after it do not run; the trace names the case
    // that stopped it.
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->line, c.line) << error->message;
    EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
  }
}

// kForm2 is left off here, so item 2 of the edit menu has nothing to open. The whole message is
// compared, including the item's number and text.
TEST_F(FieldSourceTest, RefusesAnEditItemWithoutForm) {
  FieldSource fields;
  const std::optional<SourceError> error =
      Parse("form 1\nfield 1 1 2 customer 0 ClassHex 1 - \"A\"\n", fields);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, "item 2 \"Country 1\" of the edit menu has no form");
}

// The accepting side of the limits in the refusal table: row 23 passes where 24 fails, and a right
// edge of 74 passes where 75 fails. Column 0 is refused for a shown field but allowed for a hidden
// one, whose row is 0.
TEST_F(FieldSourceTest, AcceptsTheEdgesOfAreasAndWindow) {
  const std::string source =
      "form 1\n"
      "field 1  1  2 customer 76 ClassHexByte 2 - \"Last\"\n"  // one byte stored
      "field 2  2  2 customer 75 ClassHexWord 4 - \"Word\"\n"  // 75..76
      "field 3 23 60 customer  0 ClassText   10 - \"ABCD\"\n"  // 60 + 4 + 10 = 74
      "field 4  3  2 texts    719 ClassText   1 Alt-B \"T\"\n"
      "field 5  4  2 customer  2 ClassHex     1 - \"N\" nozone\n"
      "field 6  0  0 customer  1 ClassHex     1 - \"\"\n"  // hidden: no place on screen
      + std::string(kForm2);
  FieldSource fields;
  const std::optional<SourceError> error = Parse(source, fields);
  ASSERT_FALSE(error.has_value()) << error->line << ": " << error->message;
  // Six fields of form 1, the hidden one included, and the single field of kForm2.
  EXPECT_EQ(fields.fields.size(), 7u);
}

// Pins the file layout. The four fields cover a zoned field without a key, one with a key, one in
// a Country record and one without a zone. The records are expected in source order.
TEST_F(FieldSourceTest, EncodesRecordsByteForByte) {
  const std::string source =
      "form 1\nfield 1 1 2 customer 0 ClassYesNo 1 - \"Used\"\n"
      "field 2 2 3 texts 5 ClassText 16 Alt-B \"T\"\n"
      "form 2\nfield 1 1 2 country1 1 ClassHexByte 2 - \"Byte 1\" \n"
      "field 2 2 2 country1 2 ClassHexByte 2 - \"X\" nozone\n";
  FieldSource fields;
  const std::optional<SourceError> error = Parse(source, fields);
  ASSERT_FALSE(error.has_value()) << error->line << ": " << error->message;
  const std::vector<std::uint8_t> bytes = EncodeFieldFile(fields);
  // Fatal, because `record` below copies 76 bytes from a computed position without checking the
  // size.
  ASSERT_EQ(bytes.size(), 4u * 76u);

  using Record = std::array<std::uint8_t, 76>;
  auto record = [&bytes](std::size_t index) {
    Record r{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(index * 76), 76, r.begin());
    return r;
  };
  // Bytes 0..34: key pair, column, row, label length, 24 bytes for the label, then area kind, area
  // offset and field length. The two-byte numbers have their low byte first.
  auto head = [](const Record& r) { return std::vector<std::uint8_t>(r.begin(), r.begin() + 35); };
  // Bytes 67..75: the flag for a field without a zone, the field number, the form number and six
  // zeros.
  auto tail = [](const Record& r) { return std::vector<std::uint8_t>(r.begin() + 67, r.end()); };
  // Bytes 35..66, the 32-byte set of the character class. It is compared whole, so a change in any
  // bit shows up.
  auto charClass = [](const Record& r) {
    return std::vector<std::uint8_t>(r.begin() + 35, r.begin() + 67);
  };
  const std::vector<std::uint8_t> yesNo = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0x02, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0,    0, 0, 0, 0};
  const std::vector<std::uint8_t> hexByte = {0x04, 0, 0, 0, 0, 0, 0xFF, 0x03, 0x7E, 0, 0,
                                             0,    0, 0, 0, 0, 0, 0,    0,    0,    0, 0,
                                             0,    0, 0, 0, 0, 0, 0,    0,    0,    0};

  // Zoned without a shortcut: the pair (255, field number), which no key gives.
  EXPECT_EQ(head(record(0)),
            (std::vector<std::uint8_t>{0xFF, 0x01, 0x02, 0x00, 0x01, 0x00, 0x04, 'U', 's',
                                       'e',  'd',  0,    0,    0,    0,    0,    0,   0,
                                       0,    0,    0,    0,    0,    0,    0,    0,   0,
                                       0,    0,    0,    0,    0x01, 0x00, 0x00, 0x01}));
  EXPECT_EQ(charClass(record(0)), yesNo);
  EXPECT_EQ(tail(record(0)), (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0, 0, 0, 0}));

  // Alternative Texts byte 5 is offset 1A05h; Alt-B is (0, 30h).
  const Record texts = record(1);
  EXPECT_EQ(std::vector<std::uint8_t>(texts.begin(), texts.begin() + 8),
            (std::vector<std::uint8_t>{0x00, 0x30, 0x03, 0x00, 0x02, 0x00, 0x01, 'T'}));
  // Kind 10, then 05h and 1Ah as the low and high byte of 1A05h, then length 16. That offset is
  // 6656 + 5: the texts start at 6656 within their area.
  EXPECT_EQ(std::vector<std::uint8_t>(texts.begin() + 31, texts.begin() + 35),
            (std::vector<std::uint8_t>{0x0A, 0x05, 0x1A, 0x10}));

  // Country record 0, data byte 1: kind 2, offset 0.
  const Record country = record(2);
  // The source counts from the record's slot byte, which cannot be edited, so source offset 1 is
  // stored as 0. The length stays 2, counted in hex digits and not in stored bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(country.begin() + 31, country.begin() + 35),
            (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x02}));
  EXPECT_EQ(charClass(country), hexByte);
  EXPECT_EQ(tail(country), (std::vector<std::uint8_t>{0, 1, 2, 0, 0, 0, 0, 0, 0}));
  // Without a zone: no key, the flag set.
  const Record unzoned = record(3);
  EXPECT_EQ(std::vector<std::uint8_t>(unzoned.begin(), unzoned.begin() + 2),
            (std::vector<std::uint8_t>{0, 0}));
  EXPECT_EQ(tail(unzoned), (std::vector<std::uint8_t>{1, 2, 2, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace type7402::datatool
