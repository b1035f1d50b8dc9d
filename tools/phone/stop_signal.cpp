#include "stop_signal.h"

#include <initializer_list>

namespace type7402::vphone {

namespace {

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler can reach only static storage.
volatile std::sig_atomic_t stopRequested = 0;
sigset_t waitMask;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    sigaction(signal, &action, nullptr);
    sigaddset(&blocked, signal);
  }
  sigprocmask(SIG_BLOCK, &blocked, &waitMask);
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigdelset(&waitMask, signal);
  // A write to a line nobody reads must not end the telephone.
  std::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return stopRequested != 0; }

const sigset_t* StopWaitMask() { return &waitMask; }

}  // namespace type7402::vphone
