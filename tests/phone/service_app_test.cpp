// The application object as a whole: the hook it installs for every input
// wait, and the order in which it gives the port back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "phone_fixture.h"
#include "ui/dialog_set.h"

namespace type7402 {
namespace {

static_assert(!std::is_copy_constructible_v<ServiceApp> &&
              !std::is_move_constructible_v<ServiceApp>);
static_assert(!std::is_copy_assignable_v<ServiceApp> && !std::is_move_assignable_v<ServiceApp>);

using ServiceAppTest = PhoneTest;

TEST_F(ServiceAppTest, EveryInputWaitServicesTheTelephoneDisplay) {
  const std::vector<std::uint8_t> text{17, 21, 24};  // "AEH" scrolls into line 2
  struct Case {
    const char* name;
    std::function<void()> wait;
  };
  const Case cases[] = {
      {"AskChoice",
       [this] {
         ZoneList none;
         EXPECT_EQ(AskChoice(app->menu, "\x1bNY", none), 'Y');
       }},
      {"WaitAnyKey", [this] { WaitAnyKey(inputModule.device); }},
      {"the error box", [this] { app->dialogs.ShowError(MessageCode::kReceiveError); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->link.Display().ResetDisplay();
    driver.DeliverPaced(text);
    clock.ScheduleIn(10 * MemorySerialDriver::kByteTimeUs, [this] { keyboard.Type("y"); });
    const std::uint64_t waitsBefore = clock.IdleWaitCount();
    c.wait();
    EXPECT_EQ(app->link.Display().Line2Text(), std::string(29, ' ') + "AEH");
    EXPECT_EQ(driver.Waiting(1), 0u);
    EXPECT_GT(clock.IdleWaitCount(), waitsBefore) << "waiting, not spinning";
  }
}

TEST_F(ServiceAppTest, EndingClosesThePortAndRemovesTheHook) {
  driver.calls.clear();
  app.reset();
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"close 1"}));
  EXPECT_FALSE(driver.IsOpen(1));
  EXPECT_EQ(ports.entries[0], nullptr) << "nothing left for the exit step";
  // The input object outlives the application: its idle no longer reaches
  // the link that is gone.
  driver.Deliver({17});
  const std::uint64_t waitsBefore = clock.IdleWaitCount();
  inputModule.device.Idle();
  EXPECT_EQ(clock.IdleWaitCount(), waitsBefore + 1);
  EXPECT_EQ(driver.Waiting(1), 0u) << "bytes for a closed port are lost";
}

TEST(ServiceAppSettings, EachLayerTakesItsPart) {
  for (const bool hiding : {false, true}) {
    Settings settings;
    settings.hideEnabled = hiding;
    settings.delayFactor = hiding ? 7 : 0;
    Screen screen{.video = Platform().video};
    InputDevice input{Platform()};
    const ServiceApp app(settings, Platform(), screen, input);
    EXPECT_EQ(app.menu.hideEnabled, hiding);
    EXPECT_EQ(app.link.Protocol().DelayFactor(), settings.delayFactor);
  }
}

}  // namespace
}  // namespace type7402
