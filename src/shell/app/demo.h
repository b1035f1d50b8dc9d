#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/process/child_process.h"

namespace type7402 {

// Files of the demo directory.
inline constexpr std::string_view kDemoConfigFile = "TYPE7402.CNF";
inline constexpr std::string_view kDemoPhoneState = "phone-state.txt";
inline constexpr std::string_view kDemoPhoneLog = "phone.log";
inline constexpr std::string_view kPhoneProgramName = "type7402-phone";

// The demo's working directory: $XDG_STATE_HOME/type7402/demo, or
// ~/.local/state/type7402/demo when XDG_STATE_HOME is unset or empty (or not
// absolute, as the XDG rules say). Empty when neither is usable.
std::string DemoDirectory(const char* xdgStateHome, const char* home);

// Where the virtual telephone may be, for the program at executablePath: next
// to it (an installation), then in the build tree's tools/phone.
std::vector<std::string> PhoneProgramCandidates(std::string_view executablePath);

// A demo run: the virtual telephone on a fresh pseudo-terminal, which ends
// when the session ends (or, should the program die, with the program).
class DemoSession {
 public:
  bool Started() const { return error.empty(); }
  // The pseudo-terminal to map COM1 to.
  const std::string& ComDevice() const { return comDevice; }
  // Why the demo could not start: one line for stderr.
  const std::string& Error() const { return error; }

 private:
  friend DemoSession StartDemo(std::string_view executablePath);

  ChildProcess phone;
  std::string comDevice;
  std::string error;
};

// Makes the demo directory the current directory (creating it on first use,
// with a configuration file holding the telephone's data) and starts the
// virtual telephone there. The caller maps COM1 to ComDevice() and opens
// COM1 at start without asking.
DemoSession StartDemo(std::string_view executablePath);

}  // namespace type7402
