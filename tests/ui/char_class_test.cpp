#include "ui/char_class.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/edit_field.h"

namespace type7402 {
namespace {

const std::string kDigits = "0123456789";
// The order matters beyond membership: the index of a character is its digit value, so
// DigitClassesCodeEveryValue reads this string in both directions, for example index 10 for 'A'.
const std::string kHexDigits = "0123456789ABCDEF";

// The fourteen classes and their members, character by character.
struct ClassDefinition {
  // Used only in failure messages, to tell which class broke.
  const char* name;
  const CharClass* charClass;
  std::string members;
};

const std::vector<ClassDefinition>& Definitions() {
  static const std::vector<ClassDefinition> definitions = {
      {"ClassDecimal", &ClassDecimal, kDigits},
      {"ClassHex", &ClassHex, kHexDigits},
      {"ClassDecimalA", &ClassDecimalA, kDigits + "A"},
      {"ClassYesNo", &ClassYesNo, "NY"},
      {"ClassAB", &ClassAB, "AB"},
      {"ClassRange1", &ClassRange1, "01"},
      {"ClassRange2", &ClassRange2, "012"},
      {"ClassRange3", &ClassRange3, "0123"},
      {"ClassHexMarked", &ClassHexMarked, "\x01" + kHexDigits},
      {"ClassHexByte", &ClassHexByte, "\x02" + kHexDigits},
      {"ClassNoYes", &ClassNoYes, "\x03NY"},
      {"ClassHexWord", &ClassHexWord, "\x04" + kHexDigits},
      {"ClassYesNoBit", &ClassYesNoBit, "\x05NY"},
      {"ClassText", &ClassText, " #*-0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E\x8F\x99"},
  };
  return definitions;
}

// A class is stored as bit (n mod 8) of byte (n div 8) for each member n:
// the 32 bytes must be exactly those of the member set, nothing more.
TEST(CharClassTest, ClassesHoldExactlyTheirMembers) {
  for (const ClassDefinition& definition : Definitions()) {
    SCOPED_TRACE(definition.name);
    std::array<std::uint8_t, 32> bytes{};
    for (const char member : definition.members) {
      // Plain char may be signed, so members such as 0x8E must become unsigned before they serve
      // as an index.
      const auto code = static_cast<std::uint8_t>(member);
      // For 'A', code 65, this sets bit 1 of byte 8, since 65 / 8 is 8 and 65 % 8 is 1. The OR
      // keeps members already set in the same byte.
      bytes[code / 8] = static_cast<std::uint8_t>(bytes[code / 8] | 1u << (code % 8));
    }
    EXPECT_EQ(definition.charClass->bits, bytes);
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int code = 0; code < 256; ++code) {
      // The cast back to char gives codes from 128 up the same representation as the characters in
      // the string, so find can match them.
      const bool listed = definition.members.find(static_cast<char>(code)) != std::string::npos;
      EXPECT_EQ(definition.charClass->Contains(static_cast<std::uint8_t>(code)), listed)
          << "code " << code;
    }
  }
}

TEST(CharClassTest, FourteenClassesAreDistinctAndNothingElseIsKnown) {
  const std::vector<ClassDefinition>& definitions = Definitions();
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    for (std::size_t j = i + 1; j < definitions.size(); ++j) {
      EXPECT_NE(*definitions[i].charClass, *definitions[j].charClass)
          << definitions[i].name << " vs " << definitions[j].name;
    }
    EXPECT_NE(CodingOf(*definitions[i].charClass), ClassCoding::kUnknown) << definitions[i].name;
  }
  CharClass nearlyHex = ClassHex;
  nearlyHex.bits[31] = 0x80;
  EXPECT_EQ(CodingOf(nearlyHex), ClassCoding::kUnknown);
  EXPECT_EQ(CodingOf(CharClass{}), ClassCoding::kUnknown);
}

