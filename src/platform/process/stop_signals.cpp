#include "platform/process/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>

namespace type7402 {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalStatusBase = 128;

// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables): a signal
// handler can reach only static storage.
std::atomic<bool> stopFlag{false};
std::atomic<int> firstSignal{0};
std::atomic<StopSignals::Step> atOnceStep{nullptr};
std::atomic<int> parentToStopFor{0};
std::array<struct sigaction, kStopSignals.size()> earlier{};
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void OnStopSignal(int number) {
  int expected = 0;
  const int parent = parentToStopFor.load();
  const bool orphaned = parent != 0 && getppid() != parent;
  if (firstSignal.compare_exchange_strong(expected, number) && !orphaned) {
    stopFlag.store(true);
    return;
  }
  if (const StopSignals::Step step = atOnceStep.load()) step();
  _exit(kSignalStatusBase + firstSignal.load());
}

}  // namespace

// The flag and the first signal are not reset: a child process that takes
// over from its parent's handlers keeps a signal that came in between.
StopSignals::StopSignals(Step atOnce, Orphan orphan) {
  atOnceStep.store(atOnce);
  parentToStopFor.store(orphan == Orphan::kEndsAtOnce ? getppid() : 0);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int number : kStopSignals) sigaddset(&action.sa_mask, number);
  // No SA_RESTART: a wait in poll() returns, so the stop is seen at once.
  action.sa_flags = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &action, &earlier[i]);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &earlier[i], nullptr);
  }
  atOnceStep.store(nullptr);
  parentToStopFor.store(0);
}

const std::atomic<bool>& StopSignals::Flag() { return stopFlag; }

int StopSignals::First() { return firstSignal.load(); }

}  // namespace type7402
