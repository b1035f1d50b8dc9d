#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/key_code.h"
#include "support/memory_serial_driver.h"
#include "support/screen_text.h"
#include "ui/dialogs/dialog_set.h"
#include "ui/input/input_device.h"
#include "ui/menu/menu_controller.h"
#include "ui/screen_fixture.h"
#include "ui/telephone_line_idle.h"

namespace type7402 {
namespace {

constexpr std::uint64_t kLaterUs = 200000;
constexpr KeyCode kAltX = AltLetterKey('X');  // shortcut of menu 2 item 7 below
constexpr char kYesNoEsc[] = "\x1bNY";

// The technician at the telephone: a menu with one shortcut, COM1 open on
// the in-memory line and drained while the input object idles, a fresh
// input object over the fake keyboard and mouse.
class DialogWaitTest : public ScreenTest {
 protected:
  DialogWaitTest() {
    screen.instantWindows = true;
    // Titles 1 and 2; item 7 of title 2 answers to Alt-X.
    auto title1 = std::make_unique<MenuItem>();
    title1->ident = 1;
    title1->shown = 1;
    auto title2 = std::make_unique<MenuItem>();
    title2->ident = 2;
    title2->shown = 1;
    auto quit = std::make_unique<MenuItem>();
    quit->kind = kMenuItem;
    quit->ident = 7;
    quit->shown = 1;
    quit->keyChar = kAltX.character;
    quit->keyScan = kAltX.scan;
    title2->next = std::move(quit);
    title1->next = std::move(title2);
    app.SetMenu(std::move(title1));
    app.Select(3, app.CurrentItem());
    app.Select(app.CurrentMenu(), 1);
  }
  void PushLater(std::vector<KeyCode> keys, std::uint64_t delayUs = kLaterUs) {
    clock.ScheduleIn(delayUs, [this, keys] {
      for (const KeyCode key : keys) keyboard.Push(key);
    });
  }

