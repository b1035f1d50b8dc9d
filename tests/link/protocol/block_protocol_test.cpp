// Tick waits and the telephone commands: test mode, type query, end of exchange.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "link/link_fixture.h"

namespace type7402 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Display bytes: clear line 2, then escapes 105..96 write "TEST INPUT" at 23..32.
const Bytes kTestInputDisplay = {49,  105, 36, 104, 21, 103, 35, 102, 36, 101, 16,
                                 100, 25,  99, 30,  98, 32,  97, 37,  96, 36};

class BlockProtocolTest : public LinkTest {};

TEST_F(BlockProtocolTest, WaitTicksCountsChangesOfTheCounter) {
  // Starting inside a tick makes the first wait shorter than a full tick, yet the counter's change
  // still counts as one. WaitTicks(1) therefore lasts at most one tick, not at least one.
  clock.AdvanceUs(30000);  // part-way into tick 0
  for (std::uint16_t ticks : {0, 1, 9, 45}) {
    SCOPED_TRACE(ticks);
    const std::uint64_t start = Now();
    const std::uint64_t startUs = clock.NowUs();
    link.Protocol().WaitTicks(ticks);
    EXPECT_EQ(Now() - start, ticks);
    // Zero ticks must return without letting any virtual time pass, which the tick count alone
    // would not show.
    if (ticks == 0) {
      EXPECT_EQ(clock.NowUs(), startUs);
    }
  }
  // One IdleWait per tick: the loop blocks instead of spinning.
  EXPECT_LE(clock.IdleWaitCount(), 1u + 9u + 45u);
}

TEST_F(BlockProtocolTest, WaitTicksFeedsTheDisplay) {
  // The bytes arrive after the second tick change and before the third, so the display gets them
  // only if the wait itself polls the line. Codes 17 and 18 are A and B, and text enters at the
  // right edge, hence the last two of 32 characters.
  driver.DeliverAt(VirtualClock::TickStartUs(2) + 10, {17, 18});
  link.Protocol().WaitTicks(3);
  EXPECT_EQ(link.Display().Line2Text().substr(30), "AB");
}

TEST_F(BlockProtocolTest, WaitForByteAndReceiveWithTimeout) {
  driver.DeliverAt(VirtualClock::TickStartUs(3) + 10, {17, 0x42, 0xBB});
  EXPECT_TRUE(link.Protocol().WaitForByte(9, 0xBB));
  EXPECT_EQ(Now(), 3u);
  std::uint8_t byte = 0;
  EXPECT_FALSE(
      link.Protocol().ReceiveWithTimeout(1, byte));  // the bytes before 0xBB were thrown away
  EXPECT_EQ(link.Display().Line2Text(), std::string(32, ' '));

  const std::uint64_t start = Now();
  EXPECT_FALSE(link.Protocol().WaitForByte(9, 0xBB));
  EXPECT_EQ(Now() - start, 9u);
  // The time-out above ended on a tick change. 100 ms later lies after one further change and
  // before the second, so the total from start is 9 + 1.
  driver.DeliverAt(clock.NowUs() + 100000, {0x07});
  EXPECT_TRUE(link.Protocol().ReceiveWithTimeout(9, byte));
  EXPECT_EQ(byte, 0x07);
  EXPECT_EQ(Now() - start, 9u + 1u);
}

