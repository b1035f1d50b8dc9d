#include "shell/app/main_loop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "phone/app/service_app.h"
#include "platform/key_code.h"
#include "shell/app/data_directory.h"
#include "shell/app/program_modules.h"
#include "shell/command_line/options.h"
#include "support/fake_keyboard.h"
#include "support/fixed_calendar.h"
#include "support/memory_serial_driver.h"
#include "support/screen_text.h"
#include "support/temporary_directory.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

namespace fs = std::filesystem;

constexpr KeyCode kAltX = AltLetterKey('X');  // Quit
constexpr KeyCode kDigit2{'2', 0};
constexpr KeyCode kAltO = AltLetterKey('O');  // Select COM port
constexpr KeyCode kF1 = FunctionKey(1);       // About
constexpr KeyCode kF5 = FunctionKey(5);       // Show ESN
constexpr KeyCode kAltQ = AltLetterKey('Q');  // the item of the extra menu below
constexpr KeyCode kF3 = FunctionKey(3);       // Program telephone
constexpr KeyCode kAltC = AltLetterKey('C');  // Clear the short numbers
constexpr KeyCode kAltT = AltLetterKey('T');  // the Telephone title

// What is on top of the screen when a key is pressed, newest box first.
constexpr const char* kScreenMarks[] = {
    "Memory is modified!",
    "Texts blank in memory: the",
    "Unable to open Comport.",
    "Unable to open LOAD file.",
    "No response from mobile",
    " ABOUT ",
    "SELECT COM PORT",
    "Are you sure (Y/N) ?",
    "Read             F2",  // the Telephone pull-down
    "Customer Data",
    "Nothing",  // the pull-down of the extra menu
};

// `first`, then `then`.
template <typename T>
std::vector<T> Joined(std::vector<T> first, const std::vector<T>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// Far enough apart for every time-out of an operation without a telephone.
constexpr std::uint64_t kKeySpacingUs = 30'000'000;

// The main loop over the program's own description files, in an empty
// working directory, with the technician's keys pressed well apart.
class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(workDir.empty());
    previousDir = fs::current_path();
    fs::current_path(workDir);
  }
  void TearDown() override { fs::current_path(previousDir); }

  // Runs the whole main loop; returns the screen seen at each key.
  std::vector<std::string> Run(const std::vector<std::string>& parameters,
                               const std::vector<KeyCode>& keys) {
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
    Settings settings = ParseOptions(parameters).settings;
    settings.dataDirectory = dataDirectory;
    ProgramModules modules(settings, false, services);
    ServiceApp app(settings, services, modules.TheScreen(), modules.Input());
    ranToQuit = RunMainLoop(app);
    startFailure = app.StartFailure();
    return seen;
  }
  std::vector<std::string> Opens() const {
    std::vector<std::string> opens;
    for (const std::string& call : serial.calls) {
      if (call.starts_with("open ")) opens.push_back(call);
    }
    return opens;
  }

  TemporaryDirectory scratch{"type7402-main"};
  fs::path workDir = scratch.Path();
  fs::path previousDir;
  std::string dataDirectory = TYPE7402_BUILD_DIR "/data";
  bool ranToQuit = false;
  std::string startFailure;
  VirtualClock clock;
  MemorySerialDriver serial{clock};
  FakeKeyboard keyboard;
  VideoMemory video;
  FixedCalendar calendar;
  const Services services{.serial = &serial,
                          .clock = &clock,
                          .keyboard = &keyboard,
                          .video = &video,
                          .calendar = &calendar};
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
       {kKeyEnter, kAltX},
       {"Unable to open LOAD file.", "Customer Data"},
       {com1}},
      {"/com12 holds /com1",
       {"/com12", "/E"},
       true,
       {kKeyEnter, kAltX},
       {"Unable to open LOAD file.", "Customer Data"},
       {com1}},
      {"/com2",
       {"/com2", "/E"},
       true,
       {kKeyEnter, kAltX},
       {"Unable to open LOAD file.", "Customer Data"},
       {com2}},
      {"no switch: Esc opens nothing",
       {"/E"},
       true,
       {kKeyEsc, kKeyEnter, kAltX},
       {"SELECT COM PORT", "Unable to open LOAD file.", "Customer Data"},
       {}},
      {"no switch: 2 opens COM2",
       {"/E"},
       true,
       {kDigit2, kKeyEnter, kAltX},
       {"SELECT COM PORT", "Unable to open LOAD file.", "Customer Data"},
       {com2}},
      {"a port that cannot open",
       {"/com1", "/E"},
       false,
       {kKeyEnter, kKeyEnter, kAltX},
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
      {"About", {kF1, kKeyEnter, kAltX}, {"Customer Data", " ABOUT ", "Customer Data"}, {}},
      {"ESN without a port",
       {kF5, kKeyEnter, kAltX},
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
    EXPECT_EQ(Run({"/E"}, Joined({kKeyEsc, kKeyEnter}, c.keys)), Joined(start, c.screens));
    EXPECT_EQ(Opens(), c.opens);
  }
}

