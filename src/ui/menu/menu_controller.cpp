#include "ui/menu/menu_controller.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "platform/base/national_upcase.h"
#include "platform/files/dos_input_file.h"
#include "platform/key_code.h"
#include "platform/video_memory.h"
#include "ui/screen/screen.h"

namespace type7402 {

namespace {

// A pull-down spans the title's column - 1 to column + 20, frame included.
constexpr int kDropWidth = 21;

// Alt-Z: hides the highlighted pull-down item when "/Quorum" was given.
constexpr KeyCode kHideItemKey = AltLetterKey('Z');

std::uint16_t AtLeastOne(std::uint16_t pos) { return pos == 0 ? 1 : pos; }

// Writes text at the cursor, the hot letter in its own attribute, no further
// than the text window's right edge. Every byte goes straight into its cell
// as a glyph, so neither the last column nor a control code in a damaged
// menu file can make the console wrap, move to another row or scroll the
// window. True when the text reached the right edge.
bool WriteClipped(VideoMemory& video, std::string_view text, std::uint8_t hotLetter,
                  std::uint8_t textAttr, std::uint8_t hotAttr) {
  for (const char c : text) {
    const auto character = static_cast<std::uint8_t>(c);
    const std::uint8_t attr = character == hotLetter ? hotAttr : textAttr;
    video.CellAt(video.CursorColumn(), video.CursorRow()) = Cell{character, attr};
    if (video.CursorColumn() >= video.WindowX2()) return true;
    video.GotoXY(video.WhereX() + 1, video.WhereY());
  }
  video.SetTextAttr(textAttr);
  return false;
}

std::uint8_t Attr(VideoMemory& video, std::uint8_t foreground, std::uint8_t background) {
  video.TextColor(foreground);
  video.TextBackground(background);
  return video.TextAttr();
}

// Places the cursor at (col, row) of the text window. The console ignores a
// place outside the window, and the text would then land wherever the cursor
// was, so such an entry is not drawn at all.
bool PlaceCursor(VideoMemory& video, int col, int row) {
  const int width = video.WindowX2() - video.WindowX1() + 1;
  const int height = video.WindowY2() - video.WindowY1() + 1;
  if (col < 1 || col > width || row < 1 || row > height) return false;
  video.GotoXY(col, row);
  return true;
}

// One item row of the open pull-down, relative to its interior.
void DrawItem(const Screen& screen, const MenuItem& item, bool highlighted) {
  VideoMemory* video = screen.video;
  const MenuColors& colors = screen.menuColors;
  if (video == nullptr || !PlaceCursor(*video, item.col, item.row)) return;
  bool filled = false;
  if (highlighted) {
    const std::uint8_t mark = Attr(*video, colors.dropMarkText, colors.dropMarkBack);
    filled = WriteClipped(*video, item.text, item.hotLetter, mark, mark);
  } else {
    const std::uint8_t text = Attr(*video, colors.dropText, colors.dropBack);
    const std::uint8_t hot = ColorAttr(colors.dropHot, colors.dropBack);
    filled = WriteClipped(*video, item.text, item.hotLetter, text, hot);
  }
  if (!filled) video->ClrEol();
  video->TextColor(colors.dropText);
  video->TextBackground(colors.dropBack);
}

}  // namespace

MenuController::MenuController(Screen& drawOn, InputDevice& readFrom, bool hiding)
    : hideEnabled(hiding), screen(drawOn), input(readFrom) {}

MenuController::~MenuController() { FreeMenu(); }

void MenuController::SetMenu(std::unique_ptr<MenuItem> head) {
  FreeMenu();
  menuHead = std::move(head);
  for (const MenuItem* entry = menuHead.get(); entry != nullptr; entry = entry->next.get()) {
    if (entry->IsTitle()) ++titleCount;
  }
}

void MenuController::FreeMenu() {
  dropMark = nullptr;
  // Unlinking one record at a time keeps a long list from recursing deeply.
  while (menuHead) menuHead = std::move(menuHead->next);
  titleCount = 0;
}

std::uint16_t MenuController::LoadMenu(std::string_view fileName, CallResult* failure) {
  CallResult unused;
  CallResult& why = failure != nullptr ? *failure : unused;
  why = {};
  if (menuHead) {
    why = CallResult::Refused("already loaded");
    return kMenuAlreadyLoaded;
  }
  DosInputFile file;
  if (!file.Open(fileName)) {
    why = file.Failure();
    return DosOpenErrorCode(file.Error());
  }
  bool unknownKind = false;
  std::size_t records = 0;
  std::array<std::uint8_t, kMenuRecordSize> record{};
  for (;;) {
    const std::ptrdiff_t got = file.Read(record);
    if (got == 0) break;
    if (got != static_cast<std::ptrdiff_t>(record.size())) {
      why = got < 0 ? file.Failure() : CallResult::Refused("truncated record", file.Path());
      return kMenuFileReadError;
    }
    // Menu numbers, positions and the title count are 16-bit at most; a
    // longer file (or an endless one) is no menu.
    if (++records > kMaxMenuRecords) {
      FreeMenu();
      why = CallResult::Refused("more than 65535 records", file.Path());
      return kMenuFileInvalid;
    }
    std::unique_ptr<MenuItem> item = ParseMenuRecord(record);
    if (item->IsTitle()) ++titleCount;
    if (!item->IsTitle() && !item->IsItem()) unknownKind = true;
    item->next = std::move(menuHead);
    menuHead = std::move(item);
  }
  const char* const invalid = records == 0      ? "empty"
                              : unknownKind     ? "a record of unknown kind"
                              : titleCount == 0 ? "no menu title"
                                                : nullptr;
  if (invalid == nullptr) return kMenuLoaded;
  FreeMenu();
  why = CallResult::Refused(invalid, file.Path());
  return kMenuFileInvalid;
}

MenuItem* MenuController::FindEntry(std::uint16_t menu, std::uint16_t pos) const {
  MenuItem* entry = menuHead.get();
  while (entry != nullptr && !(entry->IsTitle() && entry->MenuNumber() == menu)) {
    entry = entry->next.get();
  }
  if (entry == nullptr || pos == 0) return entry;
  for (entry = entry->next.get(); entry != nullptr && entry->IsItem(); entry = entry->next.get()) {
    if (entry->shown != 0 && entry->shown == pos) return entry;
  }
  return nullptr;
}

void MenuController::RememberPos() {
  MenuItem* title = FindEntry(barPos, 0);
  if (title == nullptr) return;
  title->ident = static_cast<std::uint16_t>((title->ident & 0xFF) | ((dropPos & 0xFF) << 8));
}

std::uint16_t MenuController::RememberedPos() const {
  const MenuItem* title = FindEntry(barPos, 0);
  return title == nullptr ? 0 : static_cast<std::uint16_t>(title->ident >> 8);
}

void MenuController::CountDrop() {
  dropCount = 0;
  MenuItem* title = FindEntry(barPos, 0);
  if (title == nullptr) return;
  for (MenuItem* item = title->next.get(); item != nullptr && !item->IsTitle();
       item = item->next.get()) {
    if (item->shown == 0) continue;
    ++dropCount;
    item->shown = static_cast<std::uint8_t>(dropCount);
    item->row = dropCount;
  }
}

void MenuController::DrawBar() {
  VideoMemory* video = screen.video;
  if (video == nullptr) return;
  video->GotoXY(1, 1);
  const std::uint8_t barAttr = Attr(*video, screen.menuColors.barText, screen.menuColors.barBack);
  if (barClearPending) {
    video->ClrEol();
    barClearPending = false;
  }
  const std::uint8_t hotAttr = ColorAttr(screen.menuColors.barHot, screen.menuColors.barBack);
  const std::uint8_t markAttr =
      ColorAttr(screen.menuColors.barMarkText, screen.menuColors.barMarkBack);
  for (const MenuItem* title = menuHead.get(); title != nullptr; title = title->next.get()) {
    if (!title->IsTitle() || title->shown == 0 || !PlaceCursor(*video, title->col, title->row)) {
      continue;
    }
    if (title->MenuNumber() == barPos) {
      WriteClipped(*video, title->text, title->hotLetter, markAttr, markAttr);
    } else {
      WriteClipped(*video, title->text, title->hotLetter, barAttr, hotAttr);
    }
    video->SetTextAttr(barAttr);
  }
}

void MenuController::OpenDrop() {
  const MenuItem* title = FindEntry(barPos, 0);
  if (title == nullptr) return;
  CountDrop();
  // Kept on the screen with at least one interior column, whatever the file
  // says about the title's place.
  const int x1 = std::clamp(static_cast<int>(title->col) - 1, 1, kScreenColumns - 2);
  const int y1 = std::clamp(static_cast<int>(title->row) + 1, 1, kScreenRows - 2);
  dropWindow.x1 = static_cast<std::uint8_t>(x1);
  dropWindow.y1 = static_cast<std::uint8_t>(y1);
  dropWindow.x2 = static_cast<std::uint8_t>(std::min(x1 + kDropWidth, kScreenColumns));
  dropWindow.y2 = static_cast<std::uint8_t>(std::min(y1 + dropCount + 1, kScreenRows));
  dropWindow.title.clear();
  dropWindow.frameColor = screen.menuColors.dropFrame;
  dropWindow.titleColor = 0;
  dropWindow.textColor = screen.menuColors.dropText;
  dropWindow.backColor = screen.menuColors.dropBack;
  if (dropCount == 0) return;
  input.HidePointer();
  OpenPullDown(screen, dropWindow);
  input.ShowPointer();
  DrawDrop();
  dropOpen = true;
}

void MenuController::DrawDrop() {
  const MenuItem* title = FindEntry(barPos, 0);
  MenuItem* start = title == nullptr ? nullptr : title->next.get();
  if (dropPos > dropCount) {
    dropPos = dropCount;
    RememberPos();
  }
  dropMark = dropMark == nullptr ? DrawAllItems(start) : MoveMark(start);
}

MenuItem* MenuController::DrawAllItems(MenuItem* start) {
  MenuItem* mark = nullptr;
  input.HidePointer();
  for (MenuItem* item = start; item != nullptr && item->IsItem(); item = item->next.get()) {
    if (item->shown == 0) continue;
    const bool highlighted = item->shown == dropPos;
    if (highlighted) mark = item;
    DrawItem(screen, *item, highlighted);
  }
  input.ShowPointer();
  return mark;
}

MenuItem* MenuController::MoveMark(MenuItem* start) {
  MenuItem* mark = nullptr;
  if (dropMark->shown != 0) {
    for (MenuItem* item = start; item != nullptr && item->IsItem(); item = item->next.get()) {
      if (item->shown != 0 && item->shown == dropPos) {
        mark = item;
        break;
      }
    }
  }
  if (mark != nullptr && mark != dropMark) {
    input.HidePointer();
    DrawItem(screen, *dropMark, false);
    DrawItem(screen, *mark, true);
    input.ShowPointer();
  }
  return mark;
}

void MenuController::CloseDrop() {
  input.HidePointer();
  CloseWindow(screen, dropWindow);
  input.ShowPointer();
  dropOpen = false;
}

std::string MenuController::SelectedItemText() const {
  const MenuItem* title = FindEntry(currentMenu, 0);
  if (title == nullptr || currentItem == 0) return {};
  for (const MenuItem* item = title->next.get(); item != nullptr && item->IsItem();
       item = item->next.get()) {
    if (item->shown != 0 && item->ident == currentItem) return item->text;
  }
  return {};
}

void MenuController::BuildMenuZones(ZoneList& zones, bool fresh) const {
  if (fresh) zones.InitZones();
  const MenuItem* title = FindEntry(barPos, 0);
  std::uint16_t tally = 0;
  for (const MenuItem* entry = menuHead.get(); entry != nullptr; entry = entry->next.get()) {
    if (entry->shown == 0) continue;
    if (entry->IsTitle()) {
      const auto length = static_cast<std::uint16_t>(entry->text.size());
      zones.AddZone(HotZone{entry->col, entry->row,
                            static_cast<std::uint16_t>(entry->col + length - 1), entry->row,
                            KeyCode{entry->keyChar, entry->keyScan}});
      ++tally;
    } else if (tally == barPos && dropPos > 0 && entry->IsItem() && title != nullptr) {
      const auto row = static_cast<std::uint16_t>(title->row + entry->row + 1);
      // A click on an item acts as typing its hot letter. A box cut at the
      // screen's edge has its right frame in column 80, which stays inert.
      const auto right = static_cast<std::uint16_t>(std::min(title->col + 19, kScreenColumns - 1));
      zones.AddZone(HotZone{title->col, row, right, row, KeyCode{entry->hotLetter, 0}});
    }
  }
}

void MenuController::TakeShortcut(const MenuItem& entry, std::uint16_t tally, bool active,
                                  std::uint8_t& character, std::uint8_t& scan) {
  if (dropPos > 0) RememberPos();
  if (entry.IsTitle()) {
    barPos = entry.MenuNumber();
    if (active) {
      dropPos = AtLeastOne(RememberedPos());
    } else {
      currentMenu = barPos;
      currentItem = 0;
      dropPos = 0;
    }
    return;
  }
  barPos = tally;
  dropPos = entry.shown;
  if (!active) {
    currentMenu = barPos;
    currentItem = entry.ident;
    // No pull-down opens outside the menu loop. Left "about to open", its
    // items' zones would lie unseen over the next screen, and a click there
    // would type their letters into it; the title keeps the item as its
    // remembered position instead.
    RememberPos();
    dropPos = 0;
  }
  character = kKeyEnter.character;
  scan = kKeyEnter.scan;
}

void MenuController::TakeHotLetter(const MenuItem& entry, std::uint16_t tally,
                                   std::uint8_t& character, std::uint8_t& scan) {
  if (dropPos > 0) RememberPos();
  if (entry.IsTitle() && dropPos == 0) {
    barPos = entry.MenuNumber();
    dropPos = AtLeastOne(RememberedPos());
  } else if (entry.IsItem() && dropPos > 0) {
    barPos = tally;
    dropPos = entry.shown;
    character = kKeyEnter.character;
    scan = kKeyEnter.scan;
  }
  // The highlighted title's own letter, typed while its pull-down is open,
  // is used up here.
}

bool MenuController::MenuKey(std::uint8_t& character, std::uint8_t& scan, bool active) {
  if (!menuHead) return false;
  bool handled = false;
  std::uint16_t tally = 0;
  for (MenuItem* entry = menuHead.get(); entry != nullptr; entry = entry->next.get()) {
    if (entry->IsTitle()) ++tally;
    if (entry->shown == 0) continue;
    // 0/0 marks a record without a shortcut.
    const bool hasShortcut = entry->keyChar != 0 || entry->keyScan != 0;
    if (hasShortcut && entry->keyChar == character && entry->keyScan == scan) {
      handled = true;
      TakeShortcut(*entry, tally, active, character, scan);
      break;
    }
    const bool letterApplies =
        (dropPos == 0 && entry->IsTitle()) || (tally == barPos && dropPos > 0);
    if (active && scan == 0 && NationalUpCase(character) == entry->hotLetter && letterApplies) {
      handled = true;
      TakeHotLetter(*entry, tally, character, scan);
      break;
    }
  }
  if (active && NavigateKey(character, scan)) handled = true;
  return handled;
}

void MenuController::MoveAlongBar(bool left) {
  // A bar position that names no title (the loop started on a selection
  // outside the menu) moves to the first or last title instead of wrapping
  // through numbers that have no title.
  const bool onBar = barPos >= 1 && barPos <= titleCount;
  if (dropPos > 0) RememberPos();
  if (left) {
    barPos = (!onBar || barPos == 1) ? titleCount : static_cast<std::uint16_t>(barPos - 1);
  } else {
    barPos = (!onBar || barPos == titleCount) ? 1 : static_cast<std::uint16_t>(barPos + 1);
  }
  if (dropPos > 0) dropPos = AtLeastOne(RememberedPos());
}

void MenuController::MoveInDrop(bool up) {
  if (!up) {
    if (dropPos < dropCount) ++dropPos;
  } else if (dropPos > 0) {
    --dropPos;
    if (dropPos == 0) RememberPos();
  }
}

bool MenuController::NavigateKey(std::uint8_t& character, std::uint8_t& scan) {
  const KeyCode key{character, scan};
  if (key == kKeyEnter) {
    if (dropPos == 0) {
      // Opens at the first item; the key must not confirm as well.
      dropPos = 1;
      character = kNoKey.character;
      scan = kNoKey.scan;
    }
    return true;
  }
  constexpr KeyCode kCloseKeys[] = {kKeyBackspace, kKeyTab, kKeyEsc,     kKeyHome,
                                    kKeyPageUp,    kKeyEnd, kKeyPageDown};
  if (std::ranges::find(kCloseKeys, key) != std::end(kCloseKeys)) {
    RememberPos();
    dropPos = 0;
    return true;
  }
  if (key == kKeyLeft || key == kKeyRight) {
    MoveAlongBar(key == kKeyLeft);
    return true;
  }
  if (key == kKeyDown || key == kKeyUp) {
    MoveInDrop(key == kKeyUp);
    return true;
  }
  if (key == kHideItemKey && hideEnabled && dropMark != nullptr) {
    dropMark->shown = 0;
    // The items below move up a row: drawn whole, so that no terminal
    // moves its rows (and the panel's with them) to make it.
    if (screen.video != nullptr) screen.video->WantWholeRedraw();
    // Makes the loop close, renumber and reopen the pull-down.
    currentMenu = kNoMenu;
    return true;
  }
  return false;
}

void MenuController::ShowMenuState(ZoneList& zones) {
  if (!dropOpen || currentMenu != barPos) {
    input.HidePointer();
    DrawBar();
    input.ShowPointer();
    currentMenu = barPos;
    CountDrop();
    BuildMenuZones(zones, true);
  }
  if (dropPos > 0 && !dropOpen) {
    OpenDrop();
  } else if (dropOpen) {
    DrawDrop();
  }
}

KeyCode MenuController::WaitMenuKey(const ZoneList& zones, bool heldClick) {
  // A held button delivers its zone's key at every poll; waiting once per
  // pass keeps the loop from spinning while the highlight follows it.
  if (heldClick) input.IdleWait();
  for (;;) {
    KeyCode key = input.WaitInput(zones);
    if (MenuKey(key.character, key.scan, true)) return key;
    // A zone whose key the menu does not use repeats while the button is
    // held.
    if (input.ButtonDown()) input.IdleWait();
  }
}

void MenuController::MenuLoop() {
  ZoneList zones;
  barPos = kNoMenu;
  DrawBar();
  barPos = currentMenu;
  dropPos = AtLeastOne(RememberedPos());
  dropOpen = false;
  input.CursorOff();
  input.ShowPointer();
  bool heldClick = false;
  for (;;) {
    ShowMenuState(zones);
    const bool enter = WaitMenuKey(zones, heldClick) == kKeyEnter;
    const bool buttonDown = input.ButtonDown();
    heldClick = buttonDown;
    const bool closes =
        !dropOpen || (enter && !buttonDown) || dropPos == 0 || currentMenu != barPos;
    if (closes) zones.DoneZones();
    if (dropOpen && closes) {
      CloseDrop();
      dropMark = nullptr;
    }
    if (enter && dropPos > 0 && !dropOpen && !buttonDown) break;
  }

  input.HidePointer();
  const MenuItem* entry = FindEntry(barPos, dropPos);
  dropPos = 0;
  currentMenu = barPos;
  // A title without a shown item at that place reports item 0.
  currentItem = entry == nullptr ? 0 : entry->ident;
  barPos = kNoMenu;
  DrawBar();
  barPos = currentMenu;
  input.CursorOn();
}

}  // namespace type7402