  MemorySerialDriver driver{clock};
  InputModule inputModule{services};
  TelephoneLineIdle line{clock, driver, inputModule.device};
  MenuController app{screen, inputModule.device};
  DialogSet dialogs{screen, inputModule.device};
};

TEST_F(DialogWaitTest, AskChoiceAnswers) {
  struct Case {
    const char *name;
    std::vector<KeyCode> typedAhead;  // waiting before the question: discarded
    std::vector<KeyCode> typed;
    std::uint8_t answer;
    std::uint16_t menu;
    std::uint16_t item;
  };
  const Case cases[] = {
      {"y counts as Y", {}, {{'y', 0}}, 'Y', 3, 1},
      {"Esc", {}, {kKeyEsc}, kCharEsc, 3, 1},
      {"other keys are ignored, a letter with its scan code answers",
       {},
       {{'x', 0}, kKeyUp, {'Y', 0x15}},
       'Y',
       3,
       1},
      {"an extended key is no answer", {}, {{0, 'N'}, {'n', 0}}, 'N', 3, 1},
      {"typed-ahead keys are no answer", {{'y', 0}}, {{'n', 0}}, 'N', 3, 1},
      {"a menu shortcut ends the question with 0", {}, {kAltX, {'y', 0}}, 0, 2, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    app.Select(3, app.CurrentItem());
    app.Select(app.CurrentMenu(), 1);
    for (const KeyCode key : c.typedAhead) keyboard.Push(key);
    PushLater(c.typed);
    ZoneList zones;
    dialogs.AddYesNoZones(zones, true);

    EXPECT_EQ(AskChoice(app, kYesNoEsc, zones), c.answer);
    EXPECT_EQ(app.CurrentMenu(), c.menu);
    EXPECT_EQ(app.CurrentItem(), c.item);
    KeyCode rest;
    while (keyboard.ReadKey(rest)) {
    }
  }
}

TEST_F(DialogWaitTest, AskChoiceTakesAClickOnAButton) {
  ZoneList zones;
  dialogs.AddYesNoZones(zones, true);
  clock.ScheduleIn(kLaterUs, [this] {
    mouse.Script(FakeMouse::AtCell(20, 21, FakeMouse::kLeftButton));  // beside No: nothing
    mouse.Script(FakeMouse::AtCell(11, 22, FakeMouse::kLeftButton));  // the gap between buttons
    mouse.Script(FakeMouse::AtCell(4, 22, FakeMouse::kLeftButton));   // on Yes
  });
  EXPECT_EQ(AskChoice(app, kYesNoEsc, zones), 'Y');
  mouse.Click(19, 23);  // the corner of No
  EXPECT_EQ(AskChoice(app, kYesNoEsc, zones), 'N');
  mouse.Click(3, 21);  // the corner of Yes
  EXPECT_EQ(AskChoice(app, kYesNoEsc, zones), 'Y');
}

TEST_F(DialogWaitTest, AskChoiceWaitsWhileAButtonHoldsAZoneThatIsNoAnswer) {
  ZoneList zones;
  zones.AddZone(HotZone{1, 1, 80, 25, {'x', 0}});
  mouse.Click(5, 5, 1000);  // held far longer than the answer takes to come
  PushLater({{'y', 0}});
  const std::size_t readsBefore = mouse.readCount;
  EXPECT_EQ(AskChoice(app, kYesNoEsc, zones), 'Y');
  EXPECT_LT(mouse.readCount - readsBefore, 50u) << "the held button is polled at the idle pace";
}

TEST_F(DialogWaitTest, WaitsIdleThroughTheApplicationsHook) {
  const std::vector<std::uint8_t> text{17, 21, 24};
  struct Case {
    const char *name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"AskChoice",
       [this] {
         ZoneList none;
         EXPECT_EQ(AskChoice(app, kYesNoEsc, none), 'Y');
       }},
      {"WaitAnyKey", [this] { WaitAnyKey(inputModule.device); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    line.received.clear();
    driver.DeliverPaced(text);
    PushLater({{'y', 0}}, 10 * MemorySerialDriver::kByteTimeUs);
    const std::uint64_t waitsBefore = clock.IdleWaitCount();
    c.wait();
    EXPECT_EQ(line.received, text);
    EXPECT_EQ(driver.Waiting(1), 0u);
    EXPECT_GT(clock.IdleWaitCount(), waitsBefore) << "waiting, not spinning";
  }
}

TEST_F(DialogWaitTest, WaitAnyKeyEndsOnAKeyOrAtOnceOnAButton) {
  keyboard.Push({{'a', 0}, {'b', 0}});  // waiting before: they do not end the wait
  PushLater({{'c', 0}, FunctionKey(1)});
  WaitAnyKey(inputModule.device);
  EXPECT_GE(clock.NowUs(), kLaterUs);
  EXPECT_EQ(keyboard.Pending(), 0u) << "the key that ended the wait is consumed";

  const std::uint64_t start = clock.NowUs();
  clock.ScheduleIn(kLaterUs,
                   [this] { mouse.Script(FakeMouse::AtCell(40, 12, FakeMouse::kRightButton)); });
  WaitAnyKey(inputModule.device);
  EXPECT_GE(clock.NowUs(), start + kLaterUs);
  EXPECT_TRUE(inputModule.device.rightDown) << "ended while the button is still held";

  // That button, still held as the next wait begins, does not end it.
  const std::uint64_t second = clock.NowUs();
  clock.ScheduleIn(kLaterUs, [this] {
    mouse.Script(FakeMouse::AtCell(40, 12));  // released
    mouse.Click(40, 12);
  });
  WaitAnyKey(inputModule.device);
  EXPECT_GE(clock.NowUs(), second + kLaterUs) << "ends only with the press after the release";
}

TEST_F(DialogWaitTest, ShowErrorBracketsTheBoxAndRingsOnce) {
  FillPattern();
  std::vector<Cell> before;
  for (int i = 0; i < kVideoCells; ++i) before.push_back(video.At(i));
  const std::uint32_t bells = video.BellCount();
  bool checked = false;
  clock.ScheduleIn(kLaterUs, [&] {
    EXPECT_EQ(RowText(video, 20, 2, 31), Cp437("║Unable to open Comport.     ║"));
    EXPECT_FALSE(video.CursorVisible());
    EXPECT_TRUE(inputModule.device.visible);
    EXPECT_EQ(video.BellCount(), bells + 1);
    EXPECT_EQ(SavedAreaCount(screen), 1u);
    keyboard.Push(kKeyEnter);
    checked = true;
  });

  dialogs.ShowError(MessageCode::kPortOpenFailed);

  EXPECT_TRUE(checked);
  for (int i = 0; i < kVideoCells; ++i) {
    ASSERT_EQ(video.At(i), before[static_cast<std::size_t>(i)]) << "cell " << i;
  }
  EXPECT_TRUE(video.CursorVisible());
  EXPECT_FALSE(inputModule.device.visible);
  EXPECT_EQ(mouse.showCount, mouse.hideCount);
  EXPECT_EQ(SavedAreaCount(screen), 0u);
}

}  // namespace
}  // namespace type7402
