#include "support/virtual_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace type7402 {

std::uint16_t VirtualClock::Ticks() { return static_cast<std::uint16_t>(TickCount() & 0xFFFF); }

void VirtualClock::DelayMs(std::uint32_t pauseMs) {
  DelayUntilUs(nowUs + std::uint64_t{pauseMs} * 1000);
}

void VirtualClock::DelayUntilUs(std::uint64_t deadlineUs) {
  RunBeforeWait();
  ++delayCount;
  if (deadlineUs > nowUs) delayedUs += deadlineUs - nowUs;
  AdvanceTo(deadlineUs);
}

void VirtualClock::IdleWait() { WaitIdle(std::nullopt); }

void VirtualClock::IdleWaitUntilUs(std::uint64_t deadlineUs) { WaitIdle(deadlineUs); }

void VirtualClock::WaitIdle(std::optional<std::uint64_t> untilUs) {
  RunBeforeWait();
  ++idleWaitCount;
  // Only a wait that counts ticks wakes at the next tick boundary; at rest
  // the next event or the deadline ends the wait, however far off. With
  // neither, nothing could ever wake the real program; the clock then moves
  // on by one tick period so that a test's loop still sees time pass.
  const std::uint64_t nextTickUs = TickStartUs(TickCount() + 1);
  const bool nothingDue = events.empty() && !untilUs;
  std::uint64_t wakeUs =
      CountingTicks() || nothingDue ? nextTickUs : std::numeric_limits<std::uint64_t>::max();
  if (nothingDue && !CountingTicks()) ++eventlessWaitCount;
  if (untilUs) wakeUs = std::min(wakeUs, std::max(*untilUs, nowUs));
  if (!events.empty() && events.begin()->first.first < wakeUs) {
    // An event already due still ends the wait, without time passing.
    wakeUs = std::max(events.begin()->first.first, nowUs);
  }
  AdvanceTo(wakeUs);
}

void VirtualClock::ScheduleAt(std::uint64_t atUs, std::function<void()> event) {
  events.emplace(std::make_pair(atUs, nextSequence++), std::move(event));
}

void VirtualClock::AdvanceTo(std::uint64_t targetUs) {
  // Events may schedule further events; those that fall due before the
  // target run too, in time order.
  while (!events.empty() && events.begin()->first.first <= targetUs) {
    auto first = events.begin();
    nowUs = std::max(nowUs, first->first.first);
    std::function<void()> event = std::move(first->second);
    events.erase(first);
    event();
  }
  nowUs = std::max(nowUs, targetUs);
  CheckLimit();
}

void VirtualClock::CheckLimit() const {
  if (nowUs > limitUs) {
    std::fprintf(stderr,
                 "VirtualClock: virtual time passed %llu us; the program never stops waiting\n",
                 static_cast<unsigned long long>(limitUs));
    std::abort();
  }
}

}  // namespace type7402
