#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/port/serial_port_service.h"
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
#include "support/temporary_directory.h"
#include "support/virtual_clock.h"
#include "ui/input/input_device.h"
#include "ui/screen/screen.h"
#include "ui/screen/text_window.h"

namespace type7402::golden {

// A technician who reads the screen before each key: a key goes only to a
// read that follows an empty one, so the waits that first throw away what
// was typed ahead still get it, and the screen is kept as it was when each
// key was pressed (the error box, the verdicts).
class PatientKeyboard : public Keyboard {
 public:
  explicit PatientKeyboard(const VideoMemory& givenVideo) : video(givenVideo) {}

  bool ReadKey(KeyCode& key) override {
    if (keys.empty() || !ready) {
      ready = true;
      return false;
    }
    key = keys.front();
    keys.pop_front();
    ready = false;
    screens.push_back(ScreenText(video));
    return true;
  }
  bool InsertActive() const override { return false; }

  void Push(std::initializer_list<KeyCode> list) {
    keys.insert(keys.end(), list);
    ready = false;
  }
  void Type(std::string_view text) {
    for (char c : text) keys.push_back(KeyCode{static_cast<std::uint8_t>(c), 0});
    ready = false;
  }

  std::vector<std::string> screens;

 private:
  const VideoMemory& video;
  std::deque<KeyCode> keys;
  bool ready = false;
};

// A fresh directory that is the current one while the bench lives, so that
// the file names the prompts offer land in it.
class BenchDirectory {
 public:
  BenchDirectory() : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~BenchDirectory() { std::filesystem::current_path(previous); }
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;

  void Put(const std::string& name, std::string_view content) const {
    std::ofstream(path / name, std::ios::binary) << content;
  }
  std::optional<std::string> Get(const std::string& name) const {
    std::ifstream in(path / name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  TemporaryDirectory directory{"type7402-golden"};
  std::filesystem::path path = directory.Path();
  std::filesystem::path previous;
};

// Everything one recording runs on, new for each: the program on COM1 of
// the in-memory line at virtual time zero, the scripted telephone, a blank
// screen, the patient technician, a fixed date and an empty directory.
struct GoldenBench {
  GoldenBench() {
    textScreen.instantWindows = true;
    clock.limitUs = 30ull * 60ull * 1000000ull;  // a missing key ends the run, not the suite
    opened = app->Link().Port().OpenPort(1);
  }

  BenchDirectory dir;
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
  ScriptedPhone phone{clock, driver};
  std::unique_ptr<ServiceApp> app =
      std::make_unique<ServiceApp>(Settings{}, services, textScreen, inputModule.device);
  bool opened = false;
};

}  // namespace type7402::golden
