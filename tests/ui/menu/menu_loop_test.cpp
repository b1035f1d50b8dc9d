/*
 * Runs the menu's key loop against fake devices and checks which title and item it ends on and
 * what it leaves on the screen. A test makes a menu, selects a starting title, queues keys or
 * schedules key and mouse events on the fake clock, and then calls MenuLoop, which returns once an
 * entry is chosen. Everything must therefore be queued before that call. Other tests skip the loop
 * and call MenuKey or BuildMenuZones directly, to check shortcuts and click zones alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_code.h"
#include "support/memory_serial_driver.h"
#include "support/screen_text.h"
#include "ui/menu/menu_controller.h"
#include "ui/menu_fixture.h"
#include "ui/telephone_line_idle.h"

namespace type7402 {
namespace {

// Keys as the keyboard delivers them.
constexpr KeyCode kAltZ = AltLetterKey('Z');
constexpr KeyCode kF9 = FunctionKey(9);  // no shortcut of the test menu

// An ordinary key with scan code 0, the form in which the input object delivers it after dropping
// the scan code.
constexpr KeyCode Char(std::uint8_t c) { return KeyCode{c, 0}; }

constexpr std::uint64_t kMs = 1000;

class MenuLoopTest : public MenuTest {
 protected:
  // ms is an absolute time on the fake clock, not a delay: 150 becomes 150,000 microseconds. The
  // event runs later, while the menu loop waits, so locals it captures by reference must live
  // until then.
  void At(std::uint64_t ms, std::function<void()> event) {
    clock.ScheduleAt(ms * kMs, std::move(event));
  }
  // Changes the mouse's current state, which then stays: the button is held until ReleaseAt, and a
  // second press at another cell acts as a drag.
  void PressAt(std::uint64_t ms, int column, int row) {
    At(ms, [this, column, row] { mouse.current = FakeMouse::AtCell(column, row, 1); });
  }
  void ReleaseAt(std::uint64_t ms) {
    At(ms, [this] { mouse.current.buttons = 0; });
  }
  void KeyAt(std::uint64_t ms, KeyCode key) {
    At(ms, [this, key] { keyboard.Push(key); });
  }

  // What every return from the menu loop leaves: no box, no highlight on the
  // bar, pointer hidden, text cursor on, all typed keys used.
  void ExpectLeftCleanly(const MenuController& app) {
    EXPECT_EQ(SavedAreaCount(screen), 0u);
    EXPECT_FALSE(app.DropOpen());
    EXPECT_EQ(app.DropPos(), 0);
    EXPECT_EQ(app.BarPos(), app.CurrentMenu());
    // On the bar 0x70 is plain text and 0x74 a hot letter; a highlighted title would show 0x07.
    for (const std::uint8_t attribute : RowAttributes(video, 1)) {
      EXPECT_TRUE(attribute == 0x70 || attribute == 0x74) << "a title is still highlighted";
    }
    EXPECT_FALSE(inputModule.device.visible);
    EXPECT_TRUE(video.CursorVisible());
    // A loop that chose too early would leave keys in the queue, so this also catches a right
    // choice made by the wrong key.
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
};

TEST_F(MenuLoopTest, KeysChooseEntries) {
  struct Case {
    const char* name;
    // Title selected before the loop starts. The menu and item below are the expected choice, item
    // 0 meaning a title chosen alone.
    std::uint16_t startMenu;
    std::vector<KeyCode> keys;
    std::uint16_t menu;
    std::uint16_t item;
  };
  // Most lists need tracing with the remembered position in mind. In the forgetting case two Downs
  // reach item 3, Esc closes and remembers it, Down reopens at item 1 and Up closes again, so the
  // letter f opens at item 1 and not 3. In the Left and Right case title 2 is left on item 2, and
  // coming back from title 1 finds item 2 again.
  const Case cases[] = {
      {"Enter chooses the first item of the open pull-down", 1, {kKeyEnter}, 1, 1},
      {"Down moves the highlight", 1, {kKeyDown, kKeyEnter}, 1, 2},
      {"Down stops at the last item", 1, {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, 1, 3},
      {"Up on item 1 closes; Enter reopens at item 1",
       1,
       {kKeyDown, kKeyUp, kKeyUp, kKeyEnter, kKeyEnter},
       1,
       1},
      {"Up on item 1 makes the title forget its remembered item",
       1,
       {kKeyDown, kKeyDown, kKeyEsc, kKeyDown, kKeyUp, Char('f'), kKeyEnter},
       1,
       1},
      {"Enter on a closed pull-down opens it at item 1, not the remembered one",
       1,
       {kKeyDown, kKeyDown, kKeyEsc, kKeyEnter, kKeyEnter},
       1,
       1},
      {"Down on a closed pull-down opens it at item 1",
       1,
       {kKeyDown, kKeyEsc, kKeyDown, kKeyEnter},
       1,
       1},
      {"Left on title 1 goes to the last title", 1, {kKeyLeft, kKeyEnter}, 4, 0},
      {"Right on the last title goes to title 1", 4, {kKeyRight, kKeyEnter}, 1, 1},
      {"Left and Right with a pull-down open reopen at the remembered position",
       1,
       {kKeyRight, kKeyDown, kKeyLeft, kKeyRight, kKeyEnter},
       2,
       2},
      {"with the pull-down closed Right only moves the highlight",
       1,
       {kKeyEsc, kKeyRight, kKeyEnter, kKeyEnter},
       2,
       1},
      {"a hot letter on the closed bar opens that title", 1, {kKeyEsc, Char('e'), kKeyEnter}, 2, 1},
      {"a hot letter in the open pull-down chooses at once", 1, {Char('s')}, 1, 2},
      {"Nordic letters: lower-case o with diaeresis", 1, {Char(148)}, 1, 3},
      {"Nordic letters: o with stroke folds onto O with diaeresis", 1, {Char(155)}, 1, 3},
      {"Nordic letters: the capital itself", 1, {Char(kCapitalOUmlaut)}, 1, 3},
      {"an item's letter equal to its title's does nothing", 2, {Char('e'), kKeyEnter}, 2, 1},
      {"an item's shortcut chooses it from another title", 1, {kF6}, 2, 2},
      {"an item's shortcut chooses it from the closed bar", 1, {kKeyEsc, kF7}, 3, 1},
      {"a title's shortcut opens its pull-down", 1, {kAltW, kKeyEnter}, 3, 1},
      {"a title without items is chosen alone", 1, {kAltM, kKeyEnter}, 4, 0},
      {"keys the menu does not use are ignored", 1, {Char('x'), kF9, kAltZ, kKeyEnter}, 1, 1},
      {"a start outside the bar's titles still reaches them", 99, {kKeyRight, kKeyEnter}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = StartMenu();
    // Select takes title and item together; passing the current item changes the title alone.
    app->Select(c.startMenu, app->CurrentItem());
    // All keys are queued first, since MenuLoop does not return until an entry is chosen; each
    // list therefore ends with a key that chooses.
    for (const KeyCode key : c.keys) keyboard.Push(key);
    app->MenuLoop();
    EXPECT_EQ(app->CurrentMenu(), c.menu);
    EXPECT_EQ(app->CurrentItem(), c.item);
    ExpectLeftCleanly(*app);
  }
}

TEST_F(MenuLoopTest, ClosingKeysRememberThePosition) {
  // The hot letter of the closed title reopens at the remembered item.
  for (const KeyCode close :
       {kKeyEsc, kKeyTab, kKeyBackspace, kKeyHome, kKeyEnd, kKeyPageUp, kKeyPageDown}) {
    SCOPED_TRACE(testing::Message() << "key " << int(close.character) << "/" << int(close.scan));
    auto app = StartMenu();
    app->Select(1, app->CurrentItem());
    // Down moves to item 2, the closing key shuts the box, f opens File again and Enter chooses.
    // Forgetting the position would give item 1.
    keyboard.Push({kKeyDown, close, Char('f'), kKeyEnter});
    app->MenuLoop();
    EXPECT_EQ(app->CurrentItem(), 2);
    ExpectLeftCleanly(*app);
  }
}

TEST_F(MenuLoopTest, EachEntryOpensTheLastChosenTitleAtItsRememberedItem) {
  auto app = StartMenu();
  app->Select(2, app->CurrentItem());
  keyboard.Push({kKeyDown, kKeyLeft, kKeyEnter});  // title 2 remembers item 2
  app->MenuLoop();
  // The choice was made in title 1, so title 2 was merely passed through; its item 2 is remembered
  // from being left, not from being chosen.
  ASSERT_EQ(app->CurrentMenu(), 1);
  app->Select(2, app->CurrentItem());
  keyboard.Push(kKeyEnter);
  app->MenuLoop();
  EXPECT_EQ(app->CurrentItem(), 2);
}

TEST_F(MenuLoopTest, PassiveKeysAreShortcutsOnly) {
  struct Case {
    const char* name;
    KeyCode key;
    bool handled;
    std::uint16_t menu;
    std::uint16_t item;
    // What the pair holds after the call, since MenuKey takes both bytes by reference. F6 selects
    // item 2 of title 2 and the pair becomes Enter, while keys that are not handled come back
    // unchanged.
    KeyCode keyAfter;
  };
  const Case cases[] = {
      {"a title's shortcut selects the title alone", kAltE, true, 2, 0, kAltE},
      {"an item's shortcut selects it and becomes Enter", kF6, true, 2, 2, kKeyEnter},
      {"hot letters do not count", Char('s'), false, 3, 1, Char('s')},
      {"navigation keys do not count", kKeyDown, false, 3, 1, kKeyDown},
      {"Enter does not count", kKeyEnter, false, 3, 1, kKeyEnter},
      {"a hidden item's shortcut does not count", kF3, false, 3, 1, kF3},
      {"other keys do not count", kF9, false, 3, 1, kF9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = StartMenu();
    app->FindEntry(1, 2)->shown = 0;  // "Save", shortcut F3
    app->Select(3, app->CurrentItem());
    // Title 3, item 1 is a starting point that no handled key selects, so a refused key can be
    // seen to leave the selection alone.
    app->Select(app->CurrentMenu(), 1);
    KeyCode key = c.key;
    EXPECT_EQ(app->MenuKey(key.character, key.scan, false), c.handled);
    EXPECT_EQ(app->CurrentMenu(), c.menu);
    EXPECT_EQ(app->CurrentItem(), c.item);
    EXPECT_EQ(key, c.keyAfter);
  }

  MenuController empty{screen, inputModule.device};
  KeyCode key = kAltE;
  EXPECT_FALSE(empty.MenuKey(key.character, key.scan, false));
}

TEST_F(MenuLoopTest, PassiveItemShortcutLeavesNoItemZonesBehind) {
  // The screen that runs next builds the menu's zones for itself; where the
  // pull-down would be, a click must not type the items' letters into it.
  auto app = StartMenu();
  KeyCode key = kF6;  // "Edit all", item 2 of title 2
  ASSERT_TRUE(app->MenuKey(key.character, key.scan, false));
  ZoneList zones;
  app->BuildMenuZones(zones, true);
  EXPECT_EQ(zones.FindZone(14, 3), nullptr);  // "Cut"
  EXPECT_EQ(zones.FindZone(14, 4), nullptr);  // "Edit all"
  // The title's zone must be there, or the two missing item zones could just mean an empty list.
  ASSERT_NE(zones.FindZone(14, 1), nullptr);
  EXPECT_EQ(zones.FindZone(14, 1)->key, kAltE);

  // The title remembers the item it was left on.
  app->Select(2, app->CurrentItem());
  keyboard.Push(kKeyEnter);
  app->MenuLoop();
  EXPECT_EQ(app->CurrentItem(), 2);
}

TEST_F(MenuLoopTest, MenuZones) {
  struct Case {
    const char* name;
    std::uint16_t barPos;
    std::uint16_t dropPos;
    int column, row;
    KeyCode key;  // kNoKey: no zone there
  };
  // " File " is on columns 3..8 of row 1, its box on columns 2..23 with
  // items on rows 3..5; " Wide " starts at 62, its box is cut at column 80.
  const Case cases[] = {
      {"a title's first column", 1, 0, 3, 1, kAltF},
      {"a title's last column", 1, 0, 8, 1, kAltF},
      {"between two titles", 1, 0, 9, 1, kNoKey},
      {"a closed pull-down's items", 1, 0, 10, 3, kNoKey},
      {"an item from its title's column", 1, 2, 3, 3, Char('O')},
      {"an item up to the right frame", 1, 2, 22, 5, Char(kCapitalOUmlaut)},
      {"the right frame", 1, 2, 23, 4, kNoKey},
      {"the left frame", 1, 2, 2, 4, kNoKey},
      {"the bottom frame", 1, 2, 10, 6, kNoKey},
      {"another title's items", 1, 2, 65, 3, kNoKey},
      {"the last interior column of a cut box", 3, 1, 79, 3, Char('F')},
      {"the right frame of a cut box", 3, 1, 80, 3, kNoKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = StartMenu();
    app->Highlight(c.barPos, c.dropPos);
    app->CountDrop();
    ZoneList zones;
    zones.AddZone(HotZone{1, 1, 80, 25, kNoKey});  // dropped by a fresh build
    app->BuildMenuZones(zones, true);
    const HotZone* zone =
        zones.FindZone(static_cast<std::uint16_t>(c.column), static_cast<std::uint16_t>(c.row));
    EXPECT_EQ(zone == nullptr ? kNoKey : zone->key, c.key);
  }
}

TEST_F(MenuLoopTest, AltZHidesTheHighlightedItemOnlyWithTheSwitch) {
  struct Case {
    const char* name;
    bool hiding;  // Alt-Z hides items
    std::vector<KeyCode> keys;
    // The chosen item's own number, not its place in the box: once Save is hidden the third item
    // moves up to second place, and Enter there still gives 3.
    std::uint16_t item;
    std::vector<std::string> remaining;  // the pull-down of title 1 afterwards
  };
  const Case cases[] = {
      {"the items below close up under the highlight",
       true,
       {kKeyDown, kAltZ, kKeyEnter},
       3,
       {"Open", "\x99sten"}},
      {"hiding the last item moves the highlight up",
       true,
       {kKeyDown, kKeyDown, kAltZ, kKeyEnter},
       2,
       {"Open", "Save"}},
      {"nothing is highlighted while the pull-down is closed",
       true,
       {kKeyEsc, kAltZ, kKeyEnter, kKeyEnter},
       1,
       {"Open", "Save", "\x99sten"}},
      {"without the switch Alt-Z is ignored",
       false,
       {kKeyDown, kAltZ, kKeyEnter},
       2,
       {"Open", "Save", "\x99sten"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app = StartMenu(c.hiding);
    app->Select(1, app->CurrentItem());
    for (const KeyCode key : c.keys) keyboard.Push(key);
    app->MenuLoop();
    EXPECT_EQ(app->CurrentItem(), c.item);
    ExpectLeftCleanly(*app);

    // The next visit shows what is left, in order, and closed up.
    KeyAt(clock.NowUs() / kMs + 200, kKeyEnter);
    std::string box;
    // Reads the box 50 ms before Enter closes it. Both times count from now, because the first
    // visit may have moved the clock.
    At(clock.NowUs() / kMs + 150, [&] { box = BoxText(video, 3, 3, 22, 5); });
    app->MenuLoop();
    std::string expected;
    // All three rows are compared. With two items left the third row holds the bottom frame, which
    // has moved up; an item row is its text padded to the 20 interior columns, so " Open" gets 15
    // spaces.
    for (std::size_t row = 0; row < 3; ++row) {
      if (row > 0) expected += '\n';
      const std::string text = row < c.remaining.size() ? " " + c.remaining[row] : "";
      expected += row < c.remaining.size() ? text + std::string(20 - text.size(), ' ')
                                           : Cp437("────────────────────");
    }
    EXPECT_EQ(box, expected);
  }
}

TEST_F(MenuLoopTest, HiddenItemNoLongerAnswers) {
  auto app = StartMenu(true);
  app->Select(1, app->CurrentItem());
  keyboard.Push({kKeyDown, kAltZ, kKeyEnter});  // hides "Save"
  app->MenuLoop();
  keyboard.Push({kF3, Char('s'), kKeyEnter});
  app->MenuLoop();
  EXPECT_EQ(app->CurrentItem(), 1);
  // FindEntry now meets the third item in second place; it keeps its number 3.
  EXPECT_EQ(app->FindEntry(1, 2)->ident, 3);
}

TEST_F(MenuLoopTest, MouseClicksThroughZones) {
  struct Step {
    std::uint64_t ms;
    int column;  // 0: release the button
    int row;
  };
  struct Case {
    const char* name;
    std::vector<Step> mouse;
    std::uint16_t menu;
    std::uint16_t item;
  };
  // Title 1's items are on rows 3..5 from column 3 to 22; " Edit " is on
  // row 1, columns 12..17. Enter is typed at 500 ms in every case.
  const Case cases[] = {
      {"a click on a title opens its pull-down", {{100, 14, 1}, {200, 0, 0}}, 2, 1},
      {"a click on an item highlights it; Enter chooses", {{100, 10, 5}, {200, 0, 0}}, 1, 3},
      {"the highlight follows a held button",
       {{100, 10, 3}, {150, 20, 4}, {200, 3, 5}, {250, 12, 4}, {300, 0, 0}},
       1,
       2},
      {"clicks on the frame and beside the titles do nothing",
       {{100, 2, 4}, {150, 0, 0}, {200, 40, 1}, {250, 0, 0}, {300, 23, 3}, {350, 0, 0}},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t start = clock.NowUs() / kMs;
    auto app = StartMenu();
    app->Select(1, app->CurrentItem());
    // Items are on rows 3 to 5, so item = row - 2. In the drag case the held pointer crosses rows
    // 3, 4, 5 and 4, which leaves item 2 highlighted at the release.
    for (const Step& step : c.mouse) {
      if (step.column == 0) {
        ReleaseAt(start + step.ms);
      } else {
        PressAt(start + step.ms, step.column, step.row);
      }
    }
    KeyAt(start + 500, kKeyEnter);
    app->MenuLoop();
    EXPECT_EQ(app->CurrentMenu(), c.menu);
    EXPECT_EQ(app->CurrentItem(), c.item);
    EXPECT_GE(clock.NowUs() / kMs, start + 500) << "chosen before Enter";
    ExpectLeftCleanly(*app);
  }
}

TEST_F(MenuLoopTest, HeldButtonShowsTheHighlightAndEnterWaitsForItsRelease) {
  auto app = StartMenu();
  app->Select(1, app->CurrentItem());
  std::vector<std::uint8_t> row4;
  bool openWhileHeld = false;
  PressAt(100, 10, 4);
  KeyAt(150, kKeyEnter);  // typed while the button is down: does not choose
  // Looks between the Enter at 150 ms and the release at 300 ms, when the box must still be open
  // with the item under the pointer highlighted.
  At(250, [&] {
    row4 = RowAttributes(video, 4, 4, 22);
    openWhileHeld = SavedAreaCount(screen) == 1;
  });
  ReleaseAt(300);
  KeyAt(400, kKeyEnter);
  app->MenuLoop();
  EXPECT_EQ(app->CurrentItem(), 2);
  EXPECT_GE(clock.NowUs(), 400 * kMs);
  EXPECT_TRUE(openWhileHeld);
  EXPECT_EQ(row4, std::vector<std::uint8_t>(19, 0x07));
}

TEST_F(MenuLoopTest, HoldingTheButtonOnAZoneTheMenuIgnoresStillWaits) {
  std::vector<MenuRecord> menu = TestMenu();
  menu[4].key = KeyCode{0, 0};  // " Edit " without a shortcut: its zone's key is unused
  auto app = StartMenu(false, menu);
  app->Select(1, app->CurrentItem());
  // Column 14 is on Edit. Its zone is hit for 500 ms, but the key it gives selects nothing, so
  // title 1 stays chosen and the loop keeps waiting.
  PressAt(100, 14, 1);
  ReleaseAt(600);
  KeyAt(700, kKeyEnter);
  app->MenuLoop();
  EXPECT_EQ(app->CurrentMenu(), 1);
  EXPECT_EQ(app->CurrentItem(), 1);
  EXPECT_GE(clock.NowUs(), 700 * kMs);
}

TEST_F(MenuLoopTest, WaitingIdlesThroughTheApplicationsHook) {
  MemorySerialDriver driver(clock);
  auto app = StartMenu();
  TelephoneLineIdle line(clock, driver, inputModule.device);
  driver.DeliverAt(100 * kMs, {'H', 'E', 'L', 'L', 'O'});
  // 99 is a mark: if the probe never ran, the check for 0 below would fail.
  std::size_t waitingAt150 = 99;
  At(150, [&] { waitingAt150 = driver.Waiting(1); });
  KeyAt(200, kKeyEnter);
  app->Select(1, app->CurrentItem());
  app->MenuLoop();
  // Nothing is waiting at 150 ms, so the bytes sent at 100 ms were fetched inside the loop, before
  // Enter ended it.
  EXPECT_EQ(waitingAt150, 0u);
  EXPECT_EQ(line.received, (std::vector<std::uint8_t>{'H', 'E', 'L', 'L', 'O'}));
  EXPECT_EQ(app->CurrentItem(), 1);
}

}  // namespace
}  // namespace type7402
