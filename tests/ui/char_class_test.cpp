#include "ui/char_class.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/edit_field.h"

namespace type7402 {
namespace {

struct NamedClass {
  const char* name;
  const CharClass* charClass;
};

constexpr std::array<NamedClass, 14> kAllClasses{{
    {"ClassDecimal", &ClassDecimal},
    {"ClassHex", &ClassHex},
    {"ClassDecimalA", &ClassDecimalA},
    {"ClassYesNo", &ClassYesNo},
    {"ClassAB", &ClassAB},
    {"ClassRange1", &ClassRange1},
    {"ClassRange2", &ClassRange2},
    {"ClassRange3", &ClassRange3},
    {"ClassHexMarked", &ClassHexMarked},
    {"ClassHexByte", &ClassHexByte},
    {"ClassNoYes", &ClassNoYes},
    {"ClassHexWord", &ClassHexWord},
    {"ClassYesNoBit", &ClassYesNoBit},
    {"ClassText", &ClassText},
}};

const std::string kDigits = "0123456789";
const std::string kHexDigits = "0123456789ABCDEF";

// The members of each class, written out character by character.
TEST(CharClassTest, MembersAreExactlyTheListedCharacters) {
  struct Case {
    const CharClass* charClass;
    std::string members;
  };
  const std::vector<Case> cases = {
      {&ClassDecimal, kDigits},
      {&ClassHex, kHexDigits},
      {&ClassDecimalA, kDigits + "A"},
      {&ClassYesNo, "NY"},
      {&ClassAB, "AB"},
      {&ClassRange1, "01"},
      {&ClassRange2, "012"},
      {&ClassRange3, "0123"},
      {&ClassHexMarked, "\x01" + kHexDigits},
      {&ClassHexByte, "\x02" + kHexDigits},
      {&ClassNoYes, "\x03NY"},
      {&ClassHexWord, "\x04" + kHexDigits},
      {&ClassYesNoBit, "\x05NY"},
      {&ClassText, " #*-0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E\x8F\x99"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(kAllClasses[i].name);
    for (int code = 0; code < 256; ++code) {
      const bool listed = cases[i].members.find(static_cast<char>(code)) != std::string::npos;
      EXPECT_EQ(cases[i].charClass->Contains(static_cast<std::uint8_t>(code)), listed)
          << "code " << code;
    }
  }
}

TEST(CharClassTest, FourteenClassesAreDistinctAndNothingElseIsKnown) {
  for (std::size_t i = 0; i < kAllClasses.size(); ++i) {
    for (std::size_t j = i + 1; j < kAllClasses.size(); ++j) {
      EXPECT_NE(*kAllClasses[i].charClass, *kAllClasses[j].charClass)
          << kAllClasses[i].name << " vs " << kAllClasses[j].name;
    }
    EXPECT_NE(CodingOf(*kAllClasses[i].charClass), ClassCoding::kUnknown) << kAllClasses[i].name;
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
      {"decimal 0", &ClassDecimal, '0', 0},
      {"decimal 9", &ClassDecimal, '9', 9},
      {"hex F", &ClassHex, 'F', 15},
      {"decimal A", &ClassDecimalA, 'A', 10},
      {"range 3", &ClassRange3, '3', 3},
      {"range 1", &ClassRange1, '1', 1},
      {"range 2", &ClassRange2, '2', 2},
      {"marked C", &ClassHexMarked, 'C', 12},
      {"hex byte B", &ClassHexByte, 'B', 11},
      {"hex word E", &ClassHexWord, 'E', 14},
      {"digit other", &ClassHex, 'G', 0},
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
      {"digit 0", &ClassDecimal, 0, '0'},
      {"digit 9", &ClassRange1, 9, '9'},
      {"digit 10", &ClassDecimalA, 10, 'A'},
      {"digit 15", &ClassHexWord, 15, 'F'},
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

TEST(CharClassTest, DigitClassesShowValuesAbove15AsInvertedQuestionMark) {
  const CharClass* digitClasses[] = {&ClassDecimal,   &ClassHex,     &ClassDecimalA,
                                     &ClassRange1,    &ClassRange2,  &ClassRange3,
                                     &ClassHexMarked, &ClassHexByte, &ClassHexWord};
  for (const CharClass* charClass : digitClasses) {
    for (int value = 16; value < 256; ++value) {
      ASSERT_EQ(PhoneToScreen(static_cast<std::uint8_t>(value), *charClass), 168)
          << "value " << value;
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
