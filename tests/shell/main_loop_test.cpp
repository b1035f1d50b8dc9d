#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "phone/service_app.h"
#include "platform/command_line.h"
#include "platform/key_code.h"
#include "shell/data_directory.h"
#include "shell/program_modules.h"
#include "support/fake_keyboard.h"
#include "support/fixed_calendar.h"
#include "support/memory_serial_driver.h"
#include "support/scoped_platform.h"
#include "support/screen_text.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

namespace fs = std::filesystem;

constexpr KeyCode kEnter{13, 0};
constexpr KeyCode kEscKey{27, 0};
constexpr KeyCode kAltX{0, 0x2D};  // Quit
constexpr KeyCode kDigit2{'2', 0};
constexpr KeyCode kAltO{0, 0x18};  // Select COM port
constexpr KeyCode kF1{0, 0x3B};    // About
constexpr KeyCode kF5{0, 0x3F};    // Show ESN

// What is on top of the screen when a key is pressed, newest box first.
constexpr const char* kScreenMarks[] = {
    "Unable to open Comport.", "Unable to open LOAD file.",
    "No response from mobile", " ABOUT ",
    "SELECT COM PORT",         "Customer Data",
};

// Far enough apart for every time-out of an operation without a telephone.
constexpr std::uint64_t kKeySpacingUs = 30'000'000;

// The main loop over the program's own description files, in an empty
// working directory, with the technician's keys pressed well apart.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "type7402-main-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    workDir = pattern;
    previousDir = fs::current_path();
    fs::current_path(workDir);
    SetDataDirectory(TYPE7402_BUILD_DIR "/data");
    Platform().mouse = nullptr;
  }
  void TearDown() override {
    fs::current_path(previousDir);
    fs::remove_all(workDir);
    SetDataDirectory("");
    SetCommandLine({});
  }

  // Runs the whole main loop; returns the screen seen at each key.
  std::vector<std::string> Run(const std::vector<std::string>& parameters,
                               const std::vector<KeyCode>& keys) {
    SetCommandLine(parameters);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      clock.ScheduleIn((i + 1) * kKeySpacingUs, [this, &seen, key = keys[i]] {
        std::string mark = "?";
        for (const char* text : kScreenMarks) {
          if (FindText(video, text)) {
            mark = text;
            break;
          }
        }
        seen.push_back(mark);
        keyboard.Push(key);
      });
    }
    ProgramModules modules(false, serial);
    ServiceApp app;
    app.MainLoop();
    return seen;
  }
  std::vector<std::string> Opens() const {
    std::vector<std::string> opens;
    for (const std::string& call : serial.calls) {
      if (call.starts_with("open ")) opens.push_back(call);
    }
    return opens;
  }

  fs::path workDir;
  fs::path previousDir;
  VirtualClock clock;
  MemorySerialDriver serial{clock};
  FakeKeyboard keyboard;
  VideoMemory video;
  FixedCalendar calendar;
  ScopedPlatform platform{{nullptr, &clock, &keyboard, nullptr, &video, &calendar}};
};

TEST_F(MainLoopTest, PortChoiceAtStartThenTheRestingFormUntilQuit) {
  const std::string com1 = "open 1 4000 2000 0 0";
  const std::string com2 = "open 2 4000 2000 0 0";
  struct Case {
    const char* name;
    std::vector<std::string> parameters;
    bool com1Present;
    std::vector<KeyCode> keys;
    std::vector<std::string> screens;
    std::vector<std::string> opens;
  };
  const Case cases[] = {
      {"/com1 wins over /com2",
       {"/COM2", "/com1", "/E"},
       true,
       {kEnter, kAltX},
       {"Unable to open LOAD file.", "Customer Data"},
       {com1}},
      {"/com12 holds /com1",
       {"/com12", "/E"},
       true,
       {kEnter, kAltX},
       {"Unable to open LOAD file.", "Customer Data"},
       {com1}},
      {"/com2",
       {"/com2", "/E"},
       true,
       {kEnter, kAltX},
       {"Unable to open LOAD file.", "Customer Data"},
       {com2}},
      {"no switch: Esc opens nothing",
       {"/E"},
       true,
       {kEscKey, kEnter, kAltX},
       {"SELECT COM PORT", "Unable to open LOAD file.", "Customer Data"},
       {}},
      {"no switch: 2 opens COM2",
       {"/E"},
       true,
       {kDigit2, kEnter, kAltX},
       {"SELECT COM PORT", "Unable to open LOAD file.", "Customer Data"},
       {com2}},
      {"a port that cannot open",
       {"/com1", "/E"},
       false,
       {kEnter, kEnter, kAltX},
       {"Unable to open Comport.", "Unable to open LOAD file.", "Customer Data"},
       {com1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serial.calls.clear();
    serial.present[0] = c.com1Present;
    EXPECT_EQ(Run(c.parameters, c.keys), c.screens);
    EXPECT_EQ(Opens(), c.opens);
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
}

TEST_F(MainLoopTest, ShortcutsFromTheRestingFormRunTheirOperationAndComeBack) {
  const std::vector<std::string> start = {"SELECT COM PORT", "Unable to open LOAD file."};
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // after Esc in the port box and Enter on the load error
    std::vector<std::string> screens;
    std::vector<std::string> opens;
  };
  const Case cases[] = {
      {"About", {kF1, kEnter, kAltX}, {"Customer Data", " ABOUT ", "Customer Data"}, {}},
      {"ESN without a port",
       {kF5, kEnter, kAltX},
       {"Customer Data", "No response from mobile", "Customer Data"},
       {}},
      {"port choice from the menu",
       {kAltO, kDigit2, kAltX},
       {"Customer Data", "SELECT COM PORT", "Customer Data"},
       {"open 2 4000 2000 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serial.calls.clear();
    std::vector<KeyCode> keys = {kEscKey, kEnter};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    std::vector<std::string> screens = start;
    screens.insert(screens.end(), c.screens.begin(), c.screens.end());
    EXPECT_EQ(Run({"/E"}, keys), screens);
    EXPECT_EQ(Opens(), c.opens);
  }
}

TEST_F(MainLoopTest, MissingDescriptionFilesEndTheLoopAtOnce) {
  SetDataDirectory(workDir.string());
  EXPECT_TRUE(Run({"/com1"}, {}).empty());
  EXPECT_TRUE(Opens().empty());
  EXPECT_TRUE(video.CursorVisible());
  EXPECT_EQ(clock.IdleWaitCount(), 0u);
}

}  // namespace
}  // namespace type7402
