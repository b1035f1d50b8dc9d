#include "menu_compiler.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/base/national_upcase.h"
#include "platform/files/dos_output_file.h"
#include "platform/input/key_names.h"
#include "tool_command.h"

namespace type7402::datatool {

namespace {

constexpr std::size_t kRecordSize = 38;
// The text field of a record, bytes 10 to 29. A longer text would spill into the hot letter at
// byte 30.
constexpr std::size_t kTextCapacity = 20;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kBarRow = 1;
// A pull-down's frame starts one column left of its title and is 22 columns
// wide unless cut at column 80; it holds one item per row below the bar.
constexpr int kDropFrameWidth = 22;
// 25 rows less the bar and the frame's top and bottom lines leave 22 items.
constexpr int kMaxDropItems = kScreenRows - kBarRow - 2;

// Columns between the two frame lines. A title at column 10 has its frame at 9 to 30, giving 20
// columns; one at column 70 has it cut to 69 to 80, giving 10.
int DropInteriorWidth(const MenuEntry& title) {
  const int x1 = title.col - 1;
  const int x2 = std::min(x1 + kDropFrameWidth - 1, kScreenColumns);
  return x2 - x1 - 1;
}

// Holds the state that carries over from line to line: the running numbers, the current title and
// the shortcuts seen so far. Lines must be passed in source order, with Finish called after the
// last one.
class MenuChecker {
 public:
  explicit MenuChecker(MenuSource& givenMenu) : menu(givenMenu) {}

  // Checks one line and appends it to the menu if it passes. The counters and the shortcut table
  // change before the later checks run, so after an error the checker must not be given further
  // lines.
  std::optional<SourceError> Line(const SourceLine& line) {
    const std::vector<Token>& t = line.tokens;
    const int n = line.number;
    if (t.size() != 6 || t[0].quoted || !t[5].quoted) {
      return SourceError{n, "expected: title|item NUMBER COLUMN KEY HOT \"TEXT\""};
    }
    MenuEntry entry;
    entry.line = n;
    if (t[0].text == "title") {
      entry.kind = kSourceTitle;
    } else if (t[0].text == "item") {
      entry.kind = kSourceItem;
    } else {
      return SourceError{n, "unknown record \"" + t[0].text + "\": title or item"};
    }
    const bool isTitle = entry.kind == kSourceTitle;

    const std::optional<long> number = ParseNumber(t[1].text, 1, isTitle ? 255 : 65535);
    if (!number) return SourceError{n, "bad number \"" + t[1].text + "\""};
    entry.number = static_cast<std::uint16_t>(*number);
    if (isTitle) {
      // Titles count up from 1 without gaps: after title 2, just title 3 is accepted.
      if (entry.number != titleCount + 1) {
        return SourceError{n, "title " + t[1].text + " out of order: title " +
                                  std::to_string(titleCount + 1) + " comes next"};
      }
      ++titleCount;
      entry.menu = entry.number;
      // Item numbers start again at 1 under each title, so an item's number equals its place in
      // the pull-down.
      itemCount = 0;
    } else {
      // This also protects Title(), which indexes the entries and needs a stored title to find.
      if (titleCount == 0) return SourceError{n, "item before the first title"};
      ++itemCount;
      if (entry.number != itemCount) {
        return SourceError{n, "item " + t[1].text + " out of order: item " +
                                  std::to_string(itemCount) + " comes next"};
      }
      entry.menu = titleCount;
      entry.position = itemCount;
    }

    const std::optional<long> col = ParseNumber(t[2].text, 1, kScreenColumns);
    if (!col) return SourceError{n, "bad column \"" + t[2].text + "\": 1 to 80"};
    entry.col = static_cast<std::uint16_t>(*col);

    // The order matters: HotLetter searches the text that Text stores, Geometry measures it, and
    // ShownKey needs key, text and hot letter all set.
    if (auto error = Key(t[3].text, entry)) return error;
    if (auto error = Text(t[5].text, entry)) return error;
    if (auto error = HotLetter(t[4], entry)) return error;
    if (auto error = Geometry(entry)) return error;
    if (auto error = ShownKey(entry)) return error;
    // The size before the push is the index this title is about to get. Setting it earlier would
    // point past the end while the checks run.
    if (isTitle) lastTitle = menu.entries.size();
    menu.entries.push_back(std::move(entry));
    return std::nullopt;
  }

