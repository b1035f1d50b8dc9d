#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "program_run.h"

namespace {

ProgramRun::Setup WithoutCom1() {
  ProgramRun::Setup setup;
  setup.com1 = false;
  return setup;
}

TEST(StartAndQuit, WithCom1AndTheTelephonesConfigurationShowsFormOneWithoutError) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  // Customer Data byte 0 of the telephone's data is 12: Country 1 is used.
  EXPECT_NE(run.Terminal().Screen().find("Country 1 used  Y"), std::string::npos)
      << run.Terminal().Screen();
  EXPECT_TRUE(run.HoldsLine());
  EXPECT_EQ(run.Quit(), 0);
  EXPECT_EQ(run.Phone().Log().find("violation"), std::string::npos) << run.Phone().Log();
}

TEST(StartAndQuit, WithoutAConfigurationFileTheLoadErrorShowsAndAKeyGoesOn) {
  ProgramRun run(WithoutConfigFile());
  ASSERT_TRUE(run.Terminal().WaitForText("Unable to open LOAD file.", 10000))
      << run.Terminal().Screen();
  run.Terminal().Type(" ");
  EXPECT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  // The telephone's data would show Y here, so N tells that the program runs on its initial
  // memory.
  EXPECT_NE(run.Terminal().Screen().find("Country 1 used  N"), std::string::npos);
  EXPECT_EQ(run.Quit(), 0);
}

TEST(StartAndQuit, WithoutCom1ThePortBoxAsksAndEscOpensNoPort) {
  ProgramRun run(WithoutCom1());
  ASSERT_TRUE(run.Terminal().WaitForText("SELECT COM PORT", 10000)) << run.Terminal().Screen();
  run.Terminal().Esc();
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  // Esc still leads to the resting screen, so a missing port does not end the program.
  EXPECT_FALSE(run.HoldsLine());
  EXPECT_EQ(run.Quit(), 0);
}

// The port box takes its answer from the keyboard or from a click on its button.
TEST(StartAndQuit, ThePortBoxOpensComOneByDigitOrByClick) {
  struct Case {
    const char* name;
    bool click;
  };
  for (const Case c : {Case{"digit 1", false}, Case{"click on button 1", true}}) {
    SCOPED_TRACE(c.name);
    ProgramRun run(WithoutCom1());
    TerminalDriver& terminal = run.Terminal();
    ASSERT_TRUE(terminal.WaitForText("Press digit 1 to use COM1:", 10000)) << terminal.Screen();
    if (c.click) {
      // The button stands left of its line: "│  1  │ Press digit 1 ...".
      const auto [column, row] = terminal.Find("Press digit 1 to use COM1:");
      // Five cells left of the text is the digit itself: with the text at column 20 the click
      // lands on column 15. Find counts cells, so the three-byte border characters do not shift
      // it.
      terminal.Click(column - 5, row);
    } else {
      terminal.Type("1");
    }
    ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
    EXPECT_TRUE(run.HoldsLine());
    EXPECT_EQ(run.Quit(), 0);
  }
}

// A terminal that gets its size only just after the program started (as a
// window that opens with the program does) still gets the screen, never the
// notice for a small window. The size comes at a later moment of the start
// each time, so that one of them falls between the program's reading of the
// size and its readiness for a change.
TEST(StartAndQuit, ASizeGivenJustAfterTheStartIsNotMissed) {
  constexpr int kStarts = 50;
  constexpr int kStepMicroseconds = 400;
  const TemporaryDirectory directory("type7402-size-race");
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    TerminalDriver terminal(TYPE7402_PROGRAM, {}, directory.Path(), {}, {},
                            TerminalDriver::kRows - 5);
    std::this_thread::sleep_for(std::chrono::microseconds(start * kStepMicroseconds));
    terminal.Resize(TerminalDriver::kColumns, TerminalDriver::kRows);
    ASSERT_TRUE(terminal.WaitForText("SELECT COM PORT", 5000)) << terminal.Screen();
  }
}

