// The fakes every test relies on: time, ticks and the in-memory line.
#include <gtest/gtest.h>

#include "support/memory_serial_driver.h"
#include "support/virtual_clock.h"

namespace type7402 {
namespace {

// Conversion from time to ticks rounds down. The values sit on both sides of the first tick: 54925
// us is still tick 0 and 54926 us is tick 1.
TEST(VirtualClockTest, TicksFollowThePcTimerRate) {
  struct Case {
    std::uint64_t timeUs;
    std::uint64_t ticks;
  };
  // One tick is 65536 / 1193182 s = 54925.4 us.
  const Case cases[] = {{0, 0}, {54925, 0}, {54926, 1}, {1000000, 18}, {3600000000, 65543}};
  VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeUs);
    EXPECT_EQ(VirtualClock::TicksAt(c.timeUs), c.ticks);
  }
  clock.AdvanceUs(3600000000);
  // An hour is 65543 ticks, so the 16-bit counter shows 65543 - 65536 = 7.
  EXPECT_EQ(clock.Ticks(), 65543 & 0xFFFF);  // wraps at 16 bits
}

TEST(VirtualClockTest, IdleWaitWakesAtTheNextTickOnlyWhileTicksAreCounted) {
  VirtualClock clock;
  int hooks = 0;
  clock.SetBeforeWait([&] { ++hooks; });
  {
    // While this object lives, an idle wait ends at the next tick or the next scheduled event,
    // whichever comes first. Its end of scope switches the clock back to waiting for events alone.
    const Clock::TickWait counting(clock);
    clock.IdleWait();
    EXPECT_EQ(clock.NowUs(), 54926u);
    bool fired = false;
    clock.ScheduleAt(60000, [&] { fired = true; });
    clock.IdleWait();
    EXPECT_TRUE(fired);
    // The event at 60000 us comes before the second tick at 109851 us, so it ends the wait.
    EXPECT_EQ(clock.NowUs(), 60000u);
  }
  // At rest the wait sleeps through the ticks to the next event.
  bool fired = false;
  clock.ScheduleAt(5000000, [&] { fired = true; });
  clock.IdleWait();
  EXPECT_TRUE(fired);
  EXPECT_EQ(clock.NowUs(), 5000000u);
  // Each wait had a tick or an event to wake it; this count would show one that had neither.
  EXPECT_EQ(clock.EventlessWaitCount(), 0u);
  clock.DelayMs(1000);
  EXPECT_EQ(clock.NowUs(), 6000000u);
  // Three idle waits and one DelayMs: the hook runs before a delay too.
  EXPECT_EQ(hooks, 4);
}

TEST(VirtualClockTest, AWaitWithADeadlineEndsAtItOrAtWhatComesFirst) {
  VirtualClock clock;
  bool fired = false;
  clock.ScheduleAt(5'000'000, [&] { fired = true; });
  clock.IdleWaitUntilUs(1'000'000);
  EXPECT_FALSE(fired);
  EXPECT_EQ(clock.NowUs(), 1'000'000u);
  clock.IdleWaitUntilUs(500'000);  // passed: no time passes
  EXPECT_EQ(clock.NowUs(), 1'000'000u);
  {
    const Clock::TickWait counting(clock);
    clock.IdleWaitUntilUs(2'000'000);
    EXPECT_EQ(clock.NowUs(), VirtualClock::TickStartUs(clock.TickCount())) << "the tick first";
  }
  clock.IdleWaitUntilUs(9'000'000);
  EXPECT_TRUE(fired);
  EXPECT_EQ(clock.NowUs(), 5'000'000u);
  EXPECT_EQ(clock.EventlessWaitCount(), 0u);
}

TEST(MemorySerialDriverTest, StatusesQueueAndWire) {
  VirtualClock clock;
  MemorySerialDriver driver(clock);
  std::array<std::uint8_t, 6004> buffers{};
  std::uint8_t byte = 0;
  const std::uint16_t* statusWord = nullptr;
  // An unopened port gives a different status from an open port with an empty queue, which returns
  // kDriverNoByte further down.
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverPortNotOpen);
  EXPECT_EQ(driver.DriverPortInfo(1, &statusWord), kDriverPortNotOpen);
  EXPECT_EQ(driver.DriverOpen(3, 4000, 2000, 0, 0, buffers), kDriverNoAddress);
  EXPECT_EQ(driver.DriverOpen(5, 4000, 2000, 0, 0, buffers), kDriverBadPort);
  ASSERT_EQ(driver.DriverOpen(1, 4000, 2000, 0, 0, buffers), kDriverDone);
  EXPECT_EQ(driver.DriverOpen(1, 4000, 2000, 0, 0, buffers), kDriverAlreadyOpen);
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverNoByte);

  // Answers each sent byte with its successor, so 0x41 brings 0x42. The paced answer needs time on
  // the line and arrives only once the clock moves.
  driver.onSend = [&](std::uint8_t sent) { driver.DeliverPaced({std::uint8_t(sent + 1)}); };
  EXPECT_EQ(driver.DriverSend(1, 0x41), kDriverDone);
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverNoByte);  // not on the line yet
  // No ticks are being counted, so the wait runs to the arrival of the answer.
  clock.IdleWait();
  ASSERT_EQ(driver.DriverReceive(1, byte), kDriverDone);
  EXPECT_EQ(byte, 0x42);
  EXPECT_EQ(driver.SentBytes(), std::vector<std::uint8_t>{0x41});

  driver.Unplug(1);
  driver.Deliver({1, 2, 3});
  // An unplugged port still counts as open: it yields no bytes, not even those delivered
  // afterwards, and can be closed once. Only the second close reports that it is not open.
  EXPECT_EQ(driver.DriverReceive(1, byte), kDriverNoByte);
  EXPECT_EQ(driver.DriverClose(1), kDriverDone);
  EXPECT_EQ(driver.DriverClose(1), kDriverPortNotOpen);
}

}  // namespace
}  // namespace type7402
