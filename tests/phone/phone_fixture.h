#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "link/protocol/block_protocol.h"
#include "phone/app/service_app.h"
#include "platform/key_code.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "platform/video_memory.h"
#include "support/fake_mouse.h"
#include "support/fixed_calendar.h"
#include "support/memory_serial_driver.h"
#include "support/screen_text.h"
#include "support/scripted_phone.h"
#include "support/virtual_clock.h"
#include "ui/input/input_device.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_window.h"

namespace type7402 {

// A technician who reads the screen before each key: a key is given only to
// a read that follows an empty one (since the key was pushed or the last key
// given), so the key waits that first throw away what was typed ahead still
// get it, and the screen is captured at the moment each key is pressed (the
// error box, the verdicts, the prompt). Made impatient it gives a key to
// the first read after it was pushed, as a plain keyboard does.
class PatientKeyboard : public Keyboard {
 public:
  explicit PatientKeyboard(const VideoMemory& givenVideo) : video(givenVideo) {}

  bool ReadKey(KeyCode& key) override {
    if (keys.empty() || (patient && !ready)) {
      ready = true;
      return false;
    }
    key = keys.front();
    keys.pop_front();
    ready = false;
    if (key == kKeyInsert) insertActive = !insertActive;
    screens.push_back(ScreenText(video));
    return true;
  }
  bool InsertActive() const override { return insertActive; }

  void Push(std::initializer_list<KeyCode> list) {
    keys.insert(keys.end(), list);
    ready = false;
  }
  void Type(std::string_view text) {
    for (char c : text) keys.push_back(KeyCode{static_cast<std::uint8_t>(c), 0});
    ready = false;
  }
  std::size_t Pending() const { return keys.size(); }

  bool insertActive = false;
  bool patient = true;
  std::vector<std::string> screens;

 private:
  const VideoMemory& video;
  std::deque<KeyCode> keys;
  bool ready = false;
};

// The application object on the in-memory line with a scripted telephone,
// a captured screen, the patient technician and a fixed date. COM1 is open.
class PhoneTest : public ::testing::Test {
 protected:
  PhoneTest() {
    textScreen.instantWindows = true;
    app->Link().Port().SetPortTable(&ports);
    clock.limitUs = 30ull * 60ull * 1000000ull;  // a lost key ends the test, not the run
  }
  void SetUp() override { ASSERT_TRUE(app->Link().Port().OpenPort(1)); }

  // The screen when the n-th key was pressed (from 0), or "" when there
  // were not that many keys.
  std::string ScreenAtKey(std::size_t n) const {
    return n < keyboard.screens.size() ? keyboard.screens[n] : std::string();
  }
  static bool Shows(const std::string& screen, std::string_view text) {
    return screen.find(text) != std::string::npos;
  }
  // Row `row` of a captured screen, padded to 80 columns.
  static std::string Row(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    for (int r = 1; r <= row; ++r) std::getline(in, line);
    line.resize(80, ' ');
    return line;
  }

  // What an exchange left on the line: only the test-mode request when the
  // telephone did not answer it, otherwise the exchange's end last.
  void ExpectExchangeClosed(bool answeredTestMode) const {
    const std::vector<std::uint8_t> sent = driver.SentBytes();
    if (!answeredTestMode) {
      EXPECT_EQ(sent, (std::vector<std::uint8_t>{0xDF, 0xDF, 0xDF}));
      return;
    }
    const std::vector<std::uint8_t> end = {0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC};
    ASSERT_GE(sent.size(), end.size());
    EXPECT_TRUE(std::equal(end.begin(), end.end(), sent.end() - 6));
  }
  // Lets the telephone finish what it was sending, so that the next case
  // starts on a quiet line.
  void SettleLine() {
    clock.AdvanceUs(60'000'000);
    driver.onSend = nullptr;
  }

  // A telephone of its own for one case of a table, on a cleared line and
  // with the screens seen so far dropped; `script` sets up its answers.
  std::unique_ptr<ScriptedPhone> FreshPhone(const std::function<void(ScriptedPhone&)>& script) {
    driver.ClearWire();
    keyboard.screens.clear();
    auto fresh = std::make_unique<ScriptedPhone>(clock, driver);
    script(*fresh);
    return fresh;
  }

  VideoMemory video;
  PatientKeyboard keyboard{video};
  FakeMouse mouse;
  VirtualClock clock;
  MemorySerialDriver driver{clock};
  FixedCalendar calendar{Date{2010, 1, 20}};
  const Services services{.serial = &driver,
                          .clock = &clock,
                          .keyboard = &keyboard,
                          .mouse = &mouse,
                          .video = &video,
                          .calendar = &calendar};
  InputModule inputModule{services};
  Screen textScreen{.video = &video};
  PortTable ports;
  ScriptedPhone phone{clock, driver};
  std::unique_ptr<ServiceApp> app =
      std::make_unique<ServiceApp>(Settings{}, services, textScreen, inputModule.device);
};

}  // namespace type7402
