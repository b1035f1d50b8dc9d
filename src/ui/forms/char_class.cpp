/*
 * Translates single characters between screen codes and the values that fields store. CodingOf
 * first reduces a field's class to a coding, and that coding picks a digit conversion, a two-way
 * choice or a lookup in one of two text tables built at compile time. The packed codings work on
 * one nibble per call, so joining and splitting bytes is left to the callers. Nothing here keeps
 * state between calls.
 */
#include "ui/forms/char_class.h"

namespace type7402 {
namespace {

constexpr std::uint8_t kTextBlank = 16;  // telephone code of a space

constexpr std::uint8_t kScreenUUmlaut = 154;  // "Ü"
constexpr std::uint8_t kScreenARing = 143;    // "Å"
constexpr std::uint8_t kScreenAUmlaut = 142;  // "Ä"
constexpr std::uint8_t kScreenOUmlaut = 153;  // "Ö"
constexpr std::uint8_t kScreenShade = 177;    // "▒"

// Telephone text code to screen character. The editor's own view of the
// telephone's coding: unassigned codes show "¿", and 80 and 94 show blanks.
constexpr std::array<std::uint8_t, 256> kTextToScreen = [] {
  std::array<std::uint8_t, 256> table{};
  // The fill must come first: the assignments below overwrite the assigned codes and leave "¿" in
  // the rest.
  table.fill(kUnknownValueChar);
  table[16] = ' ';
  table[80] = ' ';
  table[94] = ' ';
  // The letters come in two runs because "Ü" takes code 38: U ends the first run at 17 + 20 = 37
  // and V starts the second at 39.
  for (int i = 0; i <= 'U' - 'A'; ++i) table[17 + i] = static_cast<std::uint8_t>('A' + i);
  table[38] = kScreenUUmlaut;
  for (int i = 0; i <= 'Z' - 'V'; ++i) table[39 + i] = static_cast<std::uint8_t>('V' + i);
  table[44] = kScreenARing;
  table[45] = kScreenAUmlaut;
  table[46] = kScreenOUmlaut;
  table[47] = '?';
  for (int i = 0; i < 9; ++i) table[81 + i] = static_cast<std::uint8_t>('1' + i);
  // Zero follows nine in this coding, so it can't be part of the 1..9 run, which ends at 89.
  table[90] = '0';
  table[91] = '*';
  table[92] = '#';
  table[93] = '-';
  // One-way: kScreenToText has no entry for the shade, so typing it would give a blank.
  table[95] = kScreenShade;
  return table;
}();

// Screen character to telephone text code; everything without a code of
// its own becomes a blank.
constexpr std::array<std::uint8_t, 256> kScreenToText = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kTextBlank);
  for (int i = 0; i <= 'U' - 'A'; ++i) table['A' + i] = static_cast<std::uint8_t>(17 + i);
  table[kScreenUUmlaut] = 38;
  for (int i = 0; i <= 'Z' - 'V'; ++i) table['V' + i] = static_cast<std::uint8_t>(39 + i);
  table[kScreenARing] = 44;
  table[kScreenAUmlaut] = 45;
  table[kScreenOUmlaut] = 46;
  table['?'] = 47;
  for (int i = 0; i < 9; ++i) table['1' + i] = static_cast<std::uint8_t>(81 + i);
  table['0'] = 90;
  table['*'] = 91;
  table['#'] = 92;
  table['-'] = 93;
  return table;
}();

constexpr std::uint8_t kUsedMark = 12;  // the value the yes/no and A/B classes store for "on"

std::uint8_t DigitValue(std::uint8_t screenChar) {
  if (screenChar >= '0' && screenChar <= '9') return static_cast<std::uint8_t>(screenChar - '0');
  if (screenChar >= 'A' && screenChar <= 'F') {
    return static_cast<std::uint8_t>(screenChar - 'A' + 10);
  }
  // Also reached by lower-case letters, so 'a' gives 0 while 'A' gives 10; callers pass upper
  // case.
  return 0;
}

std::uint8_t DigitChar(std::uint8_t value) {
  if (value <= 9) return static_cast<std::uint8_t>('0' + value);
  if (value <= 15) return static_cast<std::uint8_t>('A' + value - 10);
  // A nibble can't get here, but an unpacked digit byte can: a stored 16 shows as "¿".
  return kUnknownValueChar;
}

}  // namespace

std::optional<std::uint8_t> ScreenToPhone(std::uint8_t screenChar, const CharClass& charClass) {
  switch (CodingOf(charClass)) {
    case ClassCoding::kYesNo:
      return static_cast<std::uint8_t>(screenChar == 'Y' ? kUsedMark : 0);
    case ClassCoding::kNoYes:
      return static_cast<std::uint8_t>(screenChar == 'N' ? kUsedMark : 0);
    case ClassCoding::kYesNoBit:
      return static_cast<std::uint8_t>(screenChar == 'Y' ? 1 : 0);
    case ClassCoding::kAB:
      // Only 'B' gives 0. Reading back is looser than writing: 0 shows as 'B' and any other value
      // as 'A', not just 12.
      return static_cast<std::uint8_t>(screenChar == 'B' ? 0 : kUsedMark);
    case ClassCoding::kDigit:
    case ClassCoding::kHexByte:
    case ClassCoding::kHexWord:
      return DigitValue(screenChar);
    case ClassCoding::kText:
      return kScreenToText[screenChar];
    case ClassCoding::kUnknown:
      break;
  }
  // No value is distinct from a value of 0: StoreChar then leaves the field's byte alone.
  return std::nullopt;
}

std::uint8_t PhoneToScreen(std::uint8_t value, const CharClass& charClass) {
  switch (CodingOf(charClass)) {
    case ClassCoding::kYesNo:
      // Compares with the exact mark, so a stored 1 shows 'N' here, while kYesNoBit shows 'Y' for
      // 1 and 'N' for 12.
      return value == kUsedMark ? 'Y' : 'N';
    case ClassCoding::kNoYes:
      return value == kUsedMark ? 'N' : 'Y';
    case ClassCoding::kYesNoBit:
      return value == 1 ? 'Y' : 'N';
    case ClassCoding::kAB:
      return value == 0 ? 'B' : 'A';
    case ClassCoding::kDigit:
    case ClassCoding::kHexByte:
    case ClassCoding::kHexWord:
      return DigitChar(value);
    case ClassCoding::kText:
      return kTextToScreen[value];
    case ClassCoding::kUnknown:
      break;
  }
  return kUnknownValueChar;
}

}  // namespace type7402
