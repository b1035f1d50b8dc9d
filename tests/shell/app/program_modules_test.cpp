/*
 * Builds the program's modules on fake devices and checks what construction leaves on the screen
 * and in the settings, and in which order destruction undoes it. The fixture hands one set of
 * fakes to the modules through a record of pointers. The serial driver and the mouse append to one
 * shared log before they pass the call on, so the log shows how their calls interleave. The exit
 * steps run when the modules go out of scope, so the test ends that scope before it looks at the
 * log.
 */
#include "shell/app/program_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/port/serial_port_service.h"
#include "shell/command_line/options.h"
#include "support/fake_keyboard.h"
#include "support/fake_mouse.h"
#include "support/memory_serial_driver.h"
#include "support/screen_text.h"
#include "support/virtual_clock.h"
#include "ui/menu/menu_tree.h"

namespace type7402 {
namespace {

// The order in which the exit steps reach the platform.
using ExitLog = std::vector<std::string>;

// The backdrop of a monochrome screen has attribute 0x07 too, so the attributes alone do not prove
// a clear; the text must also hold nothing but line breaks.
bool ScreenCleared(const VideoMemory& video) {
  return AllAttributes(video, 1, 1, kScreenColumns, kScreenRows, 0x07) &&
         ScreenText(video).find_first_not_of('\n') == std::string::npos;
}

class LoggingSerialDriver : public MemorySerialDriver {
 public:
  LoggingSerialDriver(VirtualClock& givenClock, ExitLog& givenLog)
      : MemorySerialDriver(givenClock), log(givenLog) {}
  std::uint8_t DriverClose(std::uint8_t port) override {
    log.push_back("close port " + std::to_string(port));
    return MemorySerialDriver::DriverClose(port);
  }

 private:
  ExitLog& log;
};

class LoggingMouse : public FakeMouse {
 public:
  LoggingMouse(const VideoMemory& screen, ExitLog& givenLog) : video(screen), log(givenLog) {}
  void HidePointer() override {
    log.push_back(ScreenCleared(video) ? "mouse hidden on a cleared screen"
                                       : "mouse hidden on the backdrop");
    FakeMouse::HidePointer();
  }

 private:
  const VideoMemory& video;
  ExitLog& log;
};

class ProgramModulesTest : public ::testing::Test {
 protected:
  // Declared first because the serial driver and the mouse hold references to it; members are
  // built in this order and destroyed in reverse.
  ExitLog exitLog;
  VirtualClock clock;
  LoggingSerialDriver serial{clock, exitLog};
  FakeKeyboard keyboard;
  VideoMemory video;
  LoggingMouse mouse{video, exitLog};
  const Services services{
      .serial = &serial, .clock = &clock, .keyboard = &keyboard, .mouse = &mouse, .video = &video};
};

TEST_F(ProgramModulesTest, StartUpStepsTakeTheirSwitches) {
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    bool monochromeAdapter;
    std::uint8_t backdrop;
    bool monoMenus;
    bool mousePresent;
  };
  const Case cases[] = {
      {"plain", {}, false, 0x17, false, true},
      {"switches", {"/m", "/nm", "/D07"}, false, 0x07, true, false},
      {"monochrome terminal", {}, true, 0x07, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramModules modules(ParseOptions(c.parameters).settings, c.monochromeAdapter, services);
    EXPECT_EQ(video.CellAt(1, 2).character, kBackdropChar);
    EXPECT_EQ(video.CellAt(80, 25).attribute, c.backdrop);
    EXPECT_EQ(modules.TheScreen().menuColors.barBack,
              c.monoMenus ? kMonoMenuColors.barBack : kColorMenuColors.barBack);
    EXPECT_EQ(modules.Input().present, c.mousePresent);
  }
}

TEST_F(ProgramModulesTest, ExitStepsRunInReverseOrder) {
  SerialPortService service{services};
  {
    ProgramModules modules(Settings{}, false, services);
    service.SetPortTable(&modules.Ports());
    ASSERT_TRUE(service.OpenPort(2));
    modules.Input().ShowPointer();
    // Drops whatever start-up and showing the pointer have logged, so only the entries made at the
    // closing brace are compared.
    exitLog.clear();
  }
  const std::vector<std::string> expected = {"close port 2", "mouse hidden on a cleared screen"};
  EXPECT_EQ(exitLog, expected);
  EXPECT_FALSE(serial.IsOpen(2));
  EXPECT_TRUE(ScreenCleared(video));
}

}  // namespace
}  // namespace type7402