// The command bytes go out first, then the display is checked after each tick change, up to the
// 59th. A hit adds a settling wait of 9 ticks; a miss returns at tick 60 without it.
TEST_F(BlockProtocolTest, EnterTestModeLooksAfterEachOfTheFirst59Ticks) {
  struct Case {
    const char* name;
    std::int64_t
        displayTick;  // the display arrives during the wait ending at this change; -1 never
    bool entered;
    std::uint64_t ticks;  // from the command to the return
  };
  const Case cases[] = {
      {"shown during the first tick", 1, true, 1 + 9},
      {"shown during the sixth tick", 6, true, 6 + 9},
      {"shown during the 59th tick", 59, true, 59 + 9},
      {"shown during the 60th tick is too late", 60, false, 60},
      {"never shown", -1, false, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Display().ResetDisplay();
    TakeSent();
    const std::uint64_t start = Now();
    if (c.displayTick > 0) {
      // Delivery falls just inside the tick that ends at change displayTick. With displayTick 6
      // the bytes come in tick start + 5, are seen at the change to start + 6, and the return
      // follows at 6 + 9 = 15.
      driver.DeliverAt(VirtualClock::TickStartUs(start + c.displayTick - 1) + 100,
                       kTestInputDisplay);
    }
    EXPECT_EQ(link.Protocol().EnterTestMode(), c.entered);
    EXPECT_EQ(Now() - start, c.ticks);
    EXPECT_EQ(TakeSent(), (Bytes{0xDF, 0xDF, 0xDF}));
  }
}

TEST_F(BlockProtocolTest, EnterTestModeWhenTheDisplayAlreadyShowsIt) {
  // The text is already waiting before the command. The three command bytes are still sent and the
  // first look still comes after one tick, so the call takes 1 + 9 ticks, as for a prompt
  // telephone.
  driver.Deliver(kTestInputDisplay);
  const std::uint64_t start = Now();
  EXPECT_TRUE(link.Protocol().EnterTestMode());
  EXPECT_EQ(Now() - start, 1u + 9u);
  EXPECT_EQ(TakeSent(), (Bytes{0xDF, 0xDF, 0xDF}));
}

TEST_F(BlockProtocolTest, EnterTestModeNeedsTheFirstOccurrenceAtPosition23) {
  struct Case {
    const char* name;
    Bytes display;
  };
  // Text codes: T 36, E 21, S 35, blank 16, I 25, N 30, P 32, U 37.
  const Bytes text = {36, 21, 35, 36, 16, 25, 30, 32, 37, 36};
  Bytes twice = text;
  // 10 characters, 12 blanks and 10 characters fill all 32 positions, so the text stands at 1 and
  // at 23. A search for the first occurrence finds position 1 and must refuse it.
  twice.insert(twice.end(), 12, 16);
  twice.insert(twice.end(), text.begin(), text.end());
  Bytes oneLeft = text;
  // One more blank scrolls the text left by one, from 23..32 to 22..31.
  oneLeft.push_back(16);
  const Case cases[] = {
      {"also at position 1", twice},
      {"at position 22", oneLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Display().ResetDisplay();
    driver.Deliver(c.display);
    EXPECT_FALSE(link.Protocol().EnterTestMode());
  }
  link.Display().ResetDisplay();
  driver.Deliver(text);  // scrolled in from the right: positions 23..32
  EXPECT_TRUE(link.Protocol().EnterTestMode());
}

TEST_F(BlockProtocolTest, EnterTestModeAgainstTheScriptedPhone) {
  ScriptedPhone phone(clock, driver);
  EXPECT_TRUE(link.Protocol().EnterTestMode());
  EXPECT_EQ(link.Display().Line2Text().substr(22), "TEST INPUT");
  phone.answersTestMode = false;
  // Without this the text left by the successful call would make the second one succeed too,
  // although the phone no longer answers.
  link.Display().ResetDisplay();
  EXPECT_FALSE(link.Protocol().EnterTestMode());
}

// Equal answers are counted per value and need not be adjacent. In 0x0B, 0x07, 0x0B, 0x07, 0x0B
// the third 0x0B comes before a third 0x07, so the type is 6. Bytes above 0x0B neither count nor
// reset the counts.
TEST_F(BlockProtocolTest, TypeQueryNeedsThreeEqualAnswers) {
  struct Case {
    const char* name;
    Bytes answers;
    std::uint8_t type;
  };
  const Case cases[] = {
      {"0x00", {0x00, 0x00, 0x00}, 0},
      {"0x01", {0x01, 0x01, 0x01}, 1},
      {"0x02", {0x02, 0x02, 0x02}, 2},
      {"0x03", {0x03, 0x03, 0x03}, 3},
      {"0x04", {0x04, 0x04, 0x04}, 4},
      {"0x07 is type 5", {0x07, 0x07, 0x07}, 5},
      {"0x0B is type 6", {0x0B, 0x0B, 0x0B}, 6},
      {"0x05", {0x05, 0x05, 0x05}, 7},
      {"0x06", {0x06, 0x06, 0x06}, 7},
      {"0x08", {0x08, 0x08, 0x08}, 7},
      {"0x09", {0x09, 0x09, 0x09}, 7},
      {"0x0A", {0x0A, 0x0A, 0x0A}, 7},
      {"the third 0x0B decides", {0x0B, 0x07, 0x0B, 0x07, 0x0B, 0x07}, 6},
      {"bytes above 0x0B are thrown away", {0x0C, 0x07, 0xFF, 0x07, 0x0C, 0x07}, 5},
      {"only 0x0C", {0x0C, 0x0C, 0x0C, 0x0C, 0x0C}, 7},
      {"never three alike", {0x01, 0x02, 0x01, 0x02}, 7},
      {"no answer", {}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeSent();
    driver.DeliverPaced(c.answers);
    EXPECT_EQ(link.Protocol().GetPhoneType(), c.type);
    // The result is also kept in the protocol object, and a failed query must overwrite the type
    // from the row before with 7.
    EXPECT_EQ(link.Protocol().PhoneType(), c.type);
    EXPECT_EQ(TakeSent(), (Bytes{0xAB, 0xAB, 0xAB}));
    link.Protocol().WaitTicks(30);  // let the rest of the answer go by
    // Rows can end before their last byte is used, such as the final 0x07 after the third 0x0B.
    // Polling until nothing is left gives the next row an empty line.
    while (link.Display().PollDisplay()) {
    }
  }
}

TEST_F(BlockProtocolTest, TypeQueryTimesOutAfter18And9Ticks) {
  // These bytes are discarded as answers and must not prolong the wait: the query still gives up
  // after 27 ticks in all.
  driver.DeliverPaced({0x0C, 0x0C, 0x0C, 0x0C, 0x0C});
  const std::uint64_t start = Now();
  EXPECT_EQ(link.Protocol().GetPhoneType(), kPhoneTypeUnknown);
  EXPECT_EQ(Now() - start, 18u + 9u);

  driver.DeliverPaced({0x0B, 0x0B, 0x0B});
  const std::uint64_t answered = Now();
  EXPECT_TRUE(link.Protocol().QueryPhoneType(18));
  EXPECT_EQ(link.Protocol().PhoneType(), 6);
  EXPECT_LE(Now() - answered, 2u);  // returns at the third answer
}

TEST_F(BlockProtocolTest, EndExchangeSendsItsBytesOnTheTicks) {
  driver.Deliver({17, 18});  // display bytes still waiting are drained first
  const std::uint64_t start = Now();
  link.Protocol().EndExchange();
  EXPECT_EQ(link.Display().Line2Text().substr(30), "AB");
  EXPECT_EQ(driver.SentBytes(), (Bytes{0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC}));
  const std::vector<std::uint64_t> at = driver.SentTicks();
  const std::uint64_t s = start;
  // The drain takes no tick here. 0xBD follows after 9 ticks, the other five bytes go together 9
  // ticks later, and a final wait of 45 ticks brings the total to 63.
  EXPECT_EQ(at, (std::vector<std::uint64_t>{s + 9, s + 18, s + 18, s + 18, s + 18, s + 18}));
  EXPECT_EQ(Now() - start, 9u + 9u + 45u);
}

TEST_F(BlockProtocolTest, AStopCutsTheDisplayPausesOfADrainShort) {
  // Two minutes of long pauses wait in the queue; the stop comes 1.2 s in.
  driver.Deliver(Bytes(48, ';'));
  std::atomic<bool> stop{false};
  link.Protocol().SetStopFlag(&stop);
  const std::uint64_t stopUs = clock.NowUs() + 1'200'000;
  // The callback runs as virtual time passes, so the flag changes in the middle of the drain
  // without a second thread.
  clock.ScheduleAt(stopUs, [&stop] { stop = true; });
  EXPECT_TRUE(link.Protocol().EndExchange());
  // The end byte follows the drain by its settling wait of 9 ticks.
  ASSERT_FALSE(driver.SentTicks().empty());
  const std::uint64_t drainEnd = VirtualClock::TickStartUs(driver.SentTicks().front() - 9);
  // One pause lasts 2.5 s, so the first would run past this limit of 2.2 s after the start. The
  // pause under way must itself be cut, not just the ones behind it.
  EXPECT_LE(drainEnd, stopUs + 1'000'000);
}

TEST_F(BlockProtocolTest, AStopDuringTheFirstDrainSendsNothing) {
  driver.Deliver(Bytes(48, ';'));
  std::atomic<bool> stop{false};
  link.Protocol().SetStopFlag(&stop);
  const std::uint64_t stopUs = clock.NowUs() + 1'200'000;
  clock.ScheduleAt(stopUs, [&stop] { stop = true; });
  // The drain comes before the command bytes, so a stop during it returns before any 0xDF is sent.
  EXPECT_FALSE(link.Protocol().EnterTestMode());
  EXPECT_LE(clock.NowUs(), stopUs + 1'000'000);
  EXPECT_TRUE(driver.SentBytes().empty());
}

TEST_F(BlockProtocolTest, AStopEndsTheWaitForTestMode) {
  std::atomic<bool> stop{false};
  link.Protocol().SetStopFlag(&stop);
  const std::uint64_t stopUs = clock.NowUs() + 1'000'000;
  clock.ScheduleAt(stopUs, [&stop] { stop = true; });
  EXPECT_FALSE(link.Protocol().EnterTestMode());
  // The stop falls into the wait of up to 60 ticks, after the command went out. The flag has to be
  // looked at while waiting, not just at its end.
  EXPECT_LE(clock.NowUs(), stopUs + 100'000);
  EXPECT_EQ(driver.SentBytes(), (Bytes{0xDF, 0xDF, 0xDF}));
}

TEST_F(BlockProtocolTest, AnOverrunOfPausesLastsUntilTheNextExchange) {
  driver.Deliver(Bytes(5, ';'));  // 12.5 s
  // Five pauses of 2.5 s exceed the 10 s a drain may spend on them. EndExchange reports that with
  // false but still sends its whole closing sequence.
  EXPECT_FALSE(link.Protocol().EndExchange());
  EXPECT_EQ(driver.SentBytes(), (Bytes{0xBD, 0xCB, 0xC9, 0xC9, 0xCC, 0xCC}));
  EXPECT_TRUE(link.Protocol().PausesOverrun());
  // The pause that would overrun is not slept, nor anything after it.
  EXPECT_LT(clock.NowUs(), 10'000'000u + VirtualClock::TickStartUs(9 + 9 + 45 + 1));
  link.Display().ResetDisplay();
  driver.Deliver(ScriptedPhone::TestInputDisplay());
  // A new exchange clears the overrun mark; otherwise one long display text would mark every later
  // exchange as well.
  EXPECT_TRUE(link.Protocol().EnterTestMode());
  EXPECT_FALSE(link.Protocol().PausesOverrun());
}

TEST_F(BlockProtocolTest, NoPortMeansTimeOuts) {
  driver.present[0] = false;
  // The port has to be closed first, since the fixture has it open; the failed reopening then
  // leaves the link with no port. Commands end in their ordinary failure results and put nothing
  // on the wire.
  link.Port().ClosePort();
  ASSERT_FALSE(link.Port().OpenPort(1));
  EXPECT_FALSE(link.Protocol().EnterTestMode());
  EXPECT_EQ(link.Protocol().GetPhoneType(), kPhoneTypeUnknown);
  EXPECT_FALSE(link.Protocol().StartRead(0));
  EXPECT_TRUE(driver.wire.empty());
}

}  // namespace
}  // namespace type7402
