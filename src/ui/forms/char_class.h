#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>

namespace type7402 {

// A set of the 256 character codes: bit (n mod 8) of byte (n div 8) is set
// when code n belongs to it. An edit field's class filters what may be typed
// into it and, compared byte for byte with the fourteen classes below, picks
// how its characters are stored.
struct CharClass {
  static constexpr std::size_t kBytes = 32;

  constexpr bool Contains(std::uint8_t code) const {
    return (bits[code / 8u] >> (code % 8u) & 1u) != 0;
  }

  friend constexpr bool operator==(const CharClass&, const CharClass&) = default;

  std::array<std::uint8_t, kBytes> bits{};
};

// Builds a class from its nonzero bytes, given as (index, value).
constexpr CharClass MakeCharClass(
    std::initializer_list<std::pair<std::size_t, std::uint8_t>> nonzeroBytes) {
  CharClass result;
  for (const auto& [index, value] : nonzeroBytes) result.bits[index] = value;
  return result;
}

// The fourteen classes. Five carry a control character 1..5 as a mark, which
// only tells them apart from their unmarked twins: it can never be typed.
inline constexpr CharClass kClassDecimal = MakeCharClass({{6, 0xFF}, {7, 0x03}});
inline constexpr CharClass kClassHex = MakeCharClass({{6, 0xFF}, {7, 0x03}, {8, 0x7E}});
inline constexpr CharClass kClassDecimalA = MakeCharClass({{6, 0xFF}, {7, 0x03}, {8, 0x02}});
inline constexpr CharClass kClassYesNo = MakeCharClass({{9, 0x40}, {11, 0x02}});
inline constexpr CharClass kClassAB = MakeCharClass({{8, 0x06}});
inline constexpr CharClass kClassRange1 = MakeCharClass({{6, 0x03}});
inline constexpr CharClass kClassRange2 = MakeCharClass({{6, 0x07}});
inline constexpr CharClass kClassRange3 = MakeCharClass({{6, 0x0F}});
inline constexpr CharClass kClassHexMarked =
    MakeCharClass({{0, 0x02}, {6, 0xFF}, {7, 0x03}, {8, 0x7E}});
inline constexpr CharClass kClassHexByte =
    MakeCharClass({{0, 0x04}, {6, 0xFF}, {7, 0x03}, {8, 0x7E}});
inline constexpr CharClass kClassNoYes = MakeCharClass({{0, 0x08}, {9, 0x40}, {11, 0x02}});
inline constexpr CharClass kClassHexWord =
    MakeCharClass({{0, 0x10}, {6, 0xFF}, {7, 0x03}, {8, 0x7E}});
inline constexpr CharClass kClassYesNoBit = MakeCharClass({{0, 0x20}, {9, 0x40}, {11, 0x02}});
inline constexpr CharClass kClassText = MakeCharClass({{4, 0x09},
                                                       {5, 0x24},
                                                       {6, 0xFF},
                                                       {7, 0x83},
                                                       {8, 0xFE},
                                                       {9, 0xFF},
                                                       {10, 0xFF},
                                                       {11, 0x07},
                                                       {17, 0xC0},
                                                       {19, 0x02}});

// How a class stores what is typed. kUnknown: the class equals none of the
// fourteen; such a field shows "¿" and stores nothing.
enum class ClassCoding : std::uint8_t {
  kUnknown,
  kDigit,    // one digit value per byte
  kHexByte,  // two digits packed into one byte
  kHexWord,  // four digits packed into two bytes
  kYesNo,
  kNoYes,
  kYesNoBit,
  kAB,
  kText,  // telephone text codes
};

constexpr ClassCoding CodingOf(const CharClass& charClass) {
  struct Known {
    const CharClass* charClass;
    ClassCoding coding;
  };
  constexpr std::array<Known, 14> kKnown{{
      {&kClassDecimal, ClassCoding::kDigit},
      {&kClassHex, ClassCoding::kDigit},
      {&kClassDecimalA, ClassCoding::kDigit},
      {&kClassYesNo, ClassCoding::kYesNo},
      {&kClassAB, ClassCoding::kAB},
      {&kClassRange1, ClassCoding::kDigit},
      {&kClassRange2, ClassCoding::kDigit},
      {&kClassRange3, ClassCoding::kDigit},
      {&kClassHexMarked, ClassCoding::kDigit},
      {&kClassHexByte, ClassCoding::kHexByte},
      {&kClassNoYes, ClassCoding::kNoYes},
      {&kClassHexWord, ClassCoding::kHexWord},
      {&kClassYesNoBit, ClassCoding::kYesNoBit},
      {&kClassText, ClassCoding::kText},
  }};
  for (const Known& known : kKnown) {
    if (*known.charClass == charClass) return known.coding;
  }
  return ClassCoding::kUnknown;
}

// The number of bytes a field of this class and length stores.
constexpr std::size_t StoredBytes(const CharClass& charClass, std::uint8_t length) {
  switch (CodingOf(charClass)) {
    case ClassCoding::kHexByte:
      return 1;
    case ClassCoding::kHexWord:
      return 2;
    case ClassCoding::kUnknown:
    case ClassCoding::kDigit:
    case ClassCoding::kYesNo:
    case ClassCoding::kNoYes:
    case ClassCoding::kYesNoBit:
    case ClassCoding::kAB:
    case ClassCoding::kText:
      break;
  }
  return length;
}

// The character shown for an unknown value.
inline constexpr std::uint8_t kUnknownValueChar = 168;  // "¿"

// The value stored for a typed screen character; none for a class that is
// not one of the fourteen.
std::optional<std::uint8_t> ScreenToPhone(std::uint8_t screenChar, const CharClass& charClass);
// The screen character of a stored value (of a nibble for the packed classes).
std::uint8_t PhoneToScreen(std::uint8_t value, const CharClass& charClass);

}  // namespace type7402
