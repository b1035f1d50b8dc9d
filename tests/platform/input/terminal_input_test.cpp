#include "platform/input/terminal_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace type7402 {
namespace {

// The terminal's input as a pipe, with a clock the test sets.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (const int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  int fds[2] = {-1, -1};
};

class TerminalInputTest : public testing::Test {
 protected:
  // The bytes arrive and the idle wait reports the descriptor readable.
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(terminal.fds[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    input.OnReady(true, false);
  }
  void HangUp() {
    close(terminal.fds[1]);
    terminal.fds[1] = -1;
    input.OnReady(true, false);
  }
  struct Mouse {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t buttons = 0;
    friend bool operator==(Mouse, Mouse) = default;
  };
  Mouse ReadMouse() {
    Mouse m;
    input.Read(m.x, m.y, m.buttons);
    return m;
  }

  Pipe terminal;
  std::uint64_t nowMs = 1000;
  TerminalInput input{terminal.fds[0], true, true, [this] { return nowMs; }};
};

TEST_F(TerminalInputTest, AfterAnEmptyLookKeysWaitForTheIdleWaitsReport) {
  KeyCode key;
  EXPECT_FALSE(input.ReadKey(key));
  // Arrived without a wait in between: not looked for again, no system call.
  ASSERT_EQ(write(terminal.fds[1], "z", 1), 1);
  EXPECT_FALSE(input.ReadKey(key));
  std::uint16_t x = 0, y = 0, buttons = 0;
  input.Read(x, y, buttons);
  EXPECT_FALSE(input.ReadKey(key));
  input.OnReady(true, false);
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{'z', 0}));
}

TEST_F(TerminalInputTest, KeysAndTheInsertFlag) {
  Send("a\x1b[2~\x1b[Ab\x1b[2~");
  struct Step {
    KeyCode key;
    bool insertAfter;
  };
  const Step steps[] = {{{'a', 0}, false},
                        {{0, 0x52}, true},
                        {{0, 0x48}, true},
                        {{'b', 0}, true},
                        {{0, 0x52}, false}};
  EXPECT_FALSE(input.InsertActive());
  for (const Step& step : steps) {
    KeyCode key;
    ASSERT_TRUE(input.ReadKey(key));
    EXPECT_EQ(key, step.key);
    EXPECT_EQ(input.InsertActive(), step.insertAfter);
  }
  KeyCode key;
  EXPECT_FALSE(input.ReadKey(key));
}

TEST_F(TerminalInputTest, LoneEscAfterItsTime) {
  Send("\x1b");
  KeyCode key;
  EXPECT_FALSE(input.ReadKey(key));
  EXPECT_EQ(input.Interest().deadlineMs, 100u);
  nowMs += 99;
  EXPECT_FALSE(input.ReadKey(key));
  nowMs += 1;
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{27, 0}));
  EXPECT_EQ(input.Interest().deadlineMs, std::nullopt);
}

TEST_F(TerminalInputTest, ClickInOneReadIsSeenOnce) {
  EXPECT_TRUE(input.Reset());
  Send("\x1b[<0;12;3M\x1b[<0;12;3m");
  EXPECT_EQ(ReadMouse(), (Mouse{88, 16, 1}));
  EXPECT_EQ(ReadMouse(), (Mouse{88, 16, 0}));
  // Right button, bottom right cell of the screen.
  Send("\x1b[<2;80;25M\x1b[<2;80;25m");
  EXPECT_EQ(ReadMouse(), (Mouse{632, 192, 2}));
  EXPECT_EQ(ReadMouse().buttons, 0);
}

TEST_F(TerminalInputTest, ClickNotLookedAtFades) {
  Send("\x1b[<0;1;1M\x1b[<0;1;1m");
  KeyCode key;
  EXPECT_FALSE(input.ReadKey(key));  // the reports are taken, the mouse not read
  nowMs += TerminalInput::kClickHoldMs + 1;
  EXPECT_EQ(ReadMouse(), (Mouse{0, 0, 0}));
}

TEST_F(TerminalInputTest, HeldButtonDragsAndPacesTheWait) {
  Send("\x1b[<0;5;5M");
  EXPECT_EQ(ReadMouse(), (Mouse{32, 32, 1}));
  EXPECT_EQ(input.Interest().deadlineMs, TerminalInput::kHeldButtonWakeMs);
  Send("\x1b[<32;6;7M");
  nowMs += 5000;  // held for a long time: still down
  EXPECT_EQ(ReadMouse(), (Mouse{40, 48, 1}));
  Send("\x1b[<0;7;7m");
  EXPECT_EQ(ReadMouse(), (Mouse{48, 48, 0}));
  EXPECT_EQ(input.Interest().deadlineMs, std::nullopt);
  // The older report form releases whatever is down.
  Send("\x1b[<2;1;1M\x1b[M#!!");
  EXPECT_EQ(ReadMouse().buttons, 2);
  EXPECT_EQ(ReadMouse().buttons, 0);
}

