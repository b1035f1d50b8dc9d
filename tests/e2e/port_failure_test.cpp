// Why a port would not open, through the real driver: after the terminal is
// given back, one block on stderr per port whose last open failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(text.substr(from, end - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

// A pseudo-terminal pair, the slave being the device under test.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  std::string path;
  int master = -1;
  int slave = -1;
};

class PortFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.Path().empty());
    // The program may run as another user: it must be able to work here.
    ASSERT_EQ(chmod(scratch.Path().c_str(), 0755), 0);
    if (geteuid() == 0) {
      // Root opens what the mode forbids and takes what TIOCEXCL keeps: the
      // program runs as nobody instead. Nobody may not reach the build tree
      // (a clone in root's mode-700 home), so it runs an installed copy
      // here: bin/type7402 and its data in share/type7402; nor root's home,
      // so it gets a home of its own.
      namespace fs = std::filesystem;
      const fs::path prefix = scratch.Path() + "/prefix";
      fs::create_directories(prefix / "bin");
      fs::create_directories(prefix / "share" / "type7402");
      fs::copy_file(TYPE7402_PROGRAM, prefix / "bin" / "type7402");
      ASSERT_EQ(chmod((prefix / "bin" / "type7402").c_str(), 0755), 0);
      for (const char* name : {"TYPE7402.MNU", "TYPE7402.EDT"}) {
        const fs::path copy = prefix / "share" / "type7402" / name;
        fs::copy_file(fs::path(TYPE7402_BUILD_DIR) / "data" / name, copy);
        ASSERT_EQ(chmod(copy.c_str(), 0644), 0) << copy;
      }
      for (const fs::path& dir :
           {prefix, prefix / "bin", prefix / "share", prefix / "share" / "type7402"}) {
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0) << dir;
      }
      const fs::path home = scratch.Path() + "/home";
      fs::create_directories(home);
      ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
      std::ofstream(Unprivileged())
          << "#!/bin/sh\nexec env -u XDG_CONFIG_HOME -u XDG_STATE_HOME HOME=" << home.string()
          << " setpriv --reuid=65534 --regid=65534 --clear-groups "
          << (prefix / "bin" / "type7402").string() << " \"$@\"\n";
      ASSERT_EQ(chmod(Unprivileged().c_str(), 0755), 0);
    }
  }

  std::string Unprivileged() const {
    return geteuid() == 0 ? scratch.Path() + "/as-nobody" : TYPE7402_PROGRAM;
  }

  // Starts the program on COM1 = `device`, lets it fail, quits through the
  // menu and returns the lines of its standard error.
  std::vector<std::string> RunOn(const std::string& device, const std::string& program) {
    const std::string errorFile = scratch.Path() + "/stderr.txt";
    TerminalDriver terminal(program, {"/com1", "--com1=" + device}, scratch.Path(), {}, errorFile);
    EXPECT_TRUE(terminal.WaitForText("Unable to open Comport.", 10000)) << terminal.Screen();
    for (const char* box : {"Unable to open Comport.", "Unable to open LOAD file."}) {
      for (int tries = 0; tries < 50 && terminal.Screen().find(box) != std::string::npos; ++tries) {
        terminal.Click(TerminalDriver::kColumns, TerminalDriver::kRows);
        terminal.Pump(200);
      }
    }
    EXPECT_EQ(ReadFile(errorFile), "") << "nothing said while the screen is up";
    terminal.Type(keys::Alt('x'));
    EXPECT_EQ(terminal.WaitExit(10000), 0);
    EXPECT_FALSE(terminal.AltScreen());
    return Lines(ReadFile(errorFile));
  }

  TemporaryDirectory scratch{"type7402-port"};
};

TEST_F(PortFailure, AMissingPathListsTheDevicesPresent) {
  const std::string device = scratch.Path() + "/ttyUSB9";
  const std::vector<std::string> lines = RunOn(device, TYPE7402_PROGRAM);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "type7402: COM1 " + device + ": No such file or directory");
  EXPECT_TRUE(lines[1] == "type7402: hint: serial devices present:" ||
              lines[1] == "type7402: hint: no serial device found: is the adapter plugged in?")
      << lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("type7402: hint:   --com1=/dev/", 0), 0u) << lines[i];
  }
}

TEST_F(PortFailure, ARegularFileIsNotASerialDevice) {
  const std::string device = scratch.Path() + "/notes.txt";
  std::ofstream(device) << "not a telephone\n";
  EXPECT_EQ(
      RunOn(device, TYPE7402_PROGRAM),
      (std::vector<std::string>{"type7402: COM1 " + device + ": Inappropriate ioctl for device",
                                "type7402: hint: " + device + " is not a serial device"}));
}

TEST_F(PortFailure, ADeviceOfMode000IsRootsOnly) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
  struct stat st {};
  ASSERT_EQ(stat(pty.path.c_str(), &st), 0);
  const std::vector<std::string> lines = RunOn(pty.path, Unprivileged());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "type7402: COM1 " + pty.path + ": Permission denied");
  // Joining its group would not help: the mode gives the group nothing.
  EXPECT_EQ(
      lines[1].rfind("type7402: hint: " + pty.path + " can be opened by root only (c--------- ", 0),
      0u)
      << lines[1];
  EXPECT_EQ(lines[1].find("usermod"), std::string::npos) << lines[1];
}

TEST_F(PortFailure, ADeviceHeldByAnotherProcessNamesIt) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  ASSERT_EQ(chmod(pty.path.c_str(), 0666), 0);
  ASSERT_EQ(flock(pty.slave, LOCK_EX | LOCK_NB), 0);
  std::string command;
  std::getline(std::ifstream("/proc/self/comm"), command);
  EXPECT_EQ(RunOn(pty.path, Unprivileged()),
            (std::vector<std::string>{"type7402: COM1 " + pty.path + ": Device or resource busy",
                                      "type7402: hint: " + pty.path + " is held by process " +
                                          std::to_string(getpid()) + " (" + command + ")"}));
}

}  // namespace

namespace {

// A port that failed at start keeps its reason in the port field when the
// configuration file loads after it, beside what the status line says next.
TEST(PortFailureAtStart, TheReasonOutlastsTheConfigurationLoad) {
  ProgramRun::Setup setup;
  setup.rows = 30;
  setup.programArguments = {"--com1=/nowhere/tty9"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.Terminal().WaitForText("Unable to open Comport.", 10000));
  ASSERT_TRUE(run.Dismiss(kErrorTitle));
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  ASSERT_TRUE(run.Terminal().WaitForText("Loaded TYPE7402.CNF", 5000)) << run.Terminal().Screen();
  EXPECT_TRUE(run.Terminal().Row(26).starts_with(
      "COM1 /nowhere/tty9: No such file or directory  Loaded TYPE7402.CNF"))
      << run.Terminal().Row(26);
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
