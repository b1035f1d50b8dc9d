#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/files/dos_input_file.h"
#include "ui/screen/screen.h"

namespace type7402 {

// The menu file: fixed records of 38 bytes, numbers little-endian, no header.
// Bytes 32..37 are not read.
inline constexpr std::size_t kMenuRecordSize = 38;
inline constexpr std::size_t kMenuKeyCharAt = 0;
inline constexpr std::size_t kMenuKeyScanAt = 1;
inline constexpr std::size_t kMenuColAt = 2;
inline constexpr std::size_t kMenuRowAt = 4;
inline constexpr std::size_t kMenuKindAt = 6;
inline constexpr std::size_t kMenuIdentAt = 7;
inline constexpr std::size_t kMenuTextAt = 9;  // length byte, then the characters
inline constexpr std::size_t kMenuHotLetterAt = 30;
inline constexpr std::size_t kMenuShownAt = 31;
inline constexpr std::size_t kMenuTextCapacity = 20;
// Records beyond this many make the file invalid.
inline constexpr std::size_t kMaxMenuRecords = 65535;

inline constexpr std::uint8_t kMenuTitle = 0;  // a title on the menu bar
inline constexpr std::uint8_t kMenuItem = 1;   // an item of a pull-down

// Menu number that stands for "no title highlighted"; as currentMenu it also
// forces the menu loop to lay out and draw its pull-down afresh.
inline constexpr std::uint16_t kNoMenu = 99;

// Results of LoadMenu besides the I/O error codes.
inline constexpr std::uint16_t kMenuLoaded = 0;
inline constexpr std::uint16_t kMenuFileNotFound = kDosFileNotFound;
inline constexpr std::uint16_t kMenuFilePathNotFound = kDosPathNotFound;
inline constexpr std::uint16_t kMenuFileAccessDenied = kDosAccessDenied;
// A file without a title, with records of an unknown kind (no menu loop
// could ever end on it) or with more than kMaxMenuRecords records.
inline constexpr std::uint16_t kMenuFileInvalid = 13;
inline constexpr std::uint16_t kMenuAlreadyLoaded = 99;
inline constexpr std::uint16_t kMenuFileReadError = 100;  // also: the file ends inside a record

// One record of the menu file. Titles and items share the layout; the list
// is singly linked with new records at the front.
struct MenuItem {
  std::uint8_t keyChar = 0;  // shortcut key; 0/0 for none
  std::uint8_t keyScan = 0;
  std::uint16_t col = 0;  // title: screen column; item: interior column of the pull-down
  std::uint16_t row = 0;  // title: screen row; item: its position row, set at layout
  std::uint8_t kind = kMenuTitle;
  // Title: low byte the menu number, high byte the remembered pull-down
  // position. Item: the identifier reported to the main loop.
  std::uint16_t ident = 0;
  std::string text;  // up to 20 characters, code page 437
  std::uint8_t hotLetter = 0;
  std::uint8_t shown = 0;  // 0 hidden; for an item its position among the shown ones
  std::unique_ptr<MenuItem> next;

  bool IsTitle() const { return kind == kMenuTitle; }
  bool IsItem() const { return kind == kMenuItem; }
  std::uint16_t MenuNumber() const { return ident & 0xFF; }
};

// One record of the menu file as its menu item, not linked to any other.
std::unique_ptr<MenuItem> ParseMenuRecord(std::span<const std::uint8_t, kMenuRecordSize> record);

// Start-up step of the menu module: the colour table, or the monochrome one
// when the screen is monochrome. Runs once before anything is drawn.
void InitMenuColors(Screen& screen);

}  // namespace type7402