  std::optional<SourceError> Finish() const {
    if (titleCount == 0) return SourceError{0, "no title"};
    return std::nullopt;
  }

 private:
  const MenuEntry& Title() const { return menu.entries[lastTitle]; }

  // Shortcuts are unique across the whole menu, titles and items together, because the table is
  // not reset at a new title.
  std::optional<SourceError> Key(const std::string& name, MenuEntry& entry) {
    const std::optional<KeyCode> key = ParseKeyName(name);
    if (!key) {
      return SourceError{entry.line, "unknown key \"" + name +
                                         "\": a shortcut is Alt-A..Alt-Z, Alt-0..Alt-9 or F1..F10"};
    }
    if (*key == kHideItemKey) {
      return SourceError{entry.line, "Alt-Z is the key that hides pull-down items"};
    }
    // emplace leaves an existing entry untouched, so on a clash used refers to the line that took
    // the key first.
    const auto [used, fresh] =
        shortcutLines.emplace(std::pair{key->character, key->scan}, entry.line);
    if (!fresh) {
      return SourceError{entry.line, "shortcut " + KeyName(*key) + " is already used on line " +
                                         std::to_string(used->second)};
    }
    entry.key = *key;
    return std::nullopt;
  }

  std::optional<SourceError> Text(const std::string& utf8, MenuEntry& entry) const {
    std::string error;
    const std::optional<std::string> text = ScreenText(utf8, error);
    if (!text) return SourceError{entry.line, error};
    if (text->empty()) return SourceError{entry.line, "empty text"};
    // The length is counted after conversion to the screen's code page, so an accented letter that
    // takes two bytes in UTF-8 counts as one.
    if (text->size() > kTextCapacity) {
      return SourceError{entry.line,
                         "text of " + std::to_string(text->size()) + " characters: at most 20 fit"};
    }
    entry.text = *text;
    return std::nullopt;
  }

  std::optional<SourceError> HotLetter(const Token& token, MenuEntry& entry) {
    std::string error;
    const std::optional<std::string> letter = ScreenText(token.text, error);
    if (!letter) return SourceError{entry.line, error};
    if (letter->size() != 1 || (*letter)[0] == ' ') {
      return SourceError{entry.line, "the hot letter is one character"};
    }
    const auto hot = static_cast<std::uint8_t>((*letter)[0]);
    // Typed letters are raised before they are compared.
    if (NationalUpCase(hot) != hot) {
      return SourceError{entry.line, "hot letter " + token.text + " must be upper case"};
    }
    // The search is case-sensitive: with hot letter S, "Save" passes but "Close" is refused.
    if (entry.text.find(static_cast<char>(hot)) == std::string::npos) {
      return SourceError{entry.line, "hot letter " + token.text + " does not occur in the text"};
    }
    // Titles answer to their letters on the bar; in an open pull-down the
    // title's letter comes first and the items' letters must differ.
    if (entry.kind == kSourceTitle) {
      for (const MenuEntry& other : menu.entries) {
        if (other.kind == kSourceTitle && other.hotLetter == hot) {
          return SourceError{entry.line, "hot letter " + token.text +
                                             " is already used on the bar, line " +
                                             std::to_string(other.line)};
        }
      }
    } else {
      // Starting at lastTitle takes in the title itself and the items after it, but nothing from
      // earlier pull-downs, which may reuse the letter.
      for (std::size_t i = lastTitle; i < menu.entries.size(); ++i) {
        if (menu.entries[i].hotLetter == hot) {
          return SourceError{entry.line, "hot letter " + token.text +
                                             " is already used in this pull-down, line " +
                                             std::to_string(menu.entries[i].line)};
        }
      }
    }
    entry.hotLetter = hot;
    return std::nullopt;
  }

