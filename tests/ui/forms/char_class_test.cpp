#include "ui/forms/char_class.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/forms/edit_field.h"

namespace type7402 {
namespace {

const std::string kDigits = "0123456789";
const std::string kHexDigits = "0123456789ABCDEF";

// The fourteen classes and their members, character by character.
struct ClassDefinition {
  const char* name;
  const CharClass* charClass;
  std::string members;
};

const std::vector<ClassDefinition>& Definitions() {
  static const std::vector<ClassDefinition> definitions = {
      {"ClassDecimal", &kClassDecimal, kDigits},
      {"ClassHex", &kClassHex, kHexDigits},
      {"ClassDecimalA", &kClassDecimalA, kDigits + "A"},
      {"ClassYesNo", &kClassYesNo, "NY"},
      {"ClassAB", &kClassAB, "AB"},
      {"ClassRange1", &kClassRange1, "01"},
      {"ClassRange2", &kClassRange2, "012"},
      {"ClassRange3", &kClassRange3, "0123"},
      {"ClassHexMarked", &kClassHexMarked, "\x01" + kHexDigits},
      {"ClassHexByte", &kClassHexByte, "\x02" + kHexDigits},
      {"ClassNoYes", &kClassNoYes, "\x03NY"},
      {"ClassHexWord", &kClassHexWord, "\x04" + kHexDigits},
      {"ClassYesNoBit", &kClassYesNoBit, "\x05NY"},
      {"ClassText", &kClassText, " #*-0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8E\x8F\x99"},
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
      const auto code = static_cast<std::uint8_t>(member);
      bytes[code / 8] = static_cast<std::uint8_t>(bytes[code / 8] | 1u << (code % 8));
    }
    EXPECT_EQ(definition.charClass->bits, bytes);
    for (int code = 0; code < 256; ++code) {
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
  CharClass nearlyHex = kClassHex;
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
      {"yes", &kClassYesNo, 'Y', 12},
      {"no", &kClassYesNo, 'N', 0},
      {"yes/no other", &kClassYesNo, 'X', 0},
      {"no/yes N", &kClassNoYes, 'N', 12},
      {"no/yes Y", &kClassNoYes, 'Y', 0},
      {"bit Y", &kClassYesNoBit, 'Y', 1},
      {"bit N", &kClassYesNoBit, 'N', 0},
      {"A", &kClassAB, 'A', 12},
      {"B", &kClassAB, 'B', 0},
      {"A/B other", &kClassAB, 'Q', 12},
      {"text A", &kClassText, 'A', 0x11},
      {"text U", &kClassText, 'U', 0x25},
      {"text U umlaut", &kClassText, 154, 0x26},
      {"text V", &kClassText, 'V', 0x27},
      {"text Z", &kClassText, 'Z', 0x2B},
      {"text A ring", &kClassText, 143, 0x2C},
      {"text A umlaut", &kClassText, 142, 0x2D},
      {"text O umlaut", &kClassText, 153, 0x2E},
      {"text ?", &kClassText, '?', 0x2F},
      {"text 1", &kClassText, '1', 0x51},
      {"text 9", &kClassText, '9', 0x59},
      {"text 0", &kClassText, '0', 0x5A},
      {"text *", &kClassText, '*', 0x5B},
      {"text #", &kClassText, '#', 0x5C},
      {"text -", &kClassText, '-', 0x5D},
      {"text space", &kClassText, ' ', 0x10},
      {"text other", &kClassText, '!', 0x10},
      {"text o umlaut", &kClassText, 148, 0x10},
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
      {"yes", &kClassYesNo, 12, 'Y'},
      {"no", &kClassYesNo, 0, 'N'},
      {"yes/no other", &kClassYesNo, 1, 'N'},
      {"no/yes 12", &kClassNoYes, 12, 'N'},
      {"no/yes other", &kClassNoYes, 3, 'Y'},
      {"bit 1", &kClassYesNoBit, 1, 'Y'},
      {"bit 12", &kClassYesNoBit, 12, 'N'},
      {"B", &kClassAB, 0, 'B'},
      {"A", &kClassAB, 12, 'A'},
      {"A other", &kClassAB, 200, 'A'},
      {"text 16", &kClassText, 0x10, ' '},
      {"text 80", &kClassText, 0x50, ' '},
      {"text 94", &kClassText, 0x5E, ' '},
      {"text 17", &kClassText, 0x11, 'A'},
      {"text 37", &kClassText, 0x25, 'U'},
      {"text 38", &kClassText, 0x26, 154},
      {"text 39", &kClassText, 0x27, 'V'},
      {"text 43", &kClassText, 0x2B, 'Z'},
      {"text 44", &kClassText, 0x2C, 143},
      {"text 45", &kClassText, 0x2D, 142},
      {"text 46", &kClassText, 0x2E, 153},
      {"text 47", &kClassText, 0x2F, '?'},
      {"text 81", &kClassText, 0x51, '1'},
      {"text 89", &kClassText, 0x59, '9'},
      {"text 90", &kClassText, 0x5A, '0'},
      {"text 91", &kClassText, 0x5B, '*'},
      {"text 92", &kClassText, 0x5C, '#'},
      {"text 93", &kClassText, 0x5D, '-'},
      {"text 95", &kClassText, 0x5F, 177},
      {"text 0", &kClassText, 0, 168},
      {"text 15", &kClassText, 15, 168},
      {"text 48", &kClassText, 48, 168},
      {"text 79", &kClassText, 79, 168},
      {"text 96", &kClassText, 96, 168},
      {"text 255", &kClassText, 255, 168},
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
  const CharClass* digitClasses[] = {&kClassDecimal,   &kClassHex,     &kClassDecimalA,
                                     &kClassRange1,    &kClassRange2,  &kClassRange3,
                                     &kClassHexMarked, &kClassHexByte, &kClassHexWord};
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
    if (!kClassText.Contains(screen)) continue;
    const std::optional<std::uint8_t> stored = ScreenToPhone(screen, kClassText);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(PhoneToScreen(*stored, kClassText), screen) << "code " << code;
  }
  // "Ü" has a code and is shown, but cannot be typed.
  EXPECT_FALSE(kClassText.Contains(154));
  EXPECT_EQ(PhoneToScreen(0x26, kClassText), 154);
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
      {"hex byte low nibble", &kClassHexByte, 2, {0x3C}, 1, 'A', {0x3A}},
      {"hex byte high nibble", &kClassHexByte, 2, {0x3C}, 0, 'A', {0xAC}},
      {"hex byte position 2", &kClassHexByte, 2, {0x3C}, 2, 'A', {0x3C}},
      {"hex word p0", &kClassHexWord, 4, {0x12, 0x34}, 0, '9', {0x92, 0x34}},
      {"hex word p1", &kClassHexWord, 4, {0x12, 0x34}, 1, '9', {0x19, 0x34}},
      {"hex word p2", &kClassHexWord, 4, {0x12, 0x34}, 2, '9', {0x12, 0x94}},
      {"hex word p3", &kClassHexWord, 4, {0x12, 0x34}, 3, '9', {0x12, 0x39}},
      {"hex word p4", &kClassHexWord, 4, {0x12, 0x34}, 4, '9', {0x12, 0x34}},
      {"yes/no", &kClassYesNo, 1, {0}, 0, 'Y', {12}},
      {"text byte 2", &kClassText, 3, {16, 16, 16}, 2, 153, {16, 16, 46}},
      {"text past the end", &kClassText, 3, {16, 16, 16}, 3, 'A', {16, 16, 16}},
      {"decimal", &kClassDecimal, 2, {7, 7}, 1, '4', {7, 4}},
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
  unknown.charClass = kClassDecimal;
  unknown.charClass.bits[0] = 0x40;
  unknown.data = memory;
  StoreChar(0, '1', unknown);
  EXPECT_EQ(memory, (std::array<std::uint8_t, 2>{5, 5}));

  FieldDef unbound;
  unbound.length = 2;
  unbound.charClass = kClassDecimal;
  StoreChar(0, '1', unbound);  // must not crash; there is nowhere to store
  EXPECT_TRUE(unbound.data.empty());
}

}  // namespace
}  // namespace type7402
