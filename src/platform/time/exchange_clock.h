#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace type7402 {

// The pauses of one exchange on absolute deadlines. A wait always ends a
// little after its deadline (the wake-up, the frame drawn before it); with
// each pause counted from the moment it is asked for, that lateness adds up
// over the many pauses of a long exchange. Here each pause ends where it
// would have, had the pause before ended on time: everything between two
// pauses (a frame and its acknowledge) is shifted by the lateness alike.
// Lateness beyond kMaxCarriedUs (the program was stopped, or starved) is not
// made up: a pause is never cut by more than that.
class ExchangeClock {
 public:
  static constexpr std::uint64_t kMaxCarriedUs = 5000;

  explicit ExchangeClock(Clock& givenClock) : clock(givenClock) {}
  void DelayMs(std::uint32_t pauseMs);

 private:
  Clock& clock;
  std::uint64_t lateUs = 0;  // how late the last pause ended
};

}  // namespace type7402
