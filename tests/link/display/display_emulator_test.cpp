// The telephone's display as the byte stream describes it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "link/link_fixture.h"

namespace type7402 {
namespace {

// `text` at the right end of a blank line of `width`.
std::string Right(const std::string& text, std::size_t width) {
  // `text` must not be longer than `width`: the subtraction is unsigned, so a longer text would
  // wrap round to a huge count and the string constructor would throw.
  return std::string(width - text.size(), ' ') + text;
}

class DisplayEmulatorTest : public LinkTest {
 protected:
  // One poll handles one byte, so the loop ends when the receive queue is empty. Nothing is reset
  // here: text, lamps and an open escape carry over from one call to the next.
  void Feed(const std::vector<std::uint8_t>& bytes) {
    driver.Deliver(bytes);
    while (link.Display().PollDisplay()) {
    }
  }
};

TEST_F(DisplayEmulatorTest, ResetState) {
  EXPECT_EQ(link.Display().Line1Text(), std::string(23, ' '));
  EXPECT_EQ(link.Display().Line2Text(), std::string(32, ' '));
  EXPECT_EQ(link.Display().State().extraAttr, (std::array<std::uint16_t, 4>{0, 0, 0, 14}));
  EXPECT_EQ(link.Display().State().indicatorAttr, (std::array<std::uint16_t, 12>{}));

  // The pair 127, 0 switches the fourth extra lamp off, so the 14 expected there afterwards can
  // only come from the reset.
  Feed({17, 51, 52, 112, 2, 127, 0, 105});  // text, blinking, lamps, an open escape
  link.Display().ResetDisplay();
  EXPECT_EQ(link.Display().Line2Text(), std::string(32, ' '));
  EXPECT_EQ(link.Display().State().line1Attr, 0);
  EXPECT_EQ(link.Display().State().line2Attr, 0);
  EXPECT_EQ(link.Display().State().indicatorAttr, (std::array<std::uint16_t, 12>{}));
  EXPECT_EQ(link.Display().State().extraAttr, (std::array<std::uint16_t, 4>{0, 0, 0, 14}));
  // Code 105 was still waiting for its operand. Had the reset kept it, 36 would be written as a T
  // at position 23 instead of entering at the right end.
  Feed({36, 57});  // no escape pending: "T" scrolls in; no indicator just set: line 1 moves
  EXPECT_EQ(link.Display().Line2Text(), Right("T", 32));
}

TEST_F(DisplayEmulatorTest, LinesFollowTheByteStream) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string line1;
    std::string line2;
  };
  const std::string noLine1(23, ' ');
  const std::string noLine2(32, ' ');
  const Case cases[] = {
      {"digit codes scroll into line 1",
       {1, 2, 3, 10, 0, 11, 12, 13, 14, 15},
       Right("1230 *#-EF", 23),
       noLine2},
      {"text codes scroll into line 2", {17, 21, 24}, noLine1, Right("AEH", 32)},
      {"nordic letters", {38, 44, 45, 46, 47}, noLine1, Right("\x9A\x8F\x8E\x99?", 32)},
      {"upper text codes", {81, 90, 91, 92, 93, 94, 95, 80}, noLine1, Right("10*#-_\xB1 ", 32)},
      {"first characters drop out of a full line",
       {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33,
        34, 35, 36, 37, 39, 40, 41, 42, 43, 17, 18, 19, 20, 21, 22, 23, 24},
       noLine1,
       "CDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH"},
      {"24 digits keep the last 23",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4},
       "23456789012345678901234",
       noLine2},
      {"codes 64..79 and 160..255 mean nothing",
       {17, 64, 79, 160, 200, 255, 18},
       noLine1,
       Right("AB", 32)},
      {"controls 53..56 and 60..63 do nothing",
       {17, 53, 54, 55, 56, 60, 61, 62, 63},
       noLine1,
       Right("A", 32)},
      {"escape 105 writes position 23", {105, 36}, noLine1, Right("T         ", 32)},
      {"escape 96 writes the last position", {17, 18, 96, 47}, noLine1, Right("A?", 32)},
      {"TEST INPUT by ten escapes",
       {105, 36, 104, 21, 103, 35, 102, 36, 101, 16, 100, 25, 99, 30, 98, 32, 97, 37, 96, 36},
       noLine1,
       Right("TEST INPUT", 32)},
      {"operand above 47 writes nothing and is not a control",
       {17, 18, 96, 48, 96, 50, 96, 49, 96, 79, 96, 95},
       noLine1,
       Right("AB", 32)},
      {"escapes 106..111 and 128..159 swallow one operand",
       {106, 17, 111, 1, 128, 49, 159, 18, 19},
       noLine1,
       Right("C", 32)},
      {"escape 160 is no escape", {160, 17}, noLine1, Right("A", 32)},
      {"control 0 clears line 1", {1, 2, 17, 48}, noLine1, Right("A", 32)},
      {"control 1 clears line 2", {1, 17, 18, 49}, Right("1", 23), noLine2},
      {"control 9 shifts line 1 right", {1, 2, 3, 57}, Right("12", 23), noLine2},
      {"control 9 drops the last character of a full line",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 57},
       " 1234567890123456789012",
       noLine2},
      {"an indicator swallows one control 9", {1, 2, 3, 112, 1, 57}, Right("123", 23), noLine2},
      {"only one", {1, 2, 3, 112, 1, 57, 57}, Right("12", 23), noLine2},
      {"an ignored indicator swallows nothing", {1, 2, 3, 112, 3, 57}, Right("12", 23), noLine2},
      {"an extra lamp swallows nothing", {1, 2, 3, 124, 1, 57}, Right("12", 23), noLine2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Display().ResetDisplay();
    Feed(c.bytes);
    EXPECT_EQ(link.Display().Line1Text(), c.line1);
    EXPECT_EQ(link.Display().Line2Text(), c.line2);
    // Each sequence above ends with its escapes complete, so a value other than 0 means that an
    // operand was not taken.
    EXPECT_EQ(link.Display().State().pendingEscape, 0);
  }
}