// An edit in memory: Alt-X and the menu's Quit first ask in a WARNING box,
// on the 80 x 25 screen alone as above the panel rows. N goes back, Y quits.
TEST(StartAndQuit, QuitWithEditsAsksFirst) {
  constexpr int kValueColumn = 24;  // the first value of "Bytes  16- 31" on form 1
  constexpr int kValueRow = 16;
  for (const int rows : {TerminalDriver::kRows, 30}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    ProgramRun::Setup setup;
    setup.rows = rows;
    ProgramRun run(setup);
    ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
    TerminalDriver& terminal = run.Terminal();
    terminal.Click(kValueColumn, kValueRow);
    terminal.Type("5B");
    terminal.Type(keys::kEnter);
    terminal.Pump(200);

    terminal.Type(keys::Alt('x'));
    ASSERT_TRUE(terminal.WaitForText("Memory is modified!", 5000)) << terminal.Screen();
    const auto [column, row] = terminal.Find("Memory is modified!");
    EXPECT_NE(terminal.Row(row - 1).find(" WARNING "), std::string::npos) << terminal.Screen();
    EXPECT_NE(terminal.Row(row + 2).find("quit anyway (Y/N) ?"), std::string::npos);
    EXPECT_NE(terminal.Row(row + 4).find("Yes"), std::string::npos);
    EXPECT_NE(terminal.Row(row + 4).find("No"), std::string::npos);
    EXPECT_LE(row + 6, TerminalDriver::kRows) << "the box lies on the 80 x 25 screen";
    terminal.Type("n");
    ASSERT_TRUE(terminal.WaitForNoText("Memory is modified!", 5000)) << terminal.Screen();
    EXPECT_TRUE(run.WaitResting()) << terminal.Screen();
    EXPECT_EQ(terminal.WaitExit(200), -1) << "N goes back";

    terminal.Type(keys::Alt('t'));
    ASSERT_TRUE(terminal.WaitForText("Quit", 5000)) << terminal.Screen();
    terminal.Type("q");
    ASSERT_TRUE(terminal.WaitForText("Memory is modified!", 5000)) << terminal.Screen();
    terminal.Type("y");
    EXPECT_EQ(terminal.WaitExit(10000), 0);
  }
}

// In a window smaller than 80 x 25 the notice names the keys that still
// act: Ctrl-Z suspends (fg brings the notice back), Alt-X quits.
TEST(StartAndQuit, TheSmallWindowNoticeSuspendsWithCtrlZAndQuitsWithAltX) {
  ProgramRun::Setup setup;
  setup.underShell = true;
  ProgramRun run(setup);
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  terminal.Resize(70, 20);
  ASSERT_TRUE(terminal.WaitForText("Alt-X quits", 5000)) << terminal.Screen();
  EXPECT_EQ(terminal.Row(1).find("Please make this window at least 80 x 25 characters."), 0u)
      << terminal.Screen();
  EXPECT_EQ(terminal.Row(2).find("Ctrl-Z suspends, Alt-X quits"), 0u) << terminal.Screen();
  EXPECT_EQ(terminal.Row(3).find("30 rows show the telephone's display"), 0u) << terminal.Screen();

  const std::size_t before = terminal.Output().size();
  terminal.Type(keys::kCtrlZ);
  // The shell says so on its own screen, and fg at once brings back the
  // program's, with the notice drawn again.
  for (int waited = 0; waited < 5000; waited += 50) {
    if (terminal.Output().find("SUSPENDED", before) != std::string::npos) break;
    terminal.Pump(50);
  }
  const std::size_t suspended = terminal.Output().find("SUSPENDED", before);
  ASSERT_NE(suspended, std::string::npos) << terminal.Screen();
  for (int waited = 0; waited < 5000; waited += 50) {
    if (terminal.Output().find("Alt-X quits", suspended) != std::string::npos) break;
    terminal.Pump(50);
  }
  ASSERT_NE(terminal.Output().find("Alt-X quits", suspended), std::string::npos)
      << terminal.Screen();
  terminal.Pump(300);
  terminal.Type(keys::Alt('x'));
  ASSERT_TRUE(terminal.WaitForText("EXITED=0", 10000)) << terminal.Screen();
}

