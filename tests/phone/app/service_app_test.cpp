// The application object as a whole: the hook it installs for every input
// wait (the telephone's display at rest), and the order in which it gives
// the port back.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "phone/phone_fixture.h"
#include "platform/return_watch.h"
#include "support/fake_keyboard.h"
#include "ui/dialogs/dialog_set.h"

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
         EXPECT_EQ(AskChoice(app->Menu(), "\x1bNY", none), 'Y');
       }},
      {"WaitAnyKey", [this] { WaitAnyKey(inputModule.device); }},
      {"the error box", [this] { app->Dialogs().ShowError(MessageCode::kReceiveError); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->Link().Display().ResetDisplay();
    driver.DeliverPaced(text);
    clock.ScheduleIn(10 * MemorySerialDriver::kByteTimeUs, [this] { keyboard.Type("y"); });
    const std::uint64_t waitsBefore = clock.IdleWaitCount();
    c.wait();
    EXPECT_EQ(app->Link().Display().Line2Text(), std::string(29, ' ') + "AEH");
    EXPECT_EQ(driver.Waiting(1), 0u);
    EXPECT_GT(clock.IdleWaitCount(), waitsBefore) << "waiting, not spinning";
  }
}

// The adapter pulled at rest: the status line says so at the next input
// wait, and a Read then fails on it without blaming the telephone.
TEST_F(ServiceAppTest, ADeviceThatGoesAwayIsToldOnTheStatusLine) {
  ASSERT_TRUE(app->OpenChosenPort(1));
  driver.Unplug(1);
  inputModule.device.Idle();
  EXPECT_EQ(app->CurrentPortState(), PortState::kLost);
  EXPECT_EQ(app->Status().Outcome(), "COM1 went away (unplugged?)");

  keyboard.Push({kKeyEnter});  // for the error box
  app->ReadPhone(kReadAreas);
  EXPECT_EQ(app->Status().Outcome(), "Read failed: COM1 went away (unplugged?)");
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Receive error.")) << ScreenAtKey(0);
}

// A watch told by the test whether anything changed on the way to the path;
// as a device's watch, it asks for one look when it begins.
class FakeReturnWatch : public ReturnWatch {
 public:
  bool Watch(const std::string& path) override {
    watched.push_back(path);
    watching = true;
    changed = true;
    return true;
  }
  void Stop() override { watching = false; }
  bool Watching() const override { return watching; }
  bool TakeChange() override { return std::exchange(changed, false); }

  std::vector<std::string> watched;
  bool watching = false;
  bool changed = false;
};

class ReplugTest : public ServiceAppTest {
 protected:
  void SetUp() override {
    ServiceAppTest::SetUp();
    app->SetReturnWatch(&watch);
    ASSERT_TRUE(app->OpenChosenPort(1));
    // The telephone showed "TEST INPUT" and a lamp before it went.
    driver.Deliver(ScriptedPhone::TestInputDisplay());
    driver.Deliver({25, 112, 49});
    inputModule.device.Idle();
    ASSERT_NE(app->Link().Display().Line2Text().find("TEST INPUT"), std::string::npos);
  }
  void TearDown() override { app->SetReturnWatch(nullptr); }

  // Nothing of the telephone that was there: both lines blank, every lamp
  // dark; after a reopen, the display as at the start (the lamp a reset
  // lights lit).
  void ExpectBlankDisplay(bool reopened = false) const {
    const DisplayState state = app->Link().Display().State();
    EXPECT_EQ(app->Link().Display().Line1Text(), std::string(kLine1Length, ' '));
    EXPECT_EQ(app->Link().Display().Line2Text(), std::string(kLine2Length, ' '));
    EXPECT_EQ(state.line1Attr | state.line2Attr, 0);
    for (const std::uint16_t lamp : state.indicatorAttr) EXPECT_EQ(lamp, 0);
    const PhoneLink fresh{services};
    const std::array<std::uint16_t, 4> dark{};
    EXPECT_EQ(state.extraAttr, reopened ? fresh.Display().State().extraAttr : dark);
  }

  FakeReturnWatch watch;
};

// Lost at rest with nothing back: the display goes blank and the watch
// begins at once; the port opens again at the first pass after a change,
// the old telephone's display not coming back with it.
TEST_F(ReplugTest, ALostPortIsWatchedAndReopenedAtTheFirstPassAfterAChange) {
  driver.present[0] = false;
  driver.Unplug(1);
  inputModule.device.Idle();
  EXPECT_EQ(app->CurrentPortState(), PortState::kLost);
  EXPECT_TRUE(watch.watching);
  EXPECT_EQ(watch.watched.size(), 1u);
  ExpectBlankDisplay();
  inputModule.device.Idle();
  EXPECT_EQ(app->CurrentPortState(), PortState::kLost) << "no change, no look";

  driver.present[0] = true;
  watch.changed = true;
  inputModule.device.Idle();
  EXPECT_EQ(app->CurrentPortState(), PortState::kOpen);
  EXPECT_FALSE(watch.watching);
  EXPECT_TRUE(app->Status().Outcome().ends_with(" is back")) << app->Status().Outcome();
  ExpectBlankDisplay(true);
}