// Codes 112..123 address the twelve indicators and 124..127 the four extra lamps. The byte after
// them is the state: 0 off, 1 lit, 2 blinking, anything higher ignored. Blinking adds 128 to the
// lit value, so an indicator goes from 7 to 135 and the red lamp from 4 to 132.
TEST_F(DisplayEmulatorTest, LampsAndBlinking) {
  using Lamps = std::array<std::uint16_t, 12>;
  using Extra = std::array<std::uint16_t, 4>;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Lamps indicators;
    Extra extra;
    std::uint16_t line1Attr;
    std::uint16_t line2Attr;
  };
  const Extra afterReset{0, 0, 0, 14};
  const Case cases[] = {
      {"indicator states",
       {112, 1, 113, 2, 114, 0, 123, 2},
       {7, 135, 0, 0, 0, 0, 0, 0, 0, 0, 0, 135},
       afterReset,
       0,
       0},
      {"indicator switched off", {115, 1, 115, 0}, {}, afterReset, 0, 0},
      {"indicator operand above 2 ignored", {112, 3, 113, 255}, {}, afterReset, 0, 0},
      {"control 2 clears the indicators only",
       {112, 1, 120, 2, 124, 1, 50},
       {},
       {4, 0, 0, 14},
       0,
       0},
      {"red lamp", {124, 1}, {}, {4, 0, 0, 14}, 0, 0},
      {"red lamp blinking", {124, 2}, {}, {132, 0, 0, 14}, 0, 0},
      {"yellow lamp", {125, 1}, {}, {0, 14, 0, 14}, 0, 0},
      {"yellow lamp blinking", {125, 2}, {}, {0, 142, 0, 14}, 0, 0},
      {"green lamp", {126, 1}, {}, {0, 0, 2, 14}, 0, 0},
      {"green lamp blinking", {126, 2}, {}, {0, 0, 130, 14}, 0, 0},
      {"last lamp off", {127, 0}, {}, {0, 0, 0, 0}, 0, 0},
      {"last lamp blinking", {127, 2}, {}, {0, 0, 0, 142}, 0, 0},
      {"extra lamp operand above 2 ignored", {127, 3}, {}, afterReset, 0, 0},
      {"line 1 blinks", {51}, {}, afterReset, 128, 0},
      {"line 2 blinks", {52}, {}, afterReset, 0, 128},
      {"clearing a line stops its blinking", {51, 52, 48, 49}, {}, afterReset, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Display().ResetDisplay();
    Feed(c.bytes);
    EXPECT_EQ(link.Display().State().indicatorAttr, c.indicators);
    EXPECT_EQ(link.Display().State().extraAttr, c.extra);
    EXPECT_EQ(link.Display().State().line1Attr, c.line1Attr);
    EXPECT_EQ(link.Display().State().line2Attr, c.line2Attr);
  }
}

