#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"

namespace type7402 {

// A helper program started beside this one, ended with it: by the destructor
// (SIGTERM, then SIGKILL after a grace time) and, should this process die
// without running destructors, by the kernel's parent-death signal. The child
// runs in a session of its own, away from the terminal, with stdin on
// /dev/null, stdout on a pipe read by ReadLine and stderr on a file.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // program is a path; arguments exclude the program name. stderrFile is
  // appended to (created when missing). Nothing, and `failure`, when the
  // child could not be started.
  static std::optional<ChildProcess> Start(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::string& stderrFile, CallResult& failure);

  // One line the child writes on stdout, without its line end, within
  // timeoutMs. False on a time-out or when the child ended first.
  bool ReadLine(int timeoutMs, std::string& line);
  bool Running();
  // Ends the child and waits for it; nothing happens when it is not running.
  void Stop();

 private:
  int pid = -1;
  UniqueFd stdoutFd;
  std::string pendingOutput;
};

}  // namespace type7402
