#include "platform/time/exchange_clock.h"

#include <algorithm>

namespace type7402 {

void ExchangeClock::DelayMs(std::uint32_t pauseMs) {
  const std::uint64_t askedUs = clock.NowUs();
  const std::uint64_t carriedUs = std::min(lateUs, kMaxCarriedUs);
  const std::uint64_t pauseUs = std::uint64_t{pauseMs} * 1000;
  // The pause as it would have begun had the last one ended on time.
  const std::uint64_t deadlineUs = askedUs + pauseUs - std::min(carriedUs, pauseUs);
  clock.DelayUntilUs(deadlineUs);
  const std::uint64_t wokeUs = clock.NowUs();
  lateUs = wokeUs > deadlineUs ? wokeUs - deadlineUs : 0;
}

}  // namespace type7402