// The pause is spent inside PollDisplay on the virtual clock, which lets the test measure it to
// the microsecond.
TEST_F(DisplayEmulatorTest, PauseControlsHoldTheProgram) {
  struct Case {
    std::uint8_t control;
    std::uint64_t pauseUs;
  };
  for (const Case c : {Case{58, 1000000}, Case{59, 2500000}}) {
    SCOPED_TRACE(int{c.control});
    link.Display().ResetDisplay();
    driver.Deliver({c.control});
    driver.DeliverAt(clock.NowUs() + 500000, {17});  // arrives during the pause
    const std::uint64_t startUs = clock.NowUs();
    EXPECT_TRUE(link.Display().PollDisplay());
    EXPECT_EQ(clock.NowUs() - startUs, c.pauseUs);
    // The letter arrived 0.5 s into a pause of at least 1 s, yet it is still unread: the call that
    // handled the control handles nothing else.
    EXPECT_EQ(link.Display().Line2Text(), std::string(32, ' '));
    EXPECT_TRUE(link.Display().PollDisplay());  // the byte waited in the queue
    EXPECT_EQ(link.Display().Line2Text(), Right("A", 32));
  }
}

// What a view must draw again after each run of bytes: exactly the cells
// and lamps that now differ, nothing for bytes that leave all as it was.
TEST_F(DisplayEmulatorTest, ChangesNameWhatDiffers) {
  constexpr std::uint32_t kAllOfLine1 = (1u << 23) - 1;
  constexpr std::uint32_t kLast = 1u << 31;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> before;  // fed, then the changes taken
    std::vector<std::uint8_t> bytes;
    // In `lamps`, bits 0..11 are the indicators and bits 12..15 the extra lamps. Codes 124 and 127
    // thus mark bits 12 and 15, which gives 0x9000.
    DisplayChanges changes;
  };
  // With AB in cells 30 and 31, a C moves them to 29 and 30, so three cells differ: 7 << 29. With
  // a single A in cell 31, another A leaves that cell as it was and only cell 30 changes: 1 << 30.
  const Case cases[] = {
      {"a character scrolls into a blank line", {}, {17}, {0, kLast, 0}},
      {"a scroll moves every differing cell", {17, 18}, {19}, {0, 7u << 29, 0}},
      // 177 is '1' (49) with the top bit set.
      {"a cell that differs only in its top bit", {81}, {95}, {0, 3u << 30, 0}},
      {"a blank scrolling through blanks changes nothing", {}, {16, 0}, {}},
      {"the same character again: only the cell it leaves", {17}, {17}, {0, 1u << 30, 0}},
      {"an escape writes one cell", {}, {105, 36}, {0, 1u << 22, 0}},
      {"an escape writing what is there changes nothing", {105, 36}, {105, 36}, {}},
      {"blinking marks the whole line", {17}, {52}, {0, ~0u, 0}},
      {"blinking again changes nothing", {52}, {52}, {}},
      {"an indicator lit, then the same again", {}, {113, 1, 113, 1}, {0, 0, 1u << 1}},
      {"the extra lamps follow the indicators", {}, {124, 2, 127, 0}, {0, 0, 0x9000}},
      {"indicators off marks only those that were lit", {112, 1, 120, 2}, {50}, {0, 0, 0x101}},
      {"clearing line 1 marks its characters", {1, 2}, {48}, {3u << 21, 0, 0}},
      {"clearing a full line 1 marks every cell",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8},
       {48},
       {kAllOfLine1, 0, 0}},
      {"clearing a blinking line marks all of it", {51}, {48}, {kAllOfLine1, 0, 0}},
      {"a shift right moves line 1", {1, 2}, {57}, {3u << 21, 0, 0}},
      {"the shift swallowed after an indicator", {1, 112, 1}, {57}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.Display().ResetDisplay();
    Feed(c.before);
    // Discards what the reset and `before` have marked; otherwise those marks would mix with the
    // ones from the bytes under test.
    link.Display().TakeChanges();
    Feed(c.bytes);
    EXPECT_EQ(link.Display().Changes().line1, c.changes.line1);
    EXPECT_EQ(link.Display().Changes().line2, c.changes.line2);
    EXPECT_EQ(link.Display().Changes().lamps, c.changes.lamps);
  }
}

