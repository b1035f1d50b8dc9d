#pragma once

#include <atomic>

namespace type7402 {

// SIGINT, SIGTERM and SIGHUP ask a command run from the command line to stop
// instead of ending the process: the first sets the stop flag and is
// remembered; the second ends the process at once with status 128 + the
// first one's number, after the step given (which must be
// async-signal-safe). One instance at a time; the earlier handlers come back
// when it ends.
class StopSignals {
 public:
  using Step = void (*)();

  explicit StopSignals(Step atOnce);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the first signal; a transfer looks at it between frames.
  static const std::atomic<bool>& Flag();
  // The first signal's number, 0 while none came.
  static int First();
};

}  // namespace type7402
