#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace type7402 {

// One input, as the PC keyboard BIOS gives it: (character, 0) for an ordinary
// key, (0, scan code) for an extended key, a zone's pair for a mouse click.
struct KeyCode {
  std::uint8_t character = 254;
  std::uint8_t scan = 254;

  friend constexpr bool operator==(KeyCode, KeyCode) = default;
};

inline constexpr KeyCode kNoKey{254, 254};

// Characters of the ordinary keys the program acts on.
inline constexpr std::uint8_t kCharBackspace = 8;
inline constexpr std::uint8_t kCharTab = 9;
inline constexpr std::uint8_t kCharEnter = 13;
inline constexpr std::uint8_t kCharCtrlX = 24;
inline constexpr std::uint8_t kCharEsc = 27;

// Scan codes of the extended keys.
inline constexpr std::uint8_t kScanShiftTab = 0x0F;
inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1..F10 run on to 44h
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPageUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPageDown = 0x51;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;
inline constexpr std::uint8_t kScanAlt1 = 0x78;  // Alt-1..Alt-9, then Alt-0 at 81h

// Scan codes of the letter keys A..Z, which Alt-letter gives.
inline constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

inline constexpr KeyCode kKeyBackspace{kCharBackspace, 0};
inline constexpr KeyCode kKeyTab{kCharTab, 0};
inline constexpr KeyCode kKeyEnter{kCharEnter, 0};
inline constexpr KeyCode kKeyCtrlX{kCharCtrlX, 0};
inline constexpr KeyCode kKeyEsc{kCharEsc, 0};
inline constexpr KeyCode kKeyShiftTab{0, kScanShiftTab};
inline constexpr KeyCode kKeyHome{0, kScanHome};
inline constexpr KeyCode kKeyUp{0, kScanUp};
inline constexpr KeyCode kKeyPageUp{0, kScanPageUp};
inline constexpr KeyCode kKeyLeft{0, kScanLeft};
inline constexpr KeyCode kKeyRight{0, kScanRight};
inline constexpr KeyCode kKeyEnd{0, kScanEnd};
inline constexpr KeyCode kKeyDown{0, kScanDown};
inline constexpr KeyCode kKeyPageDown{0, kScanPageDown};
inline constexpr KeyCode kKeyInsert{0, kScanInsert};
inline constexpr KeyCode kKeyDelete{0, kScanDelete};

// F1..F10.
constexpr KeyCode FunctionKey(int number) {
  return KeyCode{0, static_cast<std::uint8_t>(kScanF1 + number - 1)};
}

// Alt and a letter, either case.
constexpr KeyCode AltLetterKey(char letter) {
  const int index = letter >= 'a' ? letter - 'a' : letter - 'A';
  return KeyCode{0, kLetterScan[static_cast<std::size_t>(index)]};
}

}  // namespace type7402
