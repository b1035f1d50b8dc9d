#include "platform/input/key_names.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/base/national_upcase.h"

namespace type7402 {

namespace {

// Alt-1..Alt-9 are 78h..80h, Alt-0 is 81h.
constexpr std::uint8_t kAltOneScan = kScanAlt1;
constexpr std::uint8_t kAltZeroScan = kScanAlt1 + 9;
constexpr std::uint8_t kF1Scan = kScanF1;
constexpr int kFunctionKeys = 10;

bool StartsWithAlt(std::string_view name) {
  return name.size() == 5 && AsciiUpCase(name[0]) == 'A' && AsciiUpCase(name[1]) == 'L' &&
         AsciiUpCase(name[2]) == 'T' && name[3] == '-';
}

}  // namespace

std::optional<KeyCode> ParseKeyName(std::string_view name) {
  if (StartsWithAlt(name)) {
    const char c = AsciiUpCase(name[4]);
    if (c >= 'A' && c <= 'Z') return KeyCode{0, kLetterScan[static_cast<std::size_t>(c - 'A')]};
    if (c == '0') return KeyCode{0, kAltZeroScan};
    if (c >= '1' && c <= '9') return KeyCode{0, static_cast<std::uint8_t>(kAltOneScan + c - '1')};
    return std::nullopt;
  }
  if (name.size() >= 2 && name.size() <= 3 && AsciiUpCase(name[0]) == 'F') {
    int number = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > kFunctionKeys) return std::nullopt;
    return KeyCode{0, static_cast<std::uint8_t>(kF1Scan + number - 1)};
  }
  return std::nullopt;
}

std::string KeyName(KeyCode key) {
  if (key.character == 0) {
    for (std::size_t i = 0; i < kLetterScan.size(); ++i) {
      if (kLetterScan[i] == key.scan) return std::string("Alt-") + static_cast<char>('A' + i);
    }
    if (key.scan == kAltZeroScan) return "Alt-0";
    if (key.scan >= kAltOneScan && key.scan < kAltZeroScan) {
      return std::string("Alt-") + static_cast<char>('1' + key.scan - kAltOneScan);
    }
    if (key.scan >= kF1Scan && key.scan < kF1Scan + kFunctionKeys) {
      return "F" + std::to_string(key.scan - kF1Scan + 1);
    }
  }
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "(%u, %u)", key.character, key.scan);
  return text.data();
}

}  // namespace type7402
