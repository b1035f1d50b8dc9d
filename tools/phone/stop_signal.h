#pragma once

#include <csignal>

namespace type7402::vphone {

// SIGTERM, SIGHUP and SIGINT ask the telephone to end. They stay blocked
// except inside the waits (ppoll with StopWaitMask), so a request that
// arrives between a check and a wait is never missed.
void InstallStopSignals();
bool StopRequested();
const sigset_t* StopWaitMask();

}  // namespace type7402::vphone