// The counts let a caller spare a look while they stand: they must move
// with everything after which a look finds something new, and the wait's
// standing answer must be asked again after the same.
TEST_F(TerminalInputTest, TheMoveCountsStandOnlyWhileALookWouldFindTheSame) {
  KeyCode key;
  const auto lookAtBoth = [&] {
    input.ReadKey(key);
    ReadMouse();
  };
  lookAtBoth();
  ASSERT_EQ(input.KeyMoves(), input.ReportMoves());
  struct Step {
    const char* name;
    std::function<void()> act;
    bool moves;
  };
  const Step steps[] = {
      {"looks that find nothing", lookAtBoth, false},
      {"a key arrives", [&] { Send("k"); }, true},
      {"the key is taken", [&] { ASSERT_TRUE(input.ReadKey(key)); }, true},
      {"the mouse moves", [&] { Send("[<35;9;9M"); }, true},
      {"a click arrives and is taken with the reports",
       [&] {
         Send("[<0;9;9M[<0;9;9m");
         input.ReadKey(key);
       },
       true},
      {"the click is reported", [&] { ReadMouse(); }, true},
      {"the mouse looked at again", [&] { ReadMouse(); }, false},
      {"an Esc waits for its time", [&] { Send(""); }, true},
      {"each look at it", [&] { input.ReadKey(key); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::uint64_t keysBefore = *input.KeyMoves();
    const std::uint64_t interestBefore = input.InterestMoves();
    step.act();
    EXPECT_EQ(*input.KeyMoves() != keysBefore, step.moves);
    if (!step.moves) {
      EXPECT_EQ(input.InterestMoves(), interestBefore);
    }
  }
  nowMs += 1000;
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{27, 0}));
}

TEST_F(TerminalInputTest, FloodOfKeysIsKeptInOrderAndBounded) {
  std::string typed;
  for (int i = 0; i < 3000; ++i) typed += static_cast<char>('a' + i % 26);
  Send(typed);
  std::string received;
  KeyCode key;
  bool stoppedReading = false;
  while (input.ReadKey(key)) {
    // With the buffer full, the rest waits in the pipe.
    if (!input.Interest().wantsRead) stoppedReading = true;
    received += static_cast<char>(key.character);
  }
  EXPECT_TRUE(stoppedReading);
  EXPECT_EQ(received, typed);
}

TEST_F(TerminalInputTest, HangUpStopsWatching) {
  EXPECT_EQ(input.Interest().fd, terminal.fds[0]);
  Send("x");
  HangUp();
  KeyCode key;
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{'x', 0}));
  EXPECT_FALSE(input.ReadKey(key));
  EXPECT_TRUE(input.Closed());
  EXPECT_EQ(input.Interest().fd, -1);
}

TEST_F(TerminalInputTest, TerminalKeysAndInputWhereTheScreenIsNot) {
  int redraws = 0;
  int suspends = 0;
  bool fits = true;
  input.SetTerminalKeys([&redraws] { ++redraws; }, [&suspends] { ++suspends; });
  input.SetScreenFits([&fits] { return fits; });
  KeyCode key;

  // Ctrl-L and Ctrl-Z act on the terminal and never reach the program.
  Send(
      "\x0c"
      "a\x1a");
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(suspends, 1);
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{'a', 0}));
  EXPECT_FALSE(input.ReadKey(key));

  // A click below the screen (the panel's rows) or right of it is no click.
  Send("\x1b[<0;10;27M\x1b[<0;10;27m\x1b[<0;81;5M\x1b[<0;81;5m");
  EXPECT_EQ(ReadMouse(), (Mouse{0, 0, 0}));
  Send("\x1b[<0;80;25M");
  EXPECT_EQ(ReadMouse(), (Mouse{79 * 8, 24 * 8, 1}));
  Send("\x1b[<0;80;28m");  // let go beyond the screen: released all the same
  EXPECT_EQ(ReadMouse().buttons, 0);

  // While the notice replaces the screen, keys and clicks are dropped, also
  // after it fits again; Ctrl-L and Ctrl-Z still act.
  fits = false;
  Send("\x1b[12~y\x1b[<0;3;3M\x1b[<0;3;3m\x0c\x1a");
  fits = true;
  EXPECT_FALSE(input.ReadKey(key));
  EXPECT_EQ(ReadMouse().buttons, 0);
  EXPECT_EQ(redraws, 2);
  EXPECT_EQ(suspends, 2);
  Send("n");
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{'n', 0}));

  // The keys the notice names get through while it shows; the rest, clicks
  // included, do not.
  input.SetScreenFits([&fits] { return fits; }, [](KeyCode k) { return k == KeyCode{0, 0x2D}; });
  fits = false;
  Send("\x1b[12~\x1bxy\x1b[<0;3;3M\x1b[<0;3;3m");
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{0, 0x2D})) << "Alt-X";
  EXPECT_FALSE(input.ReadKey(key));
  EXPECT_EQ(ReadMouse().buttons, 0);
}

TEST(TerminalInputWithoutMouseTest, ReportsAreIgnored) {
  Pipe terminal;
  TerminalInput input(terminal.fds[0], false, true, [] { return std::uint64_t{0}; });
  EXPECT_FALSE(input.Reset());
  const std::string report = "\x1b[<0;9;9Mk";
  ASSERT_EQ(write(terminal.fds[1], report.data(), report.size()),
            static_cast<ssize_t>(report.size()));
  KeyCode key;
  ASSERT_TRUE(input.ReadKey(key));
  EXPECT_EQ(key, (KeyCode{'k', 0}));
  std::uint16_t x = 1, y = 1, buttons = 1;
  input.Read(x, y, buttons);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 0);
}

}  // namespace
}  // namespace type7402
