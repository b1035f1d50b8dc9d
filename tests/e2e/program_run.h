#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "phone_process.h"
#include "terminal_driver.h"

// One run of the program against the virtual telephone. Both work in the
// telephone's temporary directory; with a configuration file the program
// starts from the telephone's data, as the demo does.
class ProgramRun {
 public:
  struct Setup {
    std::vector<std::string> phoneOptions;
    bool configFile = true;
    bool com1 = true;  // "/com1" on the command line
    std::vector<std::string> programArguments;
    std::string program = TYPE7402_PROGRAM;
    // Files put in the working directory before the program starts: name
    // and bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // Where the program's standard error goes; the terminal when empty.
    std::string errorFile;
    int rows = TerminalDriver::kRows;
    // The program runs as a foreground job of a job-control shell, which
    // prints "SUSPENDED" when the job stops, continues it with fg and
    // prints "EXITED=status" when it ends.
    bool underShell = false;
    std::vector<std::string> environment;
  };

  explicit ProgramRun(const Setup& setup);

  PhoneProcess& Phone() { return *phone; }
  TerminalDriver& Terminal() { return *terminal; }
  std::string File(const std::string& name) const;
  std::string Path(const std::string& name) const { return phone->Directory() + "/" + name; }

  // The resting screen: edit form 1 with no box over it.
  bool WaitResting(int timeoutMs = 10000);
  // Quits through the Telephone menu's Quit item; the exit status.
  int Quit();
  // Whether the program has the telephone's line open.
  bool HoldsLine() const;
  // Ends a box that waits for any key (its key wait first throws away keys
  // typed while the exchange was still ending), by clicking on the backdrop
  // until the text has gone.
  bool Dismiss(const std::string& text, int timeoutMs = 15000);
  // Runs a menu operation by its shortcut and waits for the resting screen.
  bool RunOperation(std::string_view shortcut, int timeoutMs = 30000);
  // Violations the telephone reported, empty when the program kept to the protocol.
  std::string Violations() const;

 private:
  std::unique_ptr<PhoneProcess> phone;
  std::unique_ptr<TerminalDriver> terminal;
};

// A fresh directory under the temporary directory, removed with all it
// holds at the end; empty path when it could not be made.
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const std::string& prefix);
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& Path() const { return path; }

 private:
  std::string path;
};

// A run whose program finds no configuration file and starts from its
// initial memory.
ProgramRun::Setup WithoutConfigFile();

inline constexpr const char* kErrorTitle = " ERROR ";

// The bytes of a section ("customer", "country 0", "texts") of the
// telephone's state file.
std::vector<std::uint8_t> StateSection(const std::string& state, const std::string& section);

// In a forked child: runs the program with `argv` in `directory`, stdin
// /dev/null, stdout and stderr into the two files; exits 126 when the
// redirection fails, 127 when the program cannot be started.
[[noreturn]] void ExecCaptured(const std::string& directory, const std::string& outPath,
                               const std::string& errPath, char* const* argv);
