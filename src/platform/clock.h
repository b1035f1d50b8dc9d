#pragma once

#include <cstdint>
#include <functional>

namespace type7402 {

// The PC timer tick (1193182 / 65536 Hz, about 18.2 per second), the
// millisecond delay and the program's one blocking wait.
class Clock {
 public:
  virtual ~Clock() = default;

  // 16-bit tick counter; callers watch only its changes.
  virtual std::uint16_t Ticks() = 0;
  // Really sleeps (after the screen has been rendered), counted from the call.
  virtual void DelayMs(std::uint32_t pauseMs) = 0;
  // The clock's own time line, in microseconds from an arbitrary start.
  virtual std::uint64_t NowUs() const = 0;
  // As DelayMs, until `deadlineUs` on that time line; at once when it has
  // passed.
  virtual void DelayUntilUs(std::uint64_t deadlineUs) = 0;
  // Blocks until a key or mouse event, a received serial byte, room for queued
  // serial bytes, a wait source's own deadline, or, while a TickWait is
  // running, the next tick boundary, whichever comes first. Callers use it
  // wherever a poll found nothing, so no loop spins; at rest, with nothing
  // counting ticks, the program sleeps until something arrives.
  virtual void IdleWait() = 0;
  // As IdleWait, and returns at `deadlineUs` (on the NowUs time line) at the
  // latest: the end of something that waits on time alone.
  virtual void IdleWaitUntilUs(std::uint64_t deadlineUs) = 0;

  // Marks a wait that counts ticks for its lifetime: only then does IdleWait
  // wake at tick boundaries. Nests.
  class TickWait {
   public:
    explicit TickWait(Clock& givenClock) : clock(givenClock) { ++clock.tickWaits; }
    ~TickWait() { --clock.tickWaits; }
    TickWait(const TickWait&) = delete;
    TickWait& operator=(const TickWait&) = delete;

   private:
    Clock& clock;
  };
  bool CountingTicks() const { return tickWaits > 0; }

  // Called before every wait and delay: the screen renderer hooks in here.
  void SetBeforeWait(std::function<void()> hook) { beforeWait = std::move(hook); }

 protected:
  void RunBeforeWait() {
    if (beforeWait) beforeWait();
  }

 private:
  std::function<void()> beforeWait;
  int tickWaits = 0;
};

// A stopwatch on `clock`'s time line: each call of what it returns gives the
// milliseconds since this call. Progress lines and protocol traces are
// stamped with it; the clock must outlive it.
inline std::function<std::uint64_t()> MillisecondsSinceNow(const Clock& clock) {
  constexpr std::uint64_t kUsPerMs = 1000;
  const std::uint64_t startUs = clock.NowUs();
  return [&clock, startUs] { return (clock.NowUs() - startUs) / kUsPerMs; };
}

}  // namespace type7402
