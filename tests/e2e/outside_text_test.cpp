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

#include <filesystem>
#include <fstream>
#include <functional>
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
                           int& status, const std::vector<std::string>& environment = {}) {
  TerminalDriver terminal(TYPE7402_PROGRAM, arguments, directory, environment);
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

// Every line of standard error that names outside text escapes it: each
// hostile name through each path that writes such a name.
TEST(OutsideText, EveryLineOnStandardErrorEscapesWhatCameFromOutside) {
  struct Name {
    const char* what;
    std::string planted;
    std::string shown;
  };
  const Name names[] = {
      {"a title sequence", "\x1b]0;owned\x07", "\\e]0;owned\\a"},
      {"a CSI that clears the screen",
       "\x1b[2J\x9b"
       "2J",
       "\\e[2J\\x9b"
       "2J"},
      {"a newline that forges a line", "a\ntype7402: forged", "a\\ntype7402: forged"},
      {"invalid UTF-8", "\xff\xc3(", "\\xff\\xc3("},
  };
  struct Path {
    const char* what;
    // The arguments and environment that put `name` in the line; the line
    // expected with `shown` in its place.
    std::function<std::vector<std::string>(const std::string& dir, const std::string& name)>
        arguments;
    std::function<std::string(const std::string& dir, const std::string& shown)> line;
    int status;
    bool nameInState = false;  // the name goes into XDG_STATE_HOME instead
    bool lineOfAFile = false;  // a newline there only ends the line
  };
  const Path paths[] = {
      {"the full-screen start refusing its configuration",
       [](const std::string& dir, const std::string& name) {
         return std::vector<std::string>{"--config=" + dir + "/no" + name};
       },
       [](const std::string& dir, const std::string& shown) {
         return "type7402: " + dir + "/no" + shown + ":0: No such file or directory";
       },
       2},
      {"an unknown key of the configuration",
       [](const std::string& dir, const std::string& name) {
         std::ofstream(dir + "/keys") << "k" << name << " = 1\n";
         return std::vector<std::string>{"--config=" + dir + "/keys"};
       },
       [](const std::string& dir, const std::string& shown) {
         return "type7402: " + dir + "/keys:1: unknown key k" + shown;
       },
       2, false, true},
      {"the service log that cannot be written",
       [](const std::string& dir, const std::string& name) {
         // Its directory is a file: the log is refused, the command goes on.
         std::filesystem::create_directories(dir + "/state" + name);
         std::ofstream(dir + "/state" + name + "/type7402").close();
         return std::vector<std::string>{"esn", "--port=" + dir + "/none"};
       },
       [](const std::string& dir, const std::string& shown) {
         return "type7402: service log: " + dir + "/state" + shown +
                "/type7402: a symbolic link or not a directory";
       },
       3, true},
      {"a refused log query",
       [](const std::string&, const std::string& name) {
         return std::vector<std::string>{"log", "--x" + name};
       },
       [](const std::string&, const std::string& shown) {
         return "type7402: unknown option --x" + shown + " for log";
       },
       2},
  };
  for (const Path& path : paths) {
    for (const Name& name : names) {
      if (path.lineOfAFile && name.planted.find('\n') != std::string::npos) continue;
      SCOPED_TRACE(std::string(path.what) + ", " + name.what);
      TemporaryDirectory scratch("type7402-outside");
      const std::string dir = scratch.Path();
      const std::vector<std::string> arguments = path.arguments(dir, name.planted);
      std::vector<std::string> environment;
      if (path.nameInState)
        environment.push_back("XDG_STATE_HOME=" + dir + "/state" + name.planted);
      int status = -1;
      const std::string output = TerminalOutput(arguments, dir, status, environment);
      EXPECT_EQ(status, path.status);
      EXPECT_EQ(output.find(name.planted), std::string::npos) << output;
      EXPECT_NE(output.find(path.line(dir, name.shown)), std::string::npos) << output;
    }
  }
}

}  // namespace
