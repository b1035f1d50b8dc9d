#pragma once

#include <memory>
#include <string>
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

 private:
  std::unique_ptr<PhoneProcess> phone;
  std::unique_ptr<TerminalDriver> terminal;
};

// The program's messages as they stand in its boxes.
inline constexpr const char* kErrorTitle = " ERROR ";
