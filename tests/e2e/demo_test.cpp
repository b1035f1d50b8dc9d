/*
 * Runs the program with --demo under a terminal driver and checks what appears on the screen, on
 * disk and in the process table. Each test owns a DemoRun, whose temporary directory is the state
 * home, waits for the resting form before it acts, and ends the program by Alt-X or SIGKILL. The
 * telephone's process id is read from /proc while the program still runs, since the list of
 * children goes with the parent; Ended() can then follow that id alone.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "phone_process.h"
#include "terminal_driver.h"

namespace {

namespace fs = std::filesystem;

// A state directory of its own for each demo run.
class DemoRun {
 public:
  DemoRun() {
    char pattern[] = "/tmp/type7402-demo-test-XXXXXX";
    stateHome = mkdtemp(pattern);
    directory = stateHome + "/type7402/demo";
  }
  // The tests declare the run before the terminal, so the terminal is destroyed first and its
  // directory outlives it.
  ~DemoRun() { fs::remove_all(stateHome); }
  std::unique_ptr<TerminalDriver> Start() {
    return std::make_unique<TerminalDriver>(
        TYPE7402_PROGRAM, std::vector<std::string>{"--demo"}, stateHome,
        std::vector<std::string>{"XDG_STATE_HOME=" + stateHome});
  }

  std::string stateHome;
  std::string directory;
};

// The telephone the program started: its only child.
int ChildOf(int pid) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  // Stays -1 when the list is missing or empty, so callers check for a value above 0.
  int child = -1;
  children >> child;
  return child;
}

// A process that has gone, or is only waiting to be reaped.
bool Ended(int pid, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    // A stat file that can't be opened fails the extraction and counts as ended. The third field
    // is the state, as in "4242 (name) Z"; a zombie counts too, because its parent may not have
    // reaped it yet. With 3000 ms there are 151 looks, at 0, 20 and so on up to 3000.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    if (!(stat >> pidField >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool ShowsRestingForm(TerminalDriver& terminal) {
  return terminal.WaitForText("Customer Data", 10000) &&
         terminal.Screen().find(" ERROR ") == std::string::npos;
}

TEST(Demo, FirstRunCreatesItsDirectoryAndStartsWithoutError) {
  DemoRun demo;
  auto terminal = demo.Start();
  ASSERT_TRUE(ShowsRestingForm(*terminal)) << terminal->Screen();
  EXPECT_NE(terminal->Screen().find("Country 1 used  Y"), std::string::npos) << terminal->Screen();
  const std::string configuration = ReadFile(demo.directory + "/TYPE7402.CNF");
  ASSERT_EQ(configuration.size(), 1917u);
  EXPECT_EQ(configuration.substr(0, 16), "7402CONFGP1AU*U*");
  EXPECT_TRUE(fs::exists(demo.directory + "/phone-state.txt"));

  // The telephone answers: the ESN comes from it.
  terminal->Type(keys::kF5);
  ASSERT_TRUE(terminal->WaitForText("Dec. : 82/61/03/45729", 30000)) << terminal->Screen();

  const int phone = ChildOf(terminal->Pid());
  ASSERT_GT(phone, 0);
  terminal->Pump(3000);
  terminal->Click(TerminalDriver::kColumns, TerminalDriver::kRows);
  ASSERT_TRUE(terminal->WaitForNoText("Dec. :", 5000)) << terminal->Screen();
  terminal->Type(keys::Alt('x'));
  EXPECT_EQ(terminal->WaitExit(10000), 0);
  EXPECT_TRUE(Ended(phone, 3000));
  EXPECT_EQ(ReadFile(demo.directory + "/phone.log").find("violation"), std::string::npos);
}

TEST(Demo, ALaterRunKeepsTheTechniciansConfigurationFile) {
  DemoRun demo;
  fs::create_directories(demo.directory);
  // A configuration file of an earlier run, with Country 1 not used.
  std::string configuration = "7402CONFGP1AU*U*" + std::string(1917 - 16, '\0');
  // Eight records lie 138 bytes apart from offset 93, and each holds its own number: 0 at 93, 1 at
  // 231, 7 at 1059. The rest after the 16-byte head stays zero.
  for (int r = 0; r < 8; ++r) configuration[93 + 138 * r] = static_cast<char>(r);
  { std::ofstream(demo.directory + "/TYPE7402.CNF", std::ios::binary) << configuration; }
  auto terminal = demo.Start();
  ASSERT_TRUE(ShowsRestingForm(*terminal)) << terminal->Screen();
  // A first run shows Y here, so N proves that the existing file was loaded and not replaced by a
  // new one.
  EXPECT_NE(terminal->Screen().find("Country 1 used  N"), std::string::npos) << terminal->Screen();
  terminal->Type(keys::Alt('x'));
  EXPECT_EQ(terminal->WaitExit(10000), 0);
}

// The demo directory is $XDG_STATE_HOME/type7402/demo when that is an
// absolute path, and ~/.local/state/type7402/demo otherwise.
TEST(Demo, ItsDirectoryFollowsTheStateHome) {
  struct Case {
    const char* name;
    std::string stateHome;  // relative to the run's temporary directory
    std::string directory;
  };
  const Case cases[] = {
      {"absolute", "/state", "/state/type7402/demo"},
      {"empty", "", "/.local/state/type7402/demo"},
      {"relative", "state", "/.local/state/type7402/demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoRun demo;
    // Only "/state" gets the temporary directory in front; the empty and the relative value reach
    // the program unchanged.
    const std::string stateHome =
        c.stateHome.starts_with('/') ? demo.stateHome + c.stateHome : c.stateHome;
    // HOME points into the temporary directory too, so the fallback cases write there and not into
    // the real home.
    TerminalDriver terminal(TYPE7402_PROGRAM, {"--demo"}, demo.stateHome,
                            {"XDG_STATE_HOME=" + stateHome, "HOME=" + demo.stateHome});
    ASSERT_TRUE(ShowsRestingForm(terminal)) << terminal.Screen();
    EXPECT_EQ(ReadFile(demo.stateHome + c.directory + "/TYPE7402.CNF").size(), 1917u);
    terminal.Type(keys::Alt('x'));
    EXPECT_EQ(terminal.WaitExit(10000), 0);
  }
}

TEST(Demo, TheTelephoneEndsWhenTheProgramIsKilled) {
  DemoRun demo;
  auto terminal = demo.Start();
  ASSERT_TRUE(ShowsRestingForm(*terminal)) << terminal->Screen();
  const int phone = ChildOf(terminal->Pid());
  ASSERT_GT(phone, 0);
  // SIGKILL can't be caught, so the program gets no chance to stop the telephone itself.
  kill(terminal->Pid(), SIGKILL);
  terminal->WaitExit(5000);
  EXPECT_TRUE(Ended(phone, 3000));
}

}  // namespace
