#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/call_result.h"
#include "platform/base/unique_fd.h"
#include "platform/wait_source.h"

namespace type7402 {

// The child's end of the line to its parent.
class WorkerChannel {
 public:
  explicit WorkerChannel(int givenFd) : fd(givenFd) {}
  // One line to the parent; a newline inside it becomes a blank.
  void Send(std::string_view line);

 private:
  int fd = -1;
};

// Jobs run side by side, each in a child process of this one that reports
// through lines to the parent. The children form one process group of
// their own, so a Ctrl-C typed at the terminal reaches only the parent,
// which decides what the children are told. A child whose parent dies gets
// SIGTERM.
class WorkerProcesses {
 public:
  // The body runs in the child; its return value is the child's exit
  // status. Nothing of the parent's clean-up runs in the child.
  using Body = std::function<int(WorkerChannel&)>;

  struct Event {
    std::size_t worker = 0;
    bool ended = false;
    std::string line;  // when not ended
    int status = 0;    // when ended: the exit status, 128 + n for signal n
  };

  // A child leaves the sources of `parentWaits` to its parent.
  explicit WorkerProcesses(WaitSources& givenParentWaits) : parentWaits(givenParentWaits) {}
  // Kills and reaps the workers still running.
  ~WorkerProcesses();
  WorkerProcesses(const WorkerProcesses&) = delete;
  WorkerProcesses& operator=(const WorkerProcesses&) = delete;

  // Why no child could be made; Ok when one runs `body`.
  CallResult Start(const Body& body);
  std::size_t Count() const { return workers.size(); }
  bool AllEnded() const;
  // Lines and endings that arrive within timeoutMs; returns early, maybe
  // with nothing, when a signal comes.
  std::vector<Event> Wait(int timeoutMs);
  // Sends `number` to every worker.
  void Signal(int number);
  // How many descriptors this process may hold open (its soft
  // RLIMIT_NOFILE; the largest number when it has none).
  static std::uint64_t OpenFileLimit();
  // Ends every worker at once: the two stop signals that make a worker's
  // StopSignals end it. Async-signal-safe, for a signal handler.
  static void EndAllAtOnce();

 private:
  WaitSources& parentWaits;
  struct Worker {
    int pid = -1;
    UniqueFd fd;  // the parent's end of the worker's line
    bool ended = false;
    std::string pending;
  };
  std::vector<Worker> workers;
};

}  // namespace type7402