// Back before the watch began, while an operation found it gone and its
// error box was up: no event will come, one look finds it. Test mode is
// then not taken from the display the lost telephone left.
TEST_F(ReplugTest, ADeviceBackBeforeTheWatchBeginsIsFoundByLookingOnce) {
  driver.Unplug(1);
  keyboard.Push({kKeyEnter});  // for the error box
  app->ReadPhone(kReadAreas);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "Receive error.")) << ScreenAtKey(0);
  EXPECT_EQ(app->Status().Outcome(), "Read failed: COM1 went away (unplugged?)");
  EXPECT_EQ(app->CurrentPortState(), PortState::kOpen);
  EXPECT_EQ(watch.watched.size(), 1u);
  EXPECT_FALSE(watch.watching);
  ExpectBlankDisplay(true);

  // The telephone now there does not answer the test-mode request.
  SettleLine();
  const auto silent = FreshPhone([](ScriptedPhone& p) { p.answersTestMode = false; });
  keyboard.Push({kKeyEnter});
  app->ReadPhone(kReadAreas);
  EXPECT_TRUE(Shows(ScreenAtKey(0), "No response from mobile")) << ScreenAtKey(0);
  EXPECT_EQ(driver.SentBytes(), (std::vector<std::uint8_t>{0xDF, 0xDF, 0xDF}));
}

// A port that will not open shows no display either.
TEST_F(ReplugTest, APortThatWillNotOpenShowsNoDisplay) {
  driver.present[1] = false;
  EXPECT_FALSE(app->OpenChosenPort(2));
  EXPECT_EQ(app->CurrentPortState(), PortState::kClosed);
  ExpectBlankDisplay();
}

// What the service log is told of full-screen operations.
class KeptRecords : public OperationRecorder {
 public:
  void Record(const OperationRecord& record) override { records.push_back(record); }
  std::vector<OperationRecord> records;
};

// A failed operation is recorded with the reason the status line gives in
// its parentheses, whole; a device that went away is its own reason.
TEST_F(ServiceAppTest, AFailedOperationIsRecordedWithTheReasonTheStatusLineShows) {
  KeptRecords kept;
  app->SetRecorder(&kept);
  ASSERT_TRUE(app->OpenChosenPort(1));
  phone.readFrames[1] = ScriptedPhone::Frames(std::vector<std::uint8_t>(77, 1), 77, true);
  phone.spoilsFirstChecksum = true;
  keyboard.Push({kKeyEnter});  // for the error box
  app->ReadPhone(kReadAreas);
  ASSERT_EQ(kept.records.size(), 1u);
  const std::string& outcome = app->Status().Outcome();
  EXPECT_FALSE(kept.records[0].reason.empty());
  EXPECT_TRUE(outcome.ends_with("(" + kept.records[0].reason + ")")) << outcome;

  SettleLine();
  phone.spoilsFirstChecksum = false;
  driver.Unplug(1);
  keyboard.Push({kKeyEnter});
  app->ReadPhone(kReadAreas);
  ASSERT_EQ(kept.records.size(), 2u);
  EXPECT_EQ(kept.records[1].reason, "COM1 went away (unplugged?)");
  app->SetRecorder(nullptr);
}

// A port that would not open says why in the port field until it opens,
// whatever the status line says beside it later.
TEST_F(ServiceAppTest, AFailedOpenKeepsItsReasonInThePortField) {
  driver.present[0] = false;
  EXPECT_FALSE(app->OpenChosenPort(1));
  const std::string failed = "COM1: Unable to open Comport.";
  EXPECT_EQ(PortField(app->Port(), StatusLine::kPortWidth), failed);
  app->Status().SetOutcome("Loaded TYPE7402.CNF");
  EXPECT_TRUE(app->Status().Text(app->Port(), "", false).starts_with(failed + "  Loaded"))
      << app->Status().Text(app->Port(), "", false);

  driver.present[0] = true;
  ASSERT_TRUE(app->OpenChosenPort(1));
  EXPECT_EQ(PortField(app->Port(), StatusLine::kPortWidth), "COM1 open");
}

TEST_F(ServiceAppTest, EndingClosesThePortAndRemovesTheHook) {
  driver.calls.clear();
  app.reset();
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"close 1"}));
  EXPECT_FALSE(driver.IsOpen(1));
  EXPECT_EQ(ports.Entry(1), nullptr) << "nothing left for the exit step";
  // The input object outlives the application: its idle no longer reaches
  // the link that is gone.
  driver.Deliver({17});
  const std::uint64_t waitsBefore = clock.IdleWaitCount();
  inputModule.device.Idle();
  EXPECT_EQ(clock.IdleWaitCount(), waitsBefore + 1);
  EXPECT_EQ(driver.Waiting(1), 0u) << "bytes for a closed port are lost";
}