  // Screen columns apply to titles and interior columns to items, both counted from 1. An entry's
  // last column is col + length - 1.
  std::optional<SourceError> Geometry(const MenuEntry& entry) const {
    const int length = static_cast<int>(entry.text.size());
    if (entry.kind == kSourceTitle) {
      if (entry.col < 2) {
        return SourceError{entry.line,
                           "title at column 1: its pull-down's frame would run off "
                           "the left of the screen"};
      }
      if (entry.col + length - 1 > kScreenColumns) {
        return SourceError{entry.line, "title runs past column 80"};
      }
      for (const MenuEntry& other : menu.entries) {
        if (other.kind != kSourceTitle) continue;
        const int otherEnd = other.col + static_cast<int>(other.text.size()) - 1;
        // Titles must run left to right. "File" at column 2 ends at column 5, so the next title
        // may start at 6 at the earliest; no gap is demanded.
        if (entry.col <= otherEnd) {
          return SourceError{entry.line, "title overlaps or precedes title " +
                                             std::to_string(other.number) + " on the bar"};
        }
      }
      return std::nullopt;
    }
    const int width = DropInteriorWidth(Title());
    // With 20 columns inside, a 19-character item at column 2 ends at 20 and fits; one more
    // character is refused.
    if (entry.col + length - 1 > width) {
      return SourceError{entry.line, "item runs past the right frame of its pull-down, which has " +
                                         std::to_string(width) + " columns inside"};
    }
    if (entry.position > kMaxDropItems) {
      return SourceError{entry.line, "pull-down runs past row 25: at most " +
                                         std::to_string(kMaxDropItems) + " items"};
    }
    return std::nullopt;
  }

  // An item may show its shortcut as the last word of its text, right-aligned
  // in the pull-down's last interior column. What it shows must be that
  // shortcut as the program spells it, and free of the hot letter, which
  // would be highlighted in the key as well.
  std::optional<SourceError> ShownKey(const MenuEntry& entry) const {
    if (entry.kind != kSourceItem) return std::nullopt;
    const std::size_t space = entry.text.rfind(' ');
    if (space == std::string::npos) return std::nullopt;
    const std::string shown = entry.text.substr(space + 1);
    // A last word that is not a key name is ordinary text, and a trailing space leaves an empty
    // word. Neither is checked further, nor is a text of a single word.
    if (shown.empty() || !ParseKeyName(shown)) return std::nullopt;
    const std::string name = KeyName(entry.key);
    if (shown != name) {
      return SourceError{
          entry.line, "the text shows the key " + shown + ", but the item's shortcut is " + name};
    }
    if (shown.find(static_cast<char>(entry.hotLetter)) != std::string::npos) {
      return SourceError{entry.line, "the shown key " + shown + " holds the hot letter " +
                                         std::string(1, static_cast<char>(entry.hotLetter)) +
                                         ", which would be highlighted in it too"};
    }
    const int width = DropInteriorWidth(Title());
    const int end = entry.col + static_cast<int>(entry.text.size()) - 1;
    // With 20 columns inside and the item at column 2, the text must be exactly 19 characters
    // long, padded between the words.
    if (end != width) {
      return SourceError{entry.line, "the shown key " + shown + " ends at column " +
                                         std::to_string(end) + ": right-align it at column " +
                                         std::to_string(width)};
    }
    return std::nullopt;
  }

