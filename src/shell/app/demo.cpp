#include "shell/app/demo.h"

#include <cstdlib>

#include "platform/base/error_text.h"
#include "platform/files/path_names.h"

namespace type7402 {

namespace {

// Long enough for a slow machine to start the telephone; it prints its line
// as soon as the pseudo-terminal exists.
constexpr int kPhoneStartMs = 5000;

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

std::string DemoDirectory(const char* xdgStateHome, const char* home) {
  if (IsAbsolute(xdgStateHome)) return std::string(xdgStateHome) + "/type7402/demo";
  if (IsAbsolute(home)) return std::string(home) + "/.local/state/type7402/demo";
  return {};
}

std::vector<std::string> PhoneProgramCandidates(std::string_view executablePath) {
  const std::string directory = ParentPath(executablePath);
  return {JoinPath(directory, kPhoneProgramName),
          JoinPath(JoinPath(ParentPath(directory), "tools/phone"), kPhoneProgramName)};
}

DemoSession StartDemo(std::string_view executablePath) {
  DemoSession session;

  std::string phoneProgram;
  for (const std::string& candidate : PhoneProgramCandidates(executablePath)) {
    if (IsRegularFile(candidate)) {
      phoneProgram = AbsolutePath(candidate);
      break;
    }
  }
  if (phoneProgram.empty()) {
    session.error = "--demo: the virtual telephone " + std::string(kPhoneProgramName) +
                    " is not installed next to the program";
    return session;
  }

  const std::string directory = DemoDirectory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (directory.empty()) {
    session.error = "--demo: neither XDG_STATE_HOME nor HOME names a directory";
    return session;
  }
  // The program's state directory holds the service log too, which takes
  // it only while it is private.
  const std::string stateDirectory = ParentPath(directory);
  bool created = false;
  int failure = MakeDirectories(stateDirectory, created);
  if (failure == 0 && created) failure = SetMode(stateDirectory, 0700);
  if (failure == 0) failure = MakeDirectories(directory, created);
  if (failure == 0) failure = ChangeDirectory(directory);
  if (failure != 0) {
    session.error = "--demo: " + directory + ": " + ErrorText(failure);
    return session;
  }

  std::vector<std::string> arguments = {"--state", std::string(kDemoPhoneState)};
  // Written once: afterwards the file is the technician's, saved from the program.
  if (!Exists(std::string(kDemoConfigFile))) {
    arguments.push_back("--write-config");
    arguments.emplace_back(kDemoConfigFile);
  }
  CallResult started;
  auto phone = ChildProcess::Start(phoneProgram, arguments, std::string(kDemoPhoneLog), started);
  if (!phone) {
    session.error = "--demo: " + started.Text();
    return session;
  }
  std::string line;
  if (!phone->ReadLine(kPhoneStartMs, line) || line.empty()) {
    session.error = "--demo: the virtual telephone did not start; see " + directory + "/" +
                    std::string(kDemoPhoneLog);
    return session;
  }
  session.phone = std::move(*phone);
  session.comDevice = line;
  return session;
}

}  // namespace type7402
