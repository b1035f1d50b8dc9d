#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/time/monotonic_clock.h"
#include "platform/wait_source.h"

namespace type7402 {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(MonotonicClockTicks, FollowThePcTimerRate) {
  struct Case {
    const char* name;
    std::uint64_t ns;
    std::uint64_t ticks;
  };
  const Case cases[] = {
      {"start", 0, 0},
      {"one second holds 18 whole ticks", 1'000'000'000, 18},
      {"one hour", 3'600'000'000'000, 65543},
      {"a year of uptime does not overflow", 31'536'000'000'000'000, 574'160'576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MonotonicClock::TicksAt(c.ns), c.ticks);
  }
}

TEST(MonotonicClockTicks, TickStartIsTheFirstNanosecondOfTheTick) {
  for (const std::uint64_t tick : {1ULL, 18ULL, 65536ULL, 574'160'576ULL}) {
    SCOPED_TRACE(tick);
    const std::uint64_t start = MonotonicClock::TickStartNs(tick);
    EXPECT_EQ(MonotonicClock::TicksAt(start), tick);
    EXPECT_EQ(MonotonicClock::TicksAt(start - 1), tick - 1);
  }
}

// A pipe watched by the idle wait; records what IdleWait reported.
class PipeSource : public WaitSource {
 public:
  PipeSource() {
    if (pipe(fds.data()) != 0) ADD_FAILURE() << "pipe failed";
  }
  ~PipeSource() override {
    close(fds[0]);
    close(fds[1]);
  }
  WaitInterest Interest() const override {
    ++asked;
    const int readEnd = readFd >= 0 ? readFd : fds[0];
    return {.fd = watchWriteEnd ? fds[1] : readEnd,
            .wantsRead = wantsRead,
            .wantsWrite = watchWriteEnd,
            .deadlineMs = deadlineMs,
            .standing = standing};
  }
  void Moved() { InterestMoved(); }
  void OnReady(bool isReadable, bool isWritable) override {
    readable = readable || isReadable;
    writable = writable || isWritable;
    if (unregisterOnReady != nullptr) unregisterFrom->Unregister(unregisterOnReady);
  }
  void Feed() { ASSERT_EQ(write(fds[1], "x", 1), 1); }
  void Drain() {
    char byte = 0;
    ASSERT_EQ(read(fds[0], &byte, 1), 1);
  }

  std::array<int, 2> fds{-1, -1};
  bool watchWriteEnd = false;
  bool wantsRead = true;
  int readFd = -1;  // another descriptor to watch for reading; -1: the pipe's
  bool readable = false;
  bool writable = false;
  std::optional<std::uint32_t> deadlineMs;
  bool standing = false;
  mutable int asked = 0;  // calls of Interest
  WaitSource* unregisterOnReady = nullptr;
  WaitSources* unregisterFrom = nullptr;  // where unregisterOnReady is registered
};

class IdleWaitTest : public ::testing::Test {
 protected:
  // Starts just after a tick boundary, so a wake within a few ms is not the tick.
  void AlignToTick() {
    const Clock::TickWait counting(clock);
    clock.IdleWait();
    startTick = clock.Ticks();
    start = steady_clock::now();
  }
  milliseconds Elapsed() const {
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
  }

  WaitSources waits;
  MonotonicClock clock{waits};
  std::uint16_t startTick = 0;
  steady_clock::time_point start;
};

TEST_F(IdleWaitTest, WakesAtTheNextTickOnlyWhileAWaitCountsTicks) {
  // A source deadline far past the next tick stands for "nothing arrives",
  // far enough that a loaded machine's late wake-up is not taken for it.
  PipeSource quiet;
  quiet.deadlineMs = 400;
  WaitRegistration registration(waits, &quiet);
  AlignToTick();
  // Measured from the tick boundary itself: the test may see it late.
  const std::uint64_t nextTickNs =
      MonotonicClock::TickStartNs(MonotonicClock::TicksAt(MonotonicClock::NowNs()) + 1);
  {
    const Clock::TickWait counting(clock);
    clock.IdleWait();
  }
  const std::uint64_t wokeNs = MonotonicClock::NowNs();
  EXPECT_GE(wokeNs, nextTickNs) << "not before the tick";
  EXPECT_LT(wokeNs - nextTickNs, 250'000'000u) << "at the tick, not at the source's deadline";

  AlignToTick();
  clock.IdleWait();
  EXPECT_GE(Elapsed(), milliseconds(395)) << "at rest the tick does not wake the wait";
  EXPECT_LE(Elapsed(), milliseconds(2000));
}

TEST_F(IdleWaitTest, WakesAtOnceForAReadyDescriptorOrADeadline) {
  struct Case {
    const char* name;
    bool feed;
    bool watchWriteEnd;
    std::optional<std::uint32_t> deadlineMs;
    bool expectReadable;
    bool expectWritable;
  };
  const Case cases[] = {
      {"readable", true, false, std::nullopt, true, false},
      {"room to write", false, true, std::nullopt, false, true},
      {"deadline before the tick", false, false, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeSource source;
    source.watchWriteEnd = c.watchWriteEnd;
    source.deadlineMs = c.deadlineMs;
    if (c.feed) source.Feed();
    WaitRegistration registration(waits, &source);
    AlignToTick();
    source.readable = source.writable = false;
    clock.IdleWait();
    // The next tick is 55 ms after the aligned start.
    EXPECT_LT(Elapsed(), milliseconds(45));
    EXPECT_EQ(source.readable, c.expectReadable);
    EXPECT_EQ(source.writable, c.expectWritable);
  }
}

TEST_F(IdleWaitTest, AWaitWithADeadlineEndsThereOrSooner) {
  // A source deadline far off stands for "nothing arrives".
  PipeSource quiet;
  quiet.deadlineMs = 1000;
  WaitRegistration quietRegistration(waits, &quiet);
  start = steady_clock::now();
  clock.IdleWaitUntilUs(clock.NowUs() + 30'000);
  EXPECT_GE(Elapsed(), milliseconds(30));
  EXPECT_LT(Elapsed(), milliseconds(900)) << "the deadline, not the source's";

  start = steady_clock::now();
  clock.IdleWaitUntilUs(clock.NowUs() - 1);
  EXPECT_LT(Elapsed(), milliseconds(900)) << "a deadline passed does not wait";

  PipeSource ready;
  ready.Feed();
  WaitRegistration readyRegistration(waits, &ready);
  start = steady_clock::now();
  clock.IdleWaitUntilUs(clock.NowUs() + 5'000'000);
  EXPECT_TRUE(ready.readable);
  EXPECT_LT(Elapsed(), milliseconds(900));
}

TEST_F(IdleWaitTest, SourceUnregisteredDuringTheWaitIsNotCalled) {
  PipeSource first;
  PipeSource second;
  first.Feed();
  second.Feed();
  first.unregisterOnReady = &second;
  first.unregisterFrom = &waits;
  waits.Register(&first);
  waits.Register(&second);
  clock.IdleWait();
  waits.Unregister(&first);
  waits.Unregister(&second);
  EXPECT_TRUE(first.readable);
  EXPECT_FALSE(second.readable);
}

// The wait keeps its poll set from one wait to the next; what a source
// watches may change in between, and the next wait must follow it.
TEST_F(IdleWaitTest, TheNextWaitFollowsWhatTheSourcesWatchNow) {
  struct Case {
    const char* name;
    void (*change)(PipeSource& watched, PipeSource& other);
    bool expectReadable;
  };
  const Case cases[] = {
      // Its descriptor is now the other pipe, which holds a byte; its own
      // is empty.
      {"descriptor changed",
       [](PipeSource& watched, PipeSource& other) {
         watched.Drain();
         other.Feed();
         watched.readFd = other.fds[0];
       },
       true},
      // Its pipe still holds the byte the first wait reported.
      {"no longer wants to read",
       [](PipeSource& watched, PipeSource&) { watched.wantsRead = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PipeSource watched;
    PipeSource other;
    watched.Feed();
    WaitRegistration registration(waits, &watched);
    clock.IdleWaitUntilUs(clock.NowUs() + 3'000'000);
    ASSERT_TRUE(watched.readable);
    watched.readable = false;
    c.change(watched, other);
    clock.IdleWaitUntilUs(clock.NowUs() + 20'000);
    EXPECT_EQ(watched.readable, c.expectReadable);
  }

  // A deadline that appears after a wait ends the next one.
  PipeSource timed;
  WaitRegistration timedRegistration(waits, &timed);
  clock.IdleWaitUntilUs(clock.NowUs() + 1'000);
  timed.deadlineMs = 0;
  start = steady_clock::now();
  clock.IdleWaitUntilUs(clock.NowUs() + 3'000'000);
  EXPECT_LT(Elapsed(), milliseconds(2000)) << "the new deadline, not the wait's own end";

  // A source registered after a wait is watched by the next, and one
  // unregistered is not called.
  PipeSource late;
  late.Feed();
  {
    WaitRegistration lateRegistration(waits, &late);
    clock.IdleWaitUntilUs(clock.NowUs() + 3'000'000);
    EXPECT_TRUE(late.readable);
  }
  late.readable = false;
  clock.IdleWaitUntilUs(clock.NowUs() + 20'000);
  EXPECT_FALSE(late.readable);
}

// A standing answer is not asked for again until its source says it moved;
// then, and after a delay (which watches no input), the wait follows what
// the source watches now.
TEST_F(IdleWaitTest, AStandingAnswerIsKeptUntilItsSourceSaysItMoved) {
  PipeSource watched;
  PipeSource bystander;
  PipeSource other;
  watched.standing = bystander.standing = true;
  watched.Feed();
  WaitRegistration registration(waits, &watched);
  WaitRegistration bystanderRegistration(waits, &bystander);
  clock.IdleWaitUntilUs(clock.NowUs() + 3'000'000);
  ASSERT_TRUE(watched.readable);
  watched.Drain();
  watched.readable = false;
  clock.IdleWaitUntilUs(clock.NowUs() + 1'000);
  EXPECT_EQ(watched.asked, 1) << "kept";

  other.Feed();
  watched.readFd = other.fds[0];
  watched.Moved();
  clock.IdleWaitUntilUs(clock.NowUs() + 3'000'000);
  EXPECT_EQ(watched.asked, 2);
  EXPECT_TRUE(watched.readable) << "the new descriptor";
  EXPECT_EQ(bystander.asked, 1) << "a source that did not move is not asked";

  watched.readable = false;
  clock.DelayMs(1);
  EXPECT_FALSE(watched.readable) << "a delay watches no input";
  clock.IdleWaitUntilUs(clock.NowUs() + 3'000'000);
  EXPECT_TRUE(watched.readable) << "the wait after the delay watches it again";

  // An answer with a deadline is asked again at every wait.
  PipeSource timed;
  timed.standing = true;
  timed.deadlineMs = 1;
  WaitRegistration timedRegistration(waits, &timed);
  clock.IdleWaitUntilUs(clock.NowUs() + 1'000);
  clock.IdleWaitUntilUs(clock.NowUs() + 1'000);
  EXPECT_EQ(timed.asked, 2);
}

TEST_F(IdleWaitTest, DelaySleepsRendersFirstAndServicesOnlyOutput) {
  int renders = 0;
  clock.SetBeforeWait([&] { ++renders; });
  PipeSource pendingInput;
  pendingInput.Feed();
  WaitRegistration registration(waits, &pendingInput);
  start = steady_clock::now();
  clock.DelayMs(30);
  clock.SetBeforeWait(nullptr);
  EXPECT_GE(Elapsed(), milliseconds(30));
  EXPECT_LT(Elapsed(), milliseconds(200));
  EXPECT_EQ(renders, 1);
  EXPECT_FALSE(pendingInput.readable);
}

}  // namespace
}  // namespace type7402
