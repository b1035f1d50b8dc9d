#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/clock.h"

namespace type7402 {

// A clock whose time only moves when the program waits. Time is kept in
// microseconds from zero; the tick counter is derived from it at
// 1193182 / 65536 Hz and truncated to 16 bits, as the PC timer's is.
//
// DelayMs advances time by the pause, DelayUntilUs to its deadline. IdleWait
// jumps to the next scheduled event, or to the next tick boundary if that
// comes first while a wait that counts ticks is running, or to the deadline
// of IdleWaitUntilUs. Either way, every event that falls due is run in time
// order (with the clock set to its time), so a scripted telephone's bytes
// arrive exactly when scheduled. The before-wait hook runs first, as on the
// real clock.
//
// A program loop that never ends would wait forever in virtual time; once
// `limitUs` is passed the clock aborts the test run with a message instead.
class VirtualClock : public Clock {
 public:
  static constexpr std::uint64_t kTickNumerator = 1193182;
  static constexpr std::uint64_t kTickDenominatorUs = 65536ull * 1000000ull;

  std::uint16_t Ticks() override;
  void DelayMs(std::uint32_t pauseMs) override;
  void DelayUntilUs(std::uint64_t deadlineUs) override;
  void IdleWait() override;
  void IdleWaitUntilUs(std::uint64_t deadlineUs) override;

  std::uint64_t NowUs() const override { return nowUs; }
  // Ticks since time zero, not truncated.
  std::uint64_t TickCount() const { return TicksAt(nowUs); }
  static std::uint64_t TicksAt(std::uint64_t timeUs) {
    return timeUs * kTickNumerator / kTickDenominatorUs;
  }
  // First microsecond at which the untruncated tick count reaches `tick`.
  static std::uint64_t TickStartUs(std::uint64_t tick) {
    return (tick * kTickDenominatorUs + kTickNumerator - 1) / kTickNumerator;
  }

  // Runs `event` when time reaches `atUs` (at once on the next wait when it
  // is already past). Events at the same time run in the order scheduled.
  void ScheduleAt(std::uint64_t atUs, std::function<void()> event);
  void ScheduleIn(std::uint64_t delayUs, std::function<void()> event) {
    ScheduleAt(nowUs + delayUs, std::move(event));
  }
  bool HasPendingEvents() const { return !events.empty(); }

  // Moves time forward outside any program wait (e.g. "the technician takes
  // five seconds"), running due events; the before-wait hook is not run.
  void AdvanceUs(std::uint64_t deltaUs) { AdvanceTo(nowUs + deltaUs); }

  // Number of IdleWait and DelayMs calls, to show that loops wait.
  std::uint64_t IdleWaitCount() const { return idleWaitCount; }
  std::uint64_t DelayCount() const { return delayCount; }
  // Idle waits at rest with no event scheduled (time moved on one tick).
  std::uint64_t EventlessWaitCount() const { return eventlessWaitCount; }
  // Sum of all pauses.
  std::uint64_t DelayedMs() const { return delayedUs / 1000; }

  std::uint64_t limitUs = 24ull * 3600ull * 1000000ull;

 private:
  void WaitIdle(std::optional<std::uint64_t> untilUs);
  void AdvanceTo(std::uint64_t targetUs);
  void CheckLimit() const;

  std::uint64_t nowUs = 0;
  std::uint64_t idleWaitCount = 0;
  std::uint64_t delayCount = 0;
  std::uint64_t eventlessWaitCount = 0;
  std::uint64_t delayedUs = 0;
  // Keyed by (time, sequence) so that equal times keep their order.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::function<void()>> events;
  std::uint64_t nextSequence = 0;
};

}  // namespace type7402