TEST_F(DisplayEmulatorTest, NothingReceivedChangesNothing) {
  Feed({17, 105});
  const std::uint64_t startUs = clock.NowUs();
  EXPECT_FALSE(link.Display().PollDisplay());
  EXPECT_EQ(clock.NowUs(), startUs);
  EXPECT_EQ(link.Display().State().pendingEscape, 105);
  EXPECT_EQ(link.Display().Line2Text(), Right("A", 32));
}

// The text and the lamps outlive the move from port 1 to port 2, although the first port is closed
// on the way.
TEST_F(DisplayEmulatorTest, OpeningAPortKeepsTheDisplay) {
  Feed({17, 112, 1});
  ASSERT_TRUE(link.Port().OpenPort(2));
  EXPECT_EQ(link.Display().Line2Text(), Right("A", 32));
  EXPECT_EQ(link.Display().State().indicatorAttr[0], 7);
}

TEST_F(DisplayEmulatorTest, AnyByteSequenceIsConsumed) {
  // Every byte value, in two interleavings, with escapes straddling them.
  std::vector<std::uint8_t> bytes;
  // 37 is odd, so value * 37 + round yields each of the 256 byte values once per round, in
  // scattered order, while the middle round counts down from 255. Escape 105 is followed by 142 in
  // the first round and by 104 in the second.
  for (int round = 0; round < 3; ++round) {
    for (int value = 0; value < 256; ++value) {
      bytes.push_back(static_cast<std::uint8_t>(round == 1 ? 255 - value : value * 37 + round));
    }
  }
  // 58 and 59 are the pause controls. Each occurs once per round, so six bytes go and 762 remain,
  // well below the 4000 that the receive queue holds.
  bytes.erase(
      std::remove_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 58 || b == 59; }),
      bytes.end());
  driver.Deliver(bytes);
  std::size_t consumed = 0;
  while (link.Display().PollDisplay()) ++consumed;
  // Codes without a meaning count too: a poll that returned false for one of them would end the
  // loop early and leave bytes behind.
  EXPECT_EQ(consumed, bytes.size());
  EXPECT_EQ(link.Display().Line1Text().size(), 23u);
  EXPECT_EQ(link.Display().Line2Text().size(), 32u);
}

}  // namespace
}  // namespace type7402