TEST(CharClassTest, ScreenToPhone) {
  struct Case {
    const char* what;
    const CharClass* charClass;
    std::uint8_t screen;
    std::uint8_t stored;
  };
  const Case cases[] = {
      {"yes", &ClassYesNo, 'Y', 12},
      {"no", &ClassYesNo, 'N', 0},
      {"yes/no other", &ClassYesNo, 'X', 0},
      {"no/yes N", &ClassNoYes, 'N', 12},
      {"no/yes Y", &ClassNoYes, 'Y', 0},
      {"bit Y", &ClassYesNoBit, 'Y', 1},
      {"bit N", &ClassYesNoBit, 'N', 0},
      {"A", &ClassAB, 'A', 12},
      {"B", &ClassAB, 'B', 0},
      {"A/B other", &ClassAB, 'Q', 12},
      {"text A", &ClassText, 'A', 0x11},
      {"text U", &ClassText, 'U', 0x25},
      {"text U umlaut", &ClassText, 154, 0x26},
      {"text V", &ClassText, 'V', 0x27},
      {"text Z", &ClassText, 'Z', 0x2B},
      {"text A ring", &ClassText, 143, 0x2C},
      {"text A umlaut", &ClassText, 142, 0x2D},
      {"text O umlaut", &ClassText, 153, 0x2E},
      {"text ?", &ClassText, '?', 0x2F},
      {"text 1", &ClassText, '1', 0x51},
      {"text 9", &ClassText, '9', 0x59},
      {"text 0", &ClassText, '0', 0x5A},
      {"text *", &ClassText, '*', 0x5B},
      {"text #", &ClassText, '#', 0x5C},
      {"text -", &ClassText, '-', 0x5D},
      {"text space", &ClassText, ' ', 0x10},
      {"text other", &ClassText, '!', 0x10},
      {"text o umlaut", &ClassText, 148, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScreenToPhone(c.screen, *c.charClass), std::optional<std::uint8_t>(c.stored));
  }
  EXPECT_EQ(ScreenToPhone('5', CharClass{}), std::nullopt);
}

TEST(CharClassTest, PhoneToScreen) {
  struct Case {
    const char* what;
    const CharClass* charClass;
    std::uint8_t stored;
    std::uint8_t screen;
  };
  const Case cases[] = {
      {"yes", &ClassYesNo, 12, 'Y'},
      {"no", &ClassYesNo, 0, 'N'},
      {"yes/no other", &ClassYesNo, 1, 'N'},
      {"no/yes 12", &ClassNoYes, 12, 'N'},
      {"no/yes other", &ClassNoYes, 3, 'Y'},
      {"bit 1", &ClassYesNoBit, 1, 'Y'},
      {"bit 12", &ClassYesNoBit, 12, 'N'},
      {"B", &ClassAB, 0, 'B'},
      {"A", &ClassAB, 12, 'A'},
      {"A other", &ClassAB, 200, 'A'},
      {"text 16", &ClassText, 0x10, ' '},
      {"text 80", &ClassText, 0x50, ' '},
      {"text 94", &ClassText, 0x5E, ' '},
      {"text 17", &ClassText, 0x11, 'A'},
      {"text 37", &ClassText, 0x25, 'U'},
      {"text 38", &ClassText, 0x26, 154},
      {"text 39", &ClassText, 0x27, 'V'},
      {"text 43", &ClassText, 0x2B, 'Z'},
      {"text 44", &ClassText, 0x2C, 143},
      {"text 45", &ClassText, 0x2D, 142},
      {"text 46", &ClassText, 0x2E, 153},
      {"text 47", &ClassText, 0x2F, '?'},
      {"text 81", &ClassText, 0x51, '1'},
      {"text 89", &ClassText, 0x59, '9'},
      {"text 90", &ClassText, 0x5A, '0'},
      {"text 91", &ClassText, 0x5B, '*'},
      {"text 92", &ClassText, 0x5C, '#'},
      {"text 93", &ClassText, 0x5D, '-'},
      {"text 95", &ClassText, 0x5F, 177},
      {"text 0", &ClassText, 0, 168},
      {"text 15", &ClassText, 15, 168},
      {"text 48", &ClassText, 48, 168},
      {"text 79", &ClassText, 79, 168},
      {"text 96", &ClassText, 96, 168},
      {"text 255", &ClassText, 255, 168},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PhoneToScreen(c.stored, *c.charClass), c.screen);
  }
  EXPECT_EQ(PhoneToScreen(0, CharClass{}), 168);
}