// A shortcut typed while an operation asks its question: after menu 2 the
// selection is looked at again, so Quit ends the program there; after the
// other menus the resting form comes back whatever was chosen.
TEST_F(MainLoopTest, QuitTypedDuringAnOperationEndsOnlyAfterMenu2) {
  const std::vector<std::string> start = {"SELECT COM PORT", "Unable to open LOAD file."};
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;  // after Esc in the port box and Enter on the load error
    std::vector<std::string> screens;
  };
  const Case cases[] = {
      // Memory holds no texts: Program's first question is the warning.
      {"menu 2: program, Quit at its question",
       {kF3, kAltX},
       {"Customer Data", "Texts blank in memory: the"}},
      {"menu 4: clear, Quit at its question",
       {kAltC, kAltX, kAltX},
       {"Customer Data", "Are you sure (Y/N) ?", "Customer Data"}},
      {"menu 5: Quit in the port box",
       {kAltO, kAltX, kAltX},
       {"Customer Data", "SELECT COM PORT", "Customer Data"}},
      {"a title's key gives item 0: the menu bar runs, then Quit",
       {kAltT, kAltX},
       {"Customer Data", "Read             F2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run({"/E"}, Joined({kKeyEsc, kKeyEnter}, c.keys)), Joined(start, c.screens));
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
}

// With an edit in memory Quit asks first: N and Esc go back to the resting
// form, Y ends the run.
TEST_F(MainLoopTest, QuitWithEditsAsksFirst) {
  const std::vector<std::string> start = {"SELECT COM PORT", "Unable to open LOAD file."};
  // "Y" into the first field of form 1, "Country 1 used".
  const std::vector<KeyCode> edit = {{'y', 0}};
  const std::vector<std::string> editing(edit.size(), "Customer Data");
  struct Case {
    const char* name;
    KeyCode back;
  };
  for (const Case& c : {Case{"N", {'n', 0}}, Case{"Esc", kKeyEsc}}) {
    SCOPED_TRACE(c.name);
    const std::vector<KeyCode> keys =
        Joined(Joined({kKeyEsc, kKeyEnter}, edit), {kAltX, c.back, kAltX, {'y', 0}});
    const std::vector<std::string> screens =
        Joined(Joined(start, editing),
               {"Customer Data", "Memory is modified!", "Customer Data", "Memory is modified!"});
    EXPECT_EQ(Run({"/E"}, keys), screens);
    EXPECT_TRUE(ranToQuit);
    EXPECT_EQ(keyboard.Pending(), 0u);
  }
}

// The program's menu with a sixth title, which has no operations: its one
// item (Alt-Q) chosen from the resting form must leave the menu loop waiting
// for the technician with that pull-down open, not dispatch the same
// selection again and again.
TEST_F(MainLoopTest, AMenuWithoutOperationsWaitsInTheMenuBar) {
  using Record = std::array<std::uint8_t, 38>;
  // key char, key scan, col, row, kind, ident, text (length + 20), hot letter, shown
  const Record extraItem = {0,   0x10, 2, 0, 0, 0, 1, 1, 0, 7, 'N', 'o', 't', 'h', 'i', 'n',
                            'g', 0,    0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0,   'Q', 1};
  const Record extraTitle = {0,   0x11, 60, 0, 1, 0, 0, 6, 0, 7, ' ', 'E', 'x', 't', 'r', 'a',
                             ' ', 0,    0,  0, 0, 0, 0, 0, 0, 0, 0,   0,   0,   0,   'W', 1};
  {
    std::ofstream menu(workDir / "TYPE7402.MNU", std::ios::binary);
    menu.write(reinterpret_cast<const char*>(extraItem.data()), extraItem.size());
    menu.write(reinterpret_cast<const char*>(extraTitle.data()), extraTitle.size());
    std::ifstream own(TYPE7402_BUILD_DIR "/data/TYPE7402.MNU", std::ios::binary);
    menu << own.rdbuf();
  }
  const std::vector<std::string> screens = {"SELECT COM PORT", "Unable to open LOAD file.",
                                            "Customer Data", "Nothing"};
  EXPECT_EQ(Run({"/E"}, {kKeyEsc, kKeyEnter, kAltQ, kAltX}), screens);
}

// A description file that cannot be used ends the loop before anything is
// drawn or opened, with the line that says which file, where it was looked
// for and why.
TEST_F(MainLoopTest, AnUnusableDescriptionFileEndsTheLoopAtOnceAndSaysWhy) {
  const std::string here = workDir.string();
  const std::string data = TYPE7402_BUILD_DIR "/data";
  struct Case {
    const char* name;
    std::string dataDirectory;
    std::string fieldFileBytes;  // written to the working directory unless empty
    std::string line;
  };
  const Case cases[] = {
      {"menu file nowhere", here, "",
       "TYPE7402.MNU: No such file or directory (looked in " + here + ", then " + here + ")"},
      {"edit-field file cut inside its first record", data, std::string(75, '\0'),
       "TYPE7402.EDT in " + here + ": truncated record (looked in " + here + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dataDirectory = c.dataDirectory;
    if (!c.fieldFileBytes.empty()) std::ofstream(workDir / "TYPE7402.EDT") << c.fieldFileBytes;
    EXPECT_TRUE(Run({"/com1"}, {}).empty());
    EXPECT_FALSE(ranToQuit);
    EXPECT_EQ(startFailure, c.line);
    EXPECT_TRUE(Opens().empty());
    EXPECT_TRUE(video.CursorVisible());
    EXPECT_EQ(clock.IdleWaitCount(), 0u);
  }
}

}  // namespace
}  // namespace type7402
