/*
 * Checks how one poll of the input object turns typed keys and mouse clicks into a character and
 * scan code pair. Keys come from a fake keyboard; clicks come from a scripted fake mouse, whose
 * pointer cell is looked up in a list of screen zones that carry keys. The fakes also count driver
 * calls, so the tests can show when the mouse is left alone. Most tests share one fixture; those
 * about detection and spared looks build their own services, because the drivers must be set up
 * before the input object is constructed.
 */
#include "ui/input/input_device.h"

#include <gtest/gtest.h>

#include "platform/key_code.h"
#include "ui/screen_fixture.h"

namespace type7402 {
namespace {

using State = FakeMouse::State;

class InputDeviceTest : public ScreenTest {
 protected:
  // Polls once. The pair starts at zero, so nothing is carried over from an earlier poll; whether
  // a key was found goes into delivered, which the next call overwrites.
  KeyCode Read(const ZoneList& zones) {
    KeyCode key{0, 0};
    delivered = input.ReadInput(zones, key.character, key.scan);
    return key;
  }

  InputDevice input{services};
  bool delivered = false;
};

TEST_F(InputDeviceTest, KeyboardPairsAsTheBiosGivesThem) {
  struct Case {
    const char* name;
    KeyCode typed;
    KeyCode delivered;
  };
  const Case cases[] = {
      {"ordinary key drops its scan code", {'a', 0x1E}, {'a', 0}},
      {"Enter", {13, 0x1C}, kKeyEnter},
      {"Left", kKeyLeft, kKeyLeft},
      {"Right", kKeyRight, kKeyRight},
      {"Up", kKeyUp, kKeyUp},
      {"Down", kKeyDown, kKeyDown},
      {"Home", kKeyHome, kKeyHome},
      {"End", kKeyEnd, kKeyEnd},
      {"PgUp", kKeyPageUp, kKeyPageUp},
      {"PgDn", kKeyPageDown, kKeyPageDown},
      {"Alt-Z", AltLetterKey('Z'), AltLetterKey('Z')},
  };
  const ZoneList none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.Push(c.typed);
    EXPECT_EQ(Read(none), c.delivered);
    EXPECT_TRUE(delivered);
  }
}

TEST_F(InputDeviceTest, KeyWinsOverAHeldButtonWhichThenRepeatsItsZoneKey) {
  ZoneList zones;
  zones.AddZone(HotZone{5, 5, 10, 6, {'Y', 0}});
  mouse.Script(FakeMouse::AtCell(7, 5, FakeMouse::kLeftButton));
  keyboard.Push(KeyCode{'n', 0});
  const std::size_t readsBefore = mouse.readCount;

  EXPECT_EQ(Read(zones), (KeyCode{'n', 0}));
  EXPECT_EQ(mouse.readCount, readsBefore) << "the mouse is looked at only without a key";
  EXPECT_EQ(Read(zones), (KeyCode{'Y', 0}));
  EXPECT_EQ(Read(zones), (KeyCode{'Y', 0})) << "a held button gives its key at every poll";
  // The pointer stays on the zone and just the button goes up, so the missing key is due to the
  // release.
  mouse.Script(FakeMouse::AtCell(7, 5));
  EXPECT_EQ(Read(zones), kNoKey);
  EXPECT_FALSE(delivered);
}

TEST_F(InputDeviceTest, ClickFindsTheNewestZoneUnderThePointerCell) {
  ZoneList zones;
  zones.AddZone(HotZone{1, 1, 80, 25, {'A', 0}});  // whole screen, oldest
  zones.AddZone(HotZone{10, 10, 20, 12, {'B', 0}});
  zones.AddZone(HotZone{15, 11, 15, 11, FunctionKey(1)});  // one cell, newest
  zones.AddZone(HotZone{80, 25, 80, 25, {'Z', 0}});
  struct Case {
    const char* name;
    State pointer;
    KeyCode key;
  };
  // A cell is 8 pixels wide and high and cells count from 1: x = 20 * 8 - 1 = 159 gives 159 / 8 +
  // 1 = 20, still inside the zone, while cell 21 falls through to the full-screen zone.
  const Case cases[] = {
      {"pixel (0, 0) is cell (1, 1)", {0, 0, 1}, {'A', 0}},
      {"top left edge of a zone", FakeMouse::AtCell(10, 10, 1), {'B', 0}},
      {"bottom right edge of a zone", {20 * 8 - 1, 12 * 8 - 1, 1}, {'B', 0}},
      {"just past the right edge", FakeMouse::AtCell(21, 12, 1), {'A', 0}},
      {"one-cell zone, last pixel of its cell", {15 * 8 - 1, 11 * 8 - 1, 2}, FunctionKey(1)},
      {"beside the one-cell zone", FakeMouse::AtCell(16, 11, 1), {'B', 0}},
      {"pixel (639, 199) is cell (80, 25)", {639, 199, 1}, {'Z', 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mouse.Script(c.pointer);
    EXPECT_EQ(Read(zones), c.key);
  }
}

TEST_F(InputDeviceTest, ClickOutsideEveryZoneOrWithoutZonesGivesNothing) {
  ZoneList zones;
  zones.AddZone(HotZone{5, 5, 6, 6, {'Y', 0}});
  mouse.Script(FakeMouse::AtCell(7, 5, FakeMouse::kLeftButton));
  EXPECT_EQ(Read(zones), kNoKey);
  EXPECT_FALSE(delivered);

  // The next click lands on cell (5, 5), which the zone covered until now, so a zone that outlived
  // this call would answer with Y.
  zones.DoneZones();
  mouse.Script(FakeMouse::AtCell(5, 5, FakeMouse::kLeftButton));
  EXPECT_EQ(Read(zones), kNoKey);
  EXPECT_FALSE(delivered);
}

TEST_F(InputDeviceTest, PointerReachesTheDriverOncePerChange) {
  ASSERT_TRUE(input.present);
  input.ShowPointer();
  input.ShowPointer();
  input.HidePointer();
  EXPECT_FALSE(input.visible);
  EXPECT_EQ(mouse.showCount, 1u);
  EXPECT_EQ(mouse.hideCount, 1u);
  // The pointer is already hidden, so this call must not reach the driver.
  input.HidePointer();
  EXPECT_EQ(mouse.hideCount, 1u);
}

TEST_F(InputDeviceTest, DisabledMouseIsNeverCalledAndHoldsNoButton) {
  ZoneList zones;
  zones.AddZone(HotZone{1, 1, 80, 25, {'Y', 0}});
  mouse.Script(FakeMouse::AtCell(3, 3, FakeMouse::kLeftButton));
  input.ShowPointer();
  // Proves the held flag was set; without it the false result after disabling would show nothing.
  ASSERT_TRUE(input.ButtonDown());

  input.DisableMouse();
  EXPECT_EQ(mouse.hideCount, 1u) << "disabling hides the pointer";
  // Taken after disabling, so that a read made by DisableMouse itself would not be counted.
  const std::size_t reads = mouse.readCount;
  EXPECT_FALSE(input.ButtonDown()) << "the held flag of the last read does not count";
  EXPECT_EQ(Read(zones), kNoKey);
  input.ShowPointer();
  EXPECT_EQ(mouse.readCount, reads);
  EXPECT_EQ(mouse.showCount, 1u);
  EXPECT_EQ(input.MouseX(), 2 * 8) << "the last position is kept";
}

// A keyboard and a mouse that say when a look may find something new, as
// the terminal's input does; the tests move the counts.
class CountingKeyboard : public FakeKeyboard {
 public:
  // Gives out the counter's address, not its value, so raising moves later is seen by whoever kept
  // the pointer.
  const std::uint64_t* KeyMoves() const override { return &moves; }
  std::uint64_t moves = 0;
};
class CountingMouse : public FakeMouse {
 public:
  const std::uint64_t* ReportMoves() const override { return &moves; }
  std::uint64_t moves = 0;
};

TEST(InputDeviceMovesTest, LooksAreSparedOnlyWhileNothingHasMoved) {
  CountingKeyboard keyboard;
  CountingMouse mouse;
  Services services;
  services.keyboard = &keyboard;
  services.mouse = &mouse;
  InputDevice input(services);
  ZoneList zones;
  zones.AddZone(HotZone{1, 1, 80, 25, {'Y', 0}});
  KeyCode key;
  const auto read = [&] { return input.ReadInput(zones, key.character, key.scan); };

  // The counts taken after this poll are the mark for the next one, which must not read either
  // device again.
  EXPECT_FALSE(read());
  const std::size_t keyReads = keyboard.ReadCount();
  const std::size_t mouseReads = mouse.readCount;
  EXPECT_FALSE(read());
  EXPECT_EQ(keyboard.ReadCount(), keyReads) << "spared";
  EXPECT_EQ(mouse.readCount, mouseReads) << "spared";

  keyboard.Push(KeyCode{'k', 0});
  // Pushing a key leaves the count alone; without this step the poll would spare the keyboard and
  // miss the key.
  ++keyboard.moves;
  ASSERT_TRUE(read());
  EXPECT_EQ(key, (KeyCode{'k', 0}));
  mouse.Script(FakeMouse::AtCell(3, 3, FakeMouse::kLeftButton));
  ++mouse.moves;
  ASSERT_TRUE(read());
  EXPECT_EQ(key, (KeyCode{'Y', 0}));
  EXPECT_TRUE(read()) << "a held button repeats its zone key without a move";
  mouse.Script(FakeMouse::AtCell(3, 3));
  ++mouse.moves;
  EXPECT_FALSE(read());

  // A new detection reads the mouse whatever the count says.
  mouse.Script(FakeMouse::AtCell(9, 9));
  input.DetectMouse();
  EXPECT_EQ(input.MouseX(), 8 * 8);
}

TEST(InputDeviceDetectTest, NoDriverOrNoMouseMeansKeyboardOnly) {
  FakeKeyboard keyboard;
  FakeMouse mouse;
  // Set before an input object exists, because construction is what resets the mouse and learns
  // whether there is one.
  mouse.present = false;
  {
    const Services services{.keyboard = &keyboard, .mouse = &mouse};
    InputDevice input{services};
    EXPECT_FALSE(input.present);
    EXPECT_EQ(mouse.resetCount, 1u);
    input.ShowPointer();
    EXPECT_FALSE(input.ButtonDown());
    EXPECT_EQ(mouse.readCount + mouse.showCount, 0u);
  }
  const Services noDriver{.keyboard = &keyboard};  // no driver at all: nothing to call
  InputDevice input{noDriver};
  EXPECT_FALSE(input.present);
  keyboard.Push(KeyCode{'x', 0});
  ZoneList zones;
  zones.AddZone(HotZone{1, 1, 80, 25, {'Y', 0}});
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  EXPECT_TRUE(input.ReadInput(zones, character, scan));
  EXPECT_EQ(character, 'x');
  // The one key is used up, and the zone over the whole screen gives nothing without a mouse.
  EXPECT_FALSE(input.ReadInput(zones, character, scan));
}

TEST_F(InputDeviceTest, NoMouseDisablesAnInstalledMouse) {
  for (const bool noMouse : {false, true}) {
    SCOPED_TRACE(noMouse);
    // The pass with false is the control: it shows the fake mouse is detected unless the switch
    // turns it off.
    InputModule module(services, noMouse);
    EXPECT_EQ(module.device.present, !noMouse);
    EXPECT_TRUE(video.CursorVisible());
  }
}

TEST_F(InputDeviceTest, CursorShape) {
  input.CursorOff();
  EXPECT_FALSE(video.CursorVisible());
  input.CursorOn();
  EXPECT_TRUE(video.CursorVisible());
}

}  // namespace
}  // namespace type7402
