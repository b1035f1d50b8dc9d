#include "platform/time/exchange_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace type7402 {
namespace {

// A clock whose every wait ends a fixed time after its deadline, as a real
// one does by the wake-up and the frame drawn first; the program's work
// between waits takes `workUs`.
class LateClock final : public Clock {
 public:
  LateClock(std::uint64_t givenLateUs, std::uint64_t givenWorkUs)
      : lateUs(givenLateUs), workUs(givenWorkUs) {}

  std::uint16_t Ticks() override { return 0; }
  void DelayMs(std::uint32_t pauseMs) override { DelayUntilUs(nowUs + pauseMs * 1000ull); }
  void IdleWait() override {}
  void IdleWaitUntilUs(std::uint64_t /*deadlineUs*/) override {}
  std::uint64_t NowUs() const override { return nowUs; }
  void DelayUntilUs(std::uint64_t deadlineUs) override {
    deadlines.push_back(deadlineUs);
    nowUs = std::max(nowUs, deadlineUs) + lateUs;
  }
  // A frame sent and acknowledged between two pauses.
  void Work() { nowUs += workUs; }

  std::uint64_t nowUs = 0;
  std::vector<std::uint64_t> deadlines;

 private:
  std::uint64_t lateUs;
  std::uint64_t workUs;
};

// The 99 pauses of a short-number write: 18 ms a byte short of 30.
constexpr int kPauses = 99;
constexpr std::uint32_t kPauseMs = 18 * 16;
constexpr std::uint64_t kWorkUs = 30'000;

TEST(ExchangeClockTest, LatenessOfManyPausesDoesNotAddUp) {
  struct Case {
    const char* name;
    std::uint64_t lateUs;
    std::uint64_t endUs;  // where the last pause ends
  };
  const std::uint64_t nominalUs = kPauses * (kWorkUs + kPauseMs * 1000ull);
  for (const Case c : {Case{"on time", 0, nominalUs}, Case{"0.43 ms late", 430, nominalUs + 430},
                       Case{"late by the most made up", ExchangeClock::kMaxCarriedUs,
                            nominalUs + ExchangeClock::kMaxCarriedUs}}) {
    SCOPED_TRACE(c.name);
    LateClock clock(c.lateUs, kWorkUs);
    ExchangeClock pauses(clock);
    for (int i = 0; i < kPauses; ++i) {
      clock.Work();
      pauses.DelayMs(kPauseMs);
    }
    EXPECT_EQ(clock.nowUs, c.endUs);
  }
}

TEST(ExchangeClockTest, APauseIsNotCutByMoreThanTheMostMadeUp) {
  // Stopped for a second in the first pause: the next pause is cut by the
  // most made up, not skipped, and the ones after are whole again.
  constexpr std::uint64_t kStoppedUs = 1'000'000;
  LateClock clock(kStoppedUs, kWorkUs);
  ExchangeClock pauses(clock);
  pauses.DelayMs(kPauseMs);
  const std::uint64_t woke = clock.nowUs;
  pauses.DelayMs(kPauseMs);
  EXPECT_EQ(clock.deadlines.back(), woke + kPauseMs * 1000ull - ExchangeClock::kMaxCarriedUs);
}

}  // namespace
}  // namespace type7402