  MenuSource& menu;
  std::uint16_t titleCount = 0;
  std::uint16_t itemCount = 0;
  // Index of the current title in menu.entries. An index stays valid when the vector grows, where
  // a pointer would not.
  std::size_t lastTitle = 0;
  std::map<std::pair<std::uint8_t, std::uint8_t>, int> shortcutLines;
};

// Stores the low byte first: 300 (0x012C) becomes 2C 01. The caller must leave room for two bytes
// at the given offset.
void PutWord(std::array<std::uint8_t, kRecordSize>& record, std::size_t at, std::uint16_t value) {
  record[at] = static_cast<std::uint8_t>(value & 0xFF);
  record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// The pointers refer into entries, so they are valid only while this menu lives and its entries
// are not added to or moved. An unknown menu number gives an empty list.
std::vector<const MenuEntry*> MenuSource::ItemsOf(std::uint16_t menuNumber) const {
  std::vector<const MenuEntry*> items;
  for (const MenuEntry& entry : entries) {
    if (entry.kind == kSourceItem && entry.menu == menuNumber) items.push_back(&entry);
  }
  return items;
}

// Looks at titles as well as items.
bool MenuSource::UsesShortcut(KeyCode key) const {
  return std::any_of(entries.begin(), entries.end(),
                     [key](const MenuEntry& entry) { return entry.key == key; });
}

// Expects an empty menu: entries already there would take part in the overlap and hot letter
// checks while numbering started again at 1. On an error, the entries accepted so far stay in it.
std::optional<SourceError> ParseMenuSource(std::string_view path, MenuSource& menu) {
  std::vector<SourceLine> lines;
  if (auto error = ReadSource(path, lines)) return error;
  MenuChecker checker(menu);
  for (const SourceLine& line : lines) {
    if (auto error = checker.Line(line)) return error;
  }
  return checker.Finish();
}

std::vector<std::uint8_t> EncodeMenuFile(const MenuSource& menu) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(menu.entries.size() * kRecordSize);
  // A title with items 1 and 2 is written as item 2, item 1, title.
  for (auto entry = menu.entries.rbegin(); entry != menu.entries.rend(); ++entry) {
    // Zero-filled first, so the bytes after a short text and bytes 32 to 37 are zero and equal
    // sources give equal files.
    std::array<std::uint8_t, kRecordSize> record{};
    const bool isTitle = entry->kind == kSourceTitle;
    record[0] = entry->key.character;
    record[1] = entry->key.scan;
    PutWord(record, 2, entry->col);
    PutWord(record, 4, isTitle ? kBarRow : entry->position);
    record[6] = entry->kind;
    PutWord(record, 7, entry->number);
    record[9] = static_cast<std::uint8_t>(entry->text.size());
    std::copy(entry->text.begin(), entry->text.end(), record.begin() + 10);
    record[30] = entry->hotLetter;
    // The position fits in one byte because Geometry refuses items past the 22nd.
    record[31] = static_cast<std::uint8_t>(isTitle ? 1 : entry->position);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

int RunMenuCommand(std::span<const std::string_view> arguments) {
  if (arguments.size() != 2) {
    std::fputs("usage: type7402-datatool menu SOURCE OUTPUT\n", stderr);
    return kToolUsage;
  }
  MenuSource menu;
  if (const auto error = ParseMenuSource(arguments[0], menu)) {
    std::fprintf(stderr, "%s\n", FormatError(arguments[0], *error).c_str());
    return kToolRefused;
  }
  if (!WriteFileAtomically(arguments[1], EncodeMenuFile(menu))) {
    // A string_view need not end in a null byte, so its length is passed along with the pointer.
    std::fprintf(stderr, "%.*s: cannot be written\n", static_cast<int>(arguments[1].size()),
                 arguments[1].data());
    return kToolRefused;
  }
  return kToolOk;
}

bool WriteFileAtomically(std::string_view path, const std::vector<std::uint8_t>& bytes) {
  DosOutputFile out;
  // Each step runs only if the one before it succeeded, so a failed write is not committed.
  return out.Create(path) && out.Write(bytes) && out.Commit();
}

}  // namespace type7402::datatool