// The nine digit classes code alike in both directions: "0".."F" are 0..15,
// other characters store 0, values above 15 show "¿".
TEST(CharClassTest, DigitClassesCodeEveryValue) {
  const CharClass* digitClasses[] = {&ClassDecimal,   &ClassHex,     &ClassDecimalA,
                                     &ClassRange1,    &ClassRange2,  &ClassRange3,
                                     &ClassHexMarked, &ClassHexByte, &ClassHexWord};
  for (const CharClass* charClass : digitClasses) {
    for (int value = 0; value < 256; ++value) {
      const std::uint8_t shown = value < 16 ? static_cast<std::uint8_t>(kHexDigits[value]) : 168;
      ASSERT_EQ(PhoneToScreen(static_cast<std::uint8_t>(value), *charClass), shown)
          << "value " << value;
    }
    for (int screen = 0; screen < 256; ++screen) {
      const std::size_t digit = kHexDigits.find(static_cast<char>(screen));
      const std::uint8_t stored = digit == std::string::npos ? 0 : static_cast<std::uint8_t>(digit);
      ASSERT_EQ(ScreenToPhone(static_cast<std::uint8_t>(screen), *charClass),
                std::optional<std::uint8_t>(stored))
          << "character " << screen;
    }
  }
}

// Every character the text class lets through comes back as itself.
TEST(CharClassTest, TypedTextCharactersRoundTrip) {
  for (int code = 32; code < 256; ++code) {
    const auto screen = static_cast<std::uint8_t>(code);
    if (!ClassText.Contains(screen)) continue;
    const std::optional<std::uint8_t> stored = ScreenToPhone(screen, ClassText);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(PhoneToScreen(*stored, ClassText), screen) << "code " << code;
  }
  // "Ü" has a code and is shown, but cannot be typed.
  EXPECT_FALSE(ClassText.Contains(154));
  EXPECT_EQ(PhoneToScreen(0x26, ClassText), 154);
}

TEST(StoreCharTest, StoresByClass) {
  struct Case {
    const char* what;
    const CharClass* charClass;
    std::uint8_t length;
    std::vector<std::uint8_t> before;
    std::size_t position;
    std::uint8_t character;
    std::vector<std::uint8_t> after;
  };
  const std::vector<Case> cases = {
      {"hex byte low nibble", &ClassHexByte, 2, {0x3C}, 1, 'A', {0x3A}},
      {"hex byte high nibble", &ClassHexByte, 2, {0x3C}, 0, 'A', {0xAC}},
      {"hex byte position 2", &ClassHexByte, 2, {0x3C}, 2, 'A', {0x3C}},
      {"hex word p0", &ClassHexWord, 4, {0x12, 0x34}, 0, '9', {0x92, 0x34}},
      {"hex word p1", &ClassHexWord, 4, {0x12, 0x34}, 1, '9', {0x19, 0x34}},
      {"hex word p2", &ClassHexWord, 4, {0x12, 0x34}, 2, '9', {0x12, 0x94}},
      {"hex word p3", &ClassHexWord, 4, {0x12, 0x34}, 3, '9', {0x12, 0x39}},
      {"hex word p4", &ClassHexWord, 4, {0x12, 0x34}, 4, '9', {0x12, 0x34}},
      {"yes/no", &ClassYesNo, 1, {0}, 0, 'Y', {12}},
      {"text byte 2", &ClassText, 3, {16, 16, 16}, 2, 153, {16, 16, 46}},
      {"text past the end", &ClassText, 3, {16, 16, 16}, 3, 'A', {16, 16, 16}},
      {"decimal", &ClassDecimal, 2, {7, 7}, 1, '4', {7, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One guard byte on each side catches a store outside the field.
    std::vector<std::uint8_t> memory(c.before.size() + 2, 0x77);
    std::copy(c.before.begin(), c.before.end(), memory.begin() + 1);
    FieldDef field;
    field.charClass = *c.charClass;
    field.length = c.length;
    field.data = std::span<std::uint8_t>(memory).subspan(1, c.before.size());
    StoreChar(c.position, c.character, field);
    std::vector<std::uint8_t> expected(c.after.size() + 2, 0x77);
    std::copy(c.after.begin(), c.after.end(), expected.begin() + 1);
    EXPECT_EQ(memory, expected);
  }
}

TEST(StoreCharTest, UnboundFieldOrUnknownClassStoresNothing) {
  std::array<std::uint8_t, 2> memory{5, 5};
  FieldDef unknown;
  unknown.length = 2;
  unknown.charClass = ClassDecimal;
  unknown.charClass.bits[0] = 0x40;
  unknown.data = memory;
  StoreChar(0, '1', unknown);
  EXPECT_EQ(memory, (std::array<std::uint8_t, 2>{5, 5}));

  FieldDef unbound;
  unbound.length = 2;
  unbound.charClass = ClassDecimal;
  StoreChar(0, '1', unbound);  // must not crash; there is nowhere to store
  EXPECT_TRUE(unbound.data.empty());
}

}  // namespace
}  // namespace type7402
