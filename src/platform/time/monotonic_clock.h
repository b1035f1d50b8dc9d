#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/clock.h"

namespace type7402 {

struct PollSet;
class WaitSources;

// The real clock: the PC timer tick derived from CLOCK_MONOTONIC, delays that
// really sleep, and an idle wait that blocks in poll() on every registered
// wait source until one is ready, a source deadline passes, or (while a
// tick wait runs) the tick changes.
class MonotonicClock final : public Clock {
 public:
  // The wait watches the sources registered with `waits`, which must
  // outlive the clock.
  explicit MonotonicClock(WaitSources& waits);
  ~MonotonicClock() override;
  MonotonicClock(const MonotonicClock&) = delete;
  MonotonicClock& operator=(const MonotonicClock&) = delete;

  std::uint16_t Ticks() override;
  void DelayMs(std::uint32_t pauseMs) override;
  std::uint64_t NowUs() const override;
  void DelayUntilUs(std::uint64_t deadlineUs) override;
  void IdleWait() override;
  void IdleWaitUntilUs(std::uint64_t deadlineUs) override;

  // The tick count without the 16-bit truncation, for a given monotonic time.
  static std::uint64_t TicksAt(std::uint64_t monotonicNs);
  // The monotonic time at which tick `tick` begins (rounded up).
  static std::uint64_t TickStartNs(std::uint64_t tick);
  static std::uint64_t NowNs();

 private:
  // The idle wait, ending by `limitNs` (monotonic) when there is one.
  void WaitIdle(std::optional<std::uint64_t> limitNs);

  // The poll set every wait reuses, so that waiting allocates nothing; a
  // wait begun while it is in use gets its own.
  std::unique_ptr<PollSet> reusedSet;
  bool reusedBusy = false;
};

}  // namespace type7402
