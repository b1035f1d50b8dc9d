#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/call_result.h"
#include "ui/input/hot_zone.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_tree.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_window.h"

namespace type7402 {

// The menu layer of the application object: the menu tree read from the menu
// file, the bar and pull-down state, and the menu keys. A choice leaves it as
// the pair (currentMenu, currentItem) that the main loop dispatches on.
class MenuController {
 public:
  // Draws on `screen`, reads `input`; `hiding`: Alt-Z hides pull-down items.
  MenuController(Screen& screen, InputDevice& input, bool hiding = false);
  // Frees the menu list from the front.
  ~MenuController();
  MenuController(const MenuController&) = delete;
  MenuController& operator=(const MenuController&) = delete;

  // Reads the menu file once: 0 loaded, 99 already loaded (nothing read),
  // 13 no title, a record of unknown kind or too many records (nothing
  // kept), otherwise the I/O error code (2 no such file, 100 the file ends
  // inside a record; the records before the error stay). `failure` (if
  // given) is the failed call, or a refusal whose reason says why in a few
  // words: "empty", "truncated record", "more than 65535 records", "no menu
  // title" or "a record of unknown kind"; empty after a load.
  std::uint16_t LoadMenu(std::string_view fileName, CallResult* failure = nullptr);
  // Draws the bar on row 1 with the title barPos highlighted (99: none).
  void DrawBar();
  // The menu from a list built in memory instead of the file, first record
  // first; the one held before is freed.
  void SetMenu(std::unique_ptr<MenuItem> head);
  // The choice the main loop dispatches on: title `menu`, its item `item`
  // (0: none yet).
  std::uint16_t CurrentMenu() const { return currentMenu; }
  std::uint16_t CurrentItem() const { return currentItem; }
  void Select(std::uint16_t menu, std::uint16_t item) {
    currentMenu = menu;
    currentItem = item;
  }
  // The highlighted title and the highlighted item of its pull-down (0:
  // none), as the menu loop moves them.
  std::uint16_t BarPos() const { return barPos; }
  std::uint16_t DropPos() const { return dropPos; }
  void Highlight(std::uint16_t title, std::uint16_t item) {
    barPos = title;
    dropPos = item;
  }
  std::uint16_t TitleCount() const { return titleCount; }
  // The shown items of the highlighted title, as CountDrop numbered them.
  std::uint16_t DropCount() const { return dropCount; }
  bool DropOpen() const { return dropOpen; }
  // The highlighted item of the open pull-down; null while none is open.
  const MenuItem* MarkedItem() const { return dropOpen ? dropMark : nullptr; }
  // The first record of the menu list; null before a menu is loaded.
  const MenuItem* FirstEntry() const { return menuHead.get(); }
  bool HidingEnabled() const { return hideEnabled; }
  // What the menu draws on and reads from, for the layers that share them.
  Screen& TheScreen() const { return screen; }
  InputDevice& Input() const { return input; }
  // Text of item currentItem under title currentMenu; empty when there is
  // none or currentItem is 0.
  std::string SelectedItemText() const;

  // The title numbered `menu` (pos 0) or its shown item at position `pos`.
  MenuItem* FindEntry(std::uint16_t menu, std::uint16_t pos) const;
  // The highlighted title keeps dropPos as its remembered position.
  void RememberPos();
  std::uint16_t RememberedPos() const;
  // Numbers the shown items of the highlighted title 1, 2, ... and counts them.
  void CountDrop();
  void OpenDrop();
  void DrawDrop();
  void CloseDrop();

  // Runs the bar and its pull-downs until an entry is chosen.
  void MenuLoop();
  // Offers a key to the menu: active in the menu loop, passive (shortcuts
  // only) from every other input loop, which ends when this returns true.
  // The key may be rewritten to Enter (13, 0) or to no key (254).
  bool MenuKey(std::uint8_t& character, std::uint8_t& scan, bool active);
  // Adds the titles' zones, and the open pull-down's item zones, to a list.
  void BuildMenuZones(ZoneList& zones, bool fresh) const;
  // The navigation keys of the menu loop; true when the key was used.
  bool NavigateKey(std::uint8_t& character, std::uint8_t& scan);

 private:
  std::uint16_t currentMenu = 0;
  std::uint16_t currentItem = 0;
  std::uint16_t barPos = 0;
  std::uint16_t dropPos = 0;
  std::uint16_t titleCount = 0;
  std::uint16_t dropCount = 0;
  MenuItem* dropMark = nullptr;
  bool barClearPending = true;
  bool hideEnabled = false;
  Screen& screen;
  InputDevice& input;
  std::unique_ptr<MenuItem> menuHead;
  bool dropOpen = false;
  WindowFrame dropWindow;

  // Frees every record, from the front, without recursion.
  void FreeMenu();
  // A record's shortcut, or its hot letter, chosen; `tally` numbers its title.
  void TakeShortcut(const MenuItem& entry, std::uint16_t tally, bool active,
                    std::uint8_t& character, std::uint8_t& scan);
  void TakeHotLetter(const MenuItem& entry, std::uint16_t tally, std::uint8_t& character,
                     std::uint8_t& scan);
  void MoveAlongBar(bool left);
  // The open pull-down's items, every one or only the two whose highlight
  // changes; the highlighted item.
  MenuItem* DrawAllItems(MenuItem* start);
  MenuItem* MoveMark(MenuItem* start);
  void MoveInDrop(bool up);
  // The bar, its zones and the pull-down as the positions now say.
  void ShowMenuState(ZoneList& zones);
  // The next key the menu takes.
  KeyCode WaitMenuKey(const ZoneList& zones, bool heldClick);
};

}  // namespace type7402