// With edits in memory Alt-X asks first, in the notice, and only Y quits;
// while a box waits for a key nothing typed acts, Alt-X neither.
TEST(StartAndQuit, TheSmallWindowNoticeAsksBeforeQuittingWithEdits) {
  constexpr int kValueColumn = 24;  // the first value of "Bytes  16- 31" on form 1
  constexpr int kValueRow = 16;
  ProgramRun run({});
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("5B");
  terminal.Type(keys::kEnter);
  terminal.Type(keys::kF1);
  ASSERT_TRUE(terminal.WaitForText("Press Any Key", 5000)) << terminal.Screen();

  terminal.Resize(70, 20);
  ASSERT_TRUE(terminal.WaitForText("a box waits for a larger window", 5000)) << terminal.Screen();
  terminal.Type(keys::Alt('x'));
  terminal.Type("y");
  terminal.Pump(500);
  EXPECT_EQ(terminal.WaitExit(100), -1) << "Alt-X acted on a box it could not see";
  terminal.Resize(TerminalDriver::kColumns, TerminalDriver::kRows);
  ASSERT_TRUE(terminal.WaitForText("Press Any Key", 5000)) << terminal.Screen();
  ASSERT_TRUE(run.Dismiss("Press Any Key"));
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();

  terminal.Resize(70, 20);
  ASSERT_TRUE(terminal.WaitForText("Alt-X quits", 5000)) << terminal.Screen();
  terminal.Type(keys::Alt('x'));
  ASSERT_TRUE(terminal.WaitForText("Memory is modified! Quit anyway (Y/N) ?", 5000))
      << terminal.Screen();
  terminal.Type("n");
  ASSERT_TRUE(terminal.WaitForText("Alt-X quits", 5000)) << terminal.Screen();
  EXPECT_EQ(terminal.WaitExit(200), -1) << "N goes back";
  terminal.Type(keys::Alt('x'));
  ASSERT_TRUE(terminal.WaitForText("Quit anyway (Y/N) ?", 5000)) << terminal.Screen();
  terminal.Type("y");
  EXPECT_EQ(terminal.WaitExit(10000), 0);
}

TEST(StartAndQuit, QuittingThroughTheMenuGivesTheTerminalBack) {
  ProgramRun run({});
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  TerminalDriver& terminal = run.Terminal();
  // Checked first, so that the same flag being false after the exit means the program really left
  // the alternate screen.
  EXPECT_TRUE(terminal.AltScreen());
  // Menu 2 by its shortcut, then its item 7 by its letter.
  terminal.Type(keys::Alt('t'));
  ASSERT_TRUE(terminal.WaitForText("Quit", 5000)) << terminal.Screen();
  terminal.Type("q");
  // WaitExit goes on reading for a moment after the program ends, which lets its last escape
  // sequences reach the emulator before the checks below.
  EXPECT_EQ(terminal.WaitExit(10000), 0);
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.CursorVisible());
  EXPECT_EQ(terminal.MouseMode(), 0);
  const termios before = terminal.SettingsAtStart();
  const termios after = terminal.LineSettings();
  // Just the flags that matter for line input, echo, signal keys and newline handling are
  // compared, not the whole structure.
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN),
            before.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(after.c_iflag & (ICRNL | IXON), before.c_iflag & (ICRNL | IXON));
  EXPECT_EQ(after.c_oflag & OPOST, before.c_oflag & OPOST);
}

}  // namespace
