// Text from outside the program reaches the terminal escaped: a window-title
// sequence planted in a file name, a device path and the name of the
// process holding a device comes out as "\e]0;...\a", never as the bytes
// that would retitle the window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "program_run.h"

namespace {

constexpr const char* kPlanted = "\x1b]0;owned\x07";
constexpr const char* kShown = "\\e]0;owned\\a";
// The screen and the panel below it, the status line first.
constexpr int kPanelRows = 30;

// Runs the program in a terminal until it ends; everything it wrote there.
std::string TerminalOutput(const std::vector<std::string>& arguments, const std::string& directory,
                           int& status) {
  TerminalDriver terminal(TYPE7402_PROGRAM, arguments, directory);
  status = terminal.WaitExit(20000);
  terminal.Pump(100);
  return terminal.Output();
}

// A process named `name` that holds an exclusive flock on `device` until
// it is killed.
pid_t HoldDevice(const std::string& device, const char* name) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    prctl(PR_SET_NAME, name);
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(1);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  const bool held = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (!held) {
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST(OutsideText, PlantedEscapeSequencesReachTheTerminalEscaped) {
  TemporaryDirectory scratch("type7402-outside");
  ASSERT_FALSE(scratch.Path().empty());
  const std::string device = scratch.Path() + "/tty" + kPlanted;
  const std::string file = std::string("X") + kPlanted + ".CNF";

  int ptyMaster = -1;
  int ptySlave = -1;
  char slaveName[256] = {};
  ASSERT_EQ(openpty(&ptyMaster, &ptySlave, slaveName, nullptr, nullptr), 0);
  ASSERT_EQ(chmod(slaveName, 0666), 0);
  const pid_t holder = HoldDevice(slaveName, kPlanted);
  ASSERT_GT(holder, 0);

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string line;  // as the terminal must show it
  };
  const Case cases[] = {
      {"a device path in a batch failure line",
       {"esn", "--port=" + device},
       3,
       "type7402: " + scratch.Path() + "/tty" + kShown +
           ": Unable to open Comport. (No such file or directory)"},
      {"a file name in a refusal", {"--dump", file}, 2, std::string("X") + kShown + ".CNF"},
      {"a holder's process name in the busy hint",
       {"esn", std::string("--port=") + slaveName},
       3,
       std::string("type7402: hint: ") + slaveName + " is held by process " +
           std::to_string(holder) + " (" + kShown + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = -1;
    const std::string output = TerminalOutput(c.arguments, scratch.Path(), status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(output.find(kPlanted), std::string::npos) << output;
    EXPECT_NE(output.find(c.line), std::string::npos) << output;
  }

  // The full-screen program's status line names the device it could not open.
  {
    TerminalDriver terminal(TYPE7402_PROGRAM, {"/com1", "--com1=" + device}, scratch.Path(), {}, {},
                            kPanelRows);
    EXPECT_TRUE(terminal.WaitForText(std::string("tty") + kShown, 10000)) << terminal.Screen();
    EXPECT_EQ(terminal.Output().find(kPlanted), std::string::npos);
    kill(terminal.Pid(), SIGTERM);
    terminal.WaitExit(10000);
  }

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ptyMaster);
  close(ptySlave);
}

}  // namespace
