#include <algorithm>

#include "platform/key_code.h"
#include "platform/national_upcase.h"
#include "platform/services.h"
#include "platform/video_memory.h"
#include "ui/menu_controller.h"

namespace type7402 {

namespace {

// Alt-Z: hides the highlighted pull-down item when "/Quorum" was given.
constexpr KeyCode kHideItemKey = AltLetterKey('Z');

std::uint16_t AtLeastOne(std::uint16_t pos) { return pos == 0 ? 1 : pos; }

}  // namespace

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
  if (heldClick) Platform().clock->IdleWait();
  for (;;) {
    KeyCode key = input.WaitInput(zones);
    if (MenuKey(key.character, key.scan, true)) return key;
    // A zone whose key the menu does not use repeats while the button is
    // held.
    if (input.ButtonDown()) Platform().clock->IdleWait();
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