// The telephone's display at rest, serviced from the idle of the input
// object as the application has it; keys from a plain keyboard, which the
// program may take whenever it looks.
class DisplayAtRestTest : public PhoneTest {
 protected:
  DisplayAtRestTest() { keyboard.patient = false; }

  // The technician presses a key at `atUs`; when the program had it.
  std::uint64_t KeyTakenAt(std::uint64_t atUs) {
    clock.ScheduleAt(atUs, [this] { keyboard.Type("k"); });
    inputModule.device.WaitInput(ZoneList{});
    return clock.NowUs();
  }
  // Line 2 as it is at `atUs`, once time gets there.
  std::shared_ptr<std::string> Line2At(std::uint64_t atUs) {
    auto seen = std::make_shared<std::string>();
    clock.ScheduleAt(atUs, [this, seen] { *seen = app->Link().Display().Line2Text(); });
    return seen;
  }

  // `text` at the right end of line 2.
  static std::string Right(const std::string& text) {
    return std::string(kLine2Length - text.size(), ' ') + text;
  }
};

TEST_F(DisplayAtRestTest, APauseHoldsOnlyTheDisplay) {
  struct Case {
    std::uint8_t control;
    std::uint64_t pauseUs;
  };
  for (const Case c : {Case{58, 1'000'000}, Case{59, 2'500'000}}) {
    SCOPED_TRACE(int{c.control});
    app->Link().Display().ResetDisplay();
    const std::uint64_t startUs = clock.NowUs();
    driver.Deliver({c.control, 17});
    EXPECT_EQ(KeyTakenAt(startUs + 100'000), startUs + 100'000) << "the key at once";
    EXPECT_EQ(app->Link().Display().Line2Text(), std::string(32, ' '));
    EXPECT_EQ(driver.Waiting(1), 1u) << "the byte after the pause waits in the queue";
    EXPECT_EQ(clock.DelayedMs(), 0u) << "nothing slept";

    // The byte is taken when the pause ends, with nothing else to wake the wait.
    const auto before = Line2At(startUs + c.pauseUs - 1000);
    const auto after = Line2At(startUs + c.pauseUs + 1000);
    KeyTakenAt(startUs + c.pauseUs + 500'000);
    EXPECT_EQ(*before, std::string(32, ' '));
    EXPECT_EQ(*after, Right("A"));
  }
}

TEST_F(DisplayAtRestTest, AStreamOfPausesDelaysNoKey) {
  // Ten seconds of ";" at the line's pace, a key every 250 ms meanwhile.
  const std::uint64_t startUs = clock.NowUs();
  const std::uint64_t takenBefore = app->Link().Display().Generation();
  driver.DeliverPaced(std::vector<std::uint8_t>(600, 59));
  for (std::uint64_t atUs = startUs + 250'000; atUs < startUs + 10'000'000; atUs += 250'000) {
    EXPECT_EQ(KeyTakenAt(atUs), atUs);
  }
  EXPECT_EQ(clock.DelayedMs(), 0u);
  EXPECT_EQ(clock.EventlessWaitCount(), 0u);
  // One pause taken every 2.5 s (at 0, 2.5, 5 and 7.5 s): the others wait
  // their turn in the queue.
  EXPECT_EQ(app->Link().Display().Generation() - takenBefore, 4u);
  EXPECT_GT(driver.Waiting(1), 500u);
}

TEST_F(DisplayAtRestTest, APauseBegunAtRestHoldsAnExchangeThatStartsDuringIt) {
  const std::uint64_t startUs = clock.NowUs();
  driver.Deliver({59, 17});
  KeyTakenAt(startUs + 1'000'000);
  // The exchange takes the display bytes as the whole program would have:
  // after the pause.
  EXPECT_TRUE(app->Link().Display().PollDisplay());
  EXPECT_EQ(clock.NowUs(), startUs + 2'500'000);
  EXPECT_EQ(clock.DelayedMs(), 1500u);
  EXPECT_EQ(app->Link().Display().Line2Text(), Right("A"));
}

TEST(ServiceAppSettings, EachLayerTakesItsPart) {
  const Services services;  // nothing here draws, reads a key or opens a port
  for (const bool hiding : {false, true}) {
    Settings settings;
    settings.hideEnabled = hiding;
    settings.delayFactor = hiding ? 7 : 0;
    Screen screen{.video = services.video};
    InputDevice input{services};
    const ServiceApp app(settings, services, screen, input);
    EXPECT_EQ(app.Menu().HidingEnabled(), hiding);
    EXPECT_EQ(app.Link().Protocol().DelayFactor(), settings.delayFactor);
  }
}

}  // namespace
}  // namespace type7402
