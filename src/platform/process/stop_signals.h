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

  // kOrphanEndsAtOnce: a process whose parent (the one at construction) has
  // gone when a signal comes takes it as the second. A worker whose parent
  // died (the parent-death signal) has no one to stop for: it ends at once
  // and gives its port back.
  enum class Orphan : bool { kStops, kEndsAtOnce };
  explicit StopSignals(Step atOnce, Orphan orphan = Orphan::kStops);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the first signal; a transfer looks at it between frames.
  static const std::atomic<bool>& Flag();
  // The first signal's number, 0 while none came.
  static int First();
};

}  // namespace type7402
