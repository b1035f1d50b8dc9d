#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_code.h"
#include "source_reader.h"

namespace type7402::datatool {

inline constexpr std::uint8_t kSourceTitle = 0;
inline constexpr std::uint8_t kSourceItem = 1;

// One line of the menu source:
//   title NUMBER COLUMN KEY HOT "TEXT"   a title of the bar, at screen column COLUMN
//   item  IDENT  COLUMN KEY HOT "TEXT"   an item of the title above, at interior column COLUMN
struct MenuEntry {
  int line = 0;
  std::uint8_t kind = kSourceTitle;
  std::uint16_t number = 0;  // title: menu number; item: identifier
  std::uint16_t col = 0;
  KeyCode key{};
  std::uint8_t hotLetter = 0;
  std::string text;            // code page 437
  std::uint16_t menu = 0;      // the menu number of the entry's title
  std::uint16_t position = 0;  // item: 1-based place in its pull-down; title: 0
};

// A checked menu: titles and items in display order (the order of the
// program's menu list).
struct MenuSource {
  std::vector<MenuEntry> entries;

  std::vector<const MenuEntry*> ItemsOf(std::uint16_t menu) const;
  bool UsesShortcut(KeyCode key) const;
};

// Reads and checks a menu source. Refused: items before the first title,
// titles or items out of number order, shortcuts that are missing, unknown,
// reserved or used twice, texts over 20 characters, hot letters that are not
// upper case, absent from their text or used twice where they would be
// typed, and bars or pull-downs that would run off the screen.
std::optional<SourceError> ParseMenuSource(std::string_view path, MenuSource& menu);

// The menu file: one 38-byte record per entry, in the reverse of the display
// order, since the program builds its list by putting each record in front.
std::vector<std::uint8_t> EncodeMenuFile(const MenuSource& menu);

// Writes bytes to a file through a temporary beside it, so a failed build
// never leaves half a file behind.
// The file layer's atomic save: the earlier file stays unless every byte
// was written.
bool WriteFileAtomically(std::string_view path, const std::vector<std::uint8_t>& bytes);

// "menu SOURCE OUTPUT": compiles the menu source; the exit status.
int RunMenuCommand(std::span<const std::string_view> arguments);

}  // namespace type7402::datatool
