#include "ui/menu/menu_tree.h"

#include <algorithm>
#include <span>

#include "ui/screen/screen.h"

namespace type7402 {

void InitMenuColors(Screen& screen) {
  screen.menuColors = screen.monoMode ? kMonoMenuColors : kColorMenuColors;
}

namespace {

std::uint16_t Word(std::span<const std::uint8_t> record, std::size_t at) {
  return static_cast<std::uint16_t>(record[at] | (record[at + 1] << 8));
}

}  // namespace

std::unique_ptr<MenuItem> ParseMenuRecord(std::span<const std::uint8_t, kMenuRecordSize> record) {
  auto item = std::make_unique<MenuItem>();
  item->keyChar = record[kMenuKeyCharAt];
  item->keyScan = record[kMenuKeyScanAt];
  item->col = Word(record, kMenuColAt);
  item->row = Word(record, kMenuRowAt);
  item->kind = record[kMenuKindAt];
  item->ident = Word(record, kMenuIdentAt);
  const std::size_t length = std::min<std::size_t>(record[kMenuTextAt], kMenuTextCapacity);
  item->text.assign(reinterpret_cast<const char*>(record.data() + kMenuTextAt + 1), length);
  item->hotLetter = record[kMenuHotLetterAt];
  item->shown = record[kMenuShownAt];
  return item;
}

}  // namespace type7402
