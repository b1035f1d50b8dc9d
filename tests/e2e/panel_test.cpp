// The rows below the 80 x 25 screen, the title and the keys that belong to
// the terminal, in pseudo-terminals of 80 x 30 against the virtual telephone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "program_run.h"

namespace {

constexpr int kPanelRows = 30;
constexpr int kStatusRow = 26;
constexpr int kValueColumn = 24;  // the first value of "Bytes  16- 31" on form 1
constexpr int kValueRow = 16;

ProgramRun::Setup Tall() {
  ProgramRun::Setup setup;
  setup.rows = kPanelRows;
  return setup;
}

// Waits until `row` matches the pattern.
bool WaitForRow(TerminalDriver& terminal, int row, const std::string& pattern, int timeoutMs) {
  const std::regex wanted(pattern);
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (std::regex_search(terminal.Row(row), wanted)) return true;
    terminal.Pump(50);
  }
  return false;
}

// Rows 1..25 of two terminals, cell for cell: text and look; and the cursor.
void ExpectSameScreen(const TerminalDriver& a, const TerminalDriver& b) {
  ASSERT_EQ(a.Cursor(), b.Cursor());
  for (int row = 1; row <= TerminalDriver::kRows; ++row) {
    ASSERT_EQ(a.Row(row), b.Row(row)) << "row " << row;
    for (int column = 1; column <= TerminalDriver::kColumns; ++column) {
      ASSERT_EQ(a.Look(column, row), b.Look(column, row)) << column << "," << row;
    }
  }
}

TEST(Panel, FollowsTheTelephoneBelowAnUnchangedScreen) {
  ProgramRun tall(Tall());
  ProgramRun normal({});
  ASSERT_TRUE(tall.WaitResting());
  ASSERT_TRUE(normal.WaitResting());
  TerminalDriver& terminal = tall.Terminal();

  // The display stream: digits scroll into line 1, text into line 2; lamps
  // I1 and G lit, I2 and R blinking at times, the others dark; I1..I12 on
  // row 28, R, Y1, G, Y2 on row 29.
  ASSERT_TRUE(WaitForRow(terminal, 28, "^│ *01715550123 *│ I1 ·· ", 20000)) << terminal.Screen();
  ASSERT_TRUE(WaitForRow(terminal, 29, "READY│", 20000)) << terminal.Screen();
  EXPECT_EQ(terminal.Row(27).substr(0, 3), "┌");
  EXPECT_EQ(terminal.Row(30).substr(0, 3), "└");
  ASSERT_TRUE(WaitForRow(terminal, 28, " I1 I2 ", 20000)) << terminal.Screen();
  EXPECT_TRUE(terminal.Look(39, 28).blink);
  ASSERT_TRUE(WaitForRow(terminal, 29, "│ R ·· G Y2 *$", 20000)) << terminal.Screen();
  EXPECT_TRUE(terminal.Look(36, 29).blink);
  EXPECT_EQ(terminal.Look(36, 29).foreground, 124);  // red, from the fixed palette
  ASSERT_TRUE(WaitForRow(terminal, 29, "NO NEW CALLS", 20000)) << terminal.Screen();
  EXPECT_NE(terminal.Row(kStatusRow).find("COM1 "), std::string::npos);
  EXPECT_NE(terminal.Row(kStatusRow).find(" open  Loaded TYPE7402.CNF"), std::string::npos)
      << terminal.Row(kStatusRow);

  // While only the telephone's display moves, each update moves to rows 26
  // to 30, writes, moves, erases, deletes or inserts cells there and
  // restores the cursor, saved only once.
  const std::size_t from = terminal.Output().size();
  terminal.Pump(2000);
  std::string updates = terminal.Output().substr(from);
  updates.resize(updates.rfind("\0338") + 2);
  const std::regex update(
      "((\0337)?(\033\\[(2[6-9]|30)(;[0-9]+)?H|\033\\[[0-9]*[ABCDGP@X]|\033\\[[0-9;]*m|\033\\(B|"
      "[^\033])+\0338)+");
  EXPECT_TRUE(std::regex_match(updates, update)) << updates;
  EXPECT_EQ(updates.find("\0337", updates.find("\0338")), std::string::npos) << updates;

  // Above the panel nothing differs from a run in 80 x 25, also with a
  // pull-down open (which shows its keys); the status line names the key.
  ExpectSameScreen(terminal, normal.Terminal());
  terminal.Type(keys::Alt('t'));
  normal.Terminal().Type(keys::Alt('t'));
  ASSERT_TRUE(terminal.WaitForText("Read             F2", 5000)) << terminal.Screen();
  ASSERT_TRUE(normal.Terminal().WaitForText("Quit          Alt-X", 5000));
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, " open  Key: F2 *$", 5000));
  ExpectSameScreen(terminal, normal.Terminal());
  terminal.Esc();
  normal.Terminal().Esc();

  // The cursor, moved to another field, stays where the screen has it while
  // the panel goes on changing.
  const std::pair<int, int> cursor = terminal.Cursor();
  for (TerminalDriver* each : {&terminal, &normal.Terminal()}) each->Type(keys::kDown);
  ASSERT_TRUE(terminal.WaitForScreen(
      [&](const std::string&) { return terminal.Cursor() != cursor; }, 5000));
  for (int waited = 0; waited < 1500; waited += 100) {
    terminal.Pump(50);
    normal.Terminal().Pump(50);
  }
  ExpectSameScreen(terminal, normal.Terminal());

  // 256 colours from the fixed palette, none redefined; the title pushed,
  // set and popped again at the end.
  EXPECT_NE(terminal.Output().find("\x1b[48;5;19m"), std::string::npos);
  EXPECT_EQ(terminal.Output().find("\x1b]4;"), std::string::npos);
  EXPECT_NE(terminal.Output().find("\x1b[22;2t"), std::string::npos);
  EXPECT_NE(terminal.Output().find("\x1b]2;type7402 COM1\x07"), std::string::npos);
  EXPECT_EQ(tall.Quit(), 0);
  EXPECT_GT(terminal.Output().rfind("\x1b[23;2t"), terminal.Output().rfind("\x1b]2;"));
  EXPECT_EQ(normal.Quit(), 0);
}

// Rows 26 to 30 in explicit colours whatever the terminal offers: no cell
// in the terminal's default colours (which may be black on white, or the
// black on black a terminal's own setting gives), none in one colour on
// the same; the status line black on light grey.
TEST(Panel, InExplicitColoursOnEveryTerminal) {
  for (const char* term : {"xterm", "screen", "linux", "xterm-256color"}) {
    SCOPED_TRACE(term);
    ProgramRun::Setup setup = Tall();
    setup.environment = {std::string("TERM=") + term};
    ProgramRun run(setup);
    ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
    TerminalDriver& terminal = run.Terminal();
    ASSERT_TRUE(WaitForRow(terminal, 28, "^│.*│ I1 ·· ", 20000)) << terminal.Screen();
    const bool palette = std::string_view(term) == "xterm-256color";
    for (int row = kStatusRow; row <= kPanelRows; ++row) {
      for (int column = 1; column <= TerminalDriver::kColumns; ++column) {
        const TerminalDriver::CellLook look = terminal.Look(column, row);
        ASSERT_NE(look.foreground, -1) << column << "," << row;
        ASSERT_NE(look.background, -1) << column << "," << row;
        ASSERT_NE(look.foreground, look.background) << column << "," << row;
      }
    }
    // Black on light grey, light grey on black, in the fixed palette or the
    // terminal's own eight colours.
    EXPECT_EQ(terminal.Look(80, kStatusRow).foreground, palette ? 16 : 0);
    EXPECT_EQ(terminal.Look(80, kStatusRow).background, palette ? 248 : 7);
    EXPECT_EQ(terminal.Look(80, 30).foreground, palette ? 248 : 7);
    EXPECT_EQ(terminal.Look(80, 30).background, palette ? 16 : 0);
    EXPECT_EQ(run.Quit(), 0);
  }
}

// Wider than the screen, the status line uses the terminal's whole width:
// what an 80-column line had to cut shows whole.
TEST(Panel, StatusLineAcrossAWideTerminal) {
  ProgramRun::Setup setup = Tall();
  setup.com1 = false;
  const std::string device = "/nonexistent/a-rather-long-directory-name/ttyX";
  setup.programArguments = {"--com1=" + device, "/com1"};
  ProgramRun run(setup);
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(terminal.WaitForText("Unable to open Comport.", 10000)) << terminal.Screen();
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "No such file or directory", 5000))
      << terminal.Row(kStatusRow);
  EXPECT_EQ(terminal.Row(kStatusRow).find("Unable to open Comport."), std::string::npos)
      << terminal.Row(kStatusRow);
  terminal.Resize(132, kPanelRows);
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "Unable to open Comport\\.", 5000))
      << terminal.Row(kStatusRow);
  EXPECT_EQ(terminal.Look(132, kStatusRow).background, 248);
  EXPECT_EQ(terminal.Look(132, 30).background, 16);
  ASSERT_TRUE(run.Dismiss("Unable to open Comport."));
  EXPECT_EQ(run.Quit(), 0);
}

// On an xterm Alt-letter must arrive as ESC and the letter: the program
// saves the terminal's metaSendsEscape, sets it, and restores it whenever
// it gives the terminal back (here at the exit, through the menu or on a
// signal); other terminals get none of it.
TEST(Panel, AltSendsEscapeOnXtermsOnly) {
  constexpr std::string_view kSaveAndSet = "\x1b[?1036s\x1b[?1036h";
  constexpr std::string_view kRestore = "\x1b[?1036r";
  struct Case {
    const char* term;
    bool xterm;
    bool bySignal;
  };
  for (const Case c : {Case{"xterm", true, false}, Case{"xterm-256color", true, true},
                       Case{"screen", false, false}, Case{"linux", false, false}}) {
    SCOPED_TRACE(c.term);
    ProgramRun::Setup setup = Tall();
    setup.environment = {std::string("TERM=") + c.term};
    ProgramRun run(setup);
    ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
    TerminalDriver& terminal = run.Terminal();
    if (c.bySignal) {
      kill(terminal.Pid(), SIGTERM);
      EXPECT_EQ(terminal.WaitExit(10000), 128 + SIGTERM);
    } else {
      EXPECT_EQ(run.Quit(), 0);
    }
    const std::string& output = terminal.Output();
    if (!c.xterm) {
      EXPECT_EQ(output.find("\x1b[?1036"), std::string::npos);
      continue;
    }
    const std::size_t set = output.find(kSaveAndSet);
    ASSERT_NE(set, std::string::npos);
    EXPECT_GT(output.rfind(kRestore), output.rfind(kSaveAndSet));
  }
}

// A vt100's terminfo asks for delays after its moves: they are not bytes to
// write, and the panel's rows show no trace of them.
TEST(Panel, TerminfoDelaysAreNotWritten) {
  ProgramRun::Setup setup = Tall();
  setup.environment = {"TERM=vt100"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting()) << run.Terminal().Screen();
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(WaitForRow(terminal, 29, "READY│", 20000)) << terminal.Screen();
  EXPECT_EQ(terminal.Output().find("$<"), std::string::npos);
  EXPECT_EQ(run.Quit(), 0);
}

TEST(Panel, NoTitleOnTheLinuxConsole) {
  ProgramRun::Setup setup = Tall();
  setup.environment = {"TERM=linux"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  EXPECT_EQ(run.Quit(), 0);
  const std::string& output = run.Terminal().Output();
  EXPECT_EQ(output.find("\x1b]2;"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[22;2t"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[23;2t"), std::string::npos);
}

// With /Quorum, Alt-Z hides the highlighted pull-down item: the pull-down
// is drawn again without it, and the panel stays on its rows below.
TEST(Panel, HidingAnItemLeavesThePanelWhereItIs) {
  ProgramRun::Setup setup = Tall();
  setup.programArguments = {"/Quorum"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "^COM1 ", 5000)) << terminal.Row(kStatusRow);
  ASSERT_TRUE(WaitForRow(terminal, 27, "^┌─", 5000)) << terminal.Screen();
  const std::string bottom = terminal.Row(TerminalDriver::kRows);
  terminal.Type(keys::Alt('t'));
  ASSERT_TRUE(terminal.WaitForText("Read             F2", 5000)) << terminal.Screen();
  terminal.Type(keys::Alt('z'));
  ASSERT_TRUE(terminal.WaitForNoText("Read             F2", 5000)) << terminal.Screen();
  terminal.Pump(500);
  EXPECT_EQ(terminal.Row(TerminalDriver::kRows), bottom) << terminal.Screen();
  EXPECT_TRUE(WaitForRow(terminal, kStatusRow, "^COM1 ", 0)) << terminal.Screen();
  EXPECT_TRUE(WaitForRow(terminal, 27, "^┌─", 0)) << terminal.Screen();
  EXPECT_TRUE(WaitForRow(terminal, 30, "^└─", 0)) << terminal.Screen();
  terminal.Esc();
  EXPECT_EQ(run.Quit(), 0);
}

// The Linux console has no screen of its own for the program: Quit leaves
// it cleared, the status line and the telephone's display included, so the
// shell's prompt and stderr start on an empty screen.
TEST(Panel, QuitLeavesTheLinuxConsoleCleared) {
  ProgramRun::Setup setup = Tall();
  setup.environment = {"TERM=linux"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  ASSERT_NE(run.Terminal().Row(kStatusRow).find("COM1"), std::string::npos);
  EXPECT_EQ(run.Quit(), 0);
  run.Terminal().Pump(200);
  EXPECT_FALSE(run.Terminal().AltScreen());
  for (int row = 1; row <= run.Terminal().Rows(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(run.Terminal().Row(row).find_first_not_of(' '), std::string::npos)
        << run.Terminal().Row(row);
  }
}

TEST(Panel, StatusLineFollowsCompareAndEdits) {
  ProgramRun run(Tall());
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();
  EXPECT_EQ(terminal.Row(kStatusRow).find("modified"), std::string::npos);

  // One edited byte: marked, and Compare names it.
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("5B");
  terminal.Type(keys::kEnter);
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "modified$", 5000)) << terminal.Row(kStatusRow);
  terminal.Type(keys::kF4);
  ASSERT_TRUE(terminal.WaitForText("Press Any Key", 60000)) << terminal.Screen();
  ASSERT_TRUE(
      WaitForRow(terminal, kStatusRow, "  Customer Data byte 16: memory 5B, telephone 0A;", 5000))
      << terminal.Row(kStatusRow);
  ASSERT_TRUE(run.Dismiss("Press Any Key"));
  ASSERT_TRUE(run.WaitResting());

  // Marked by an edit, cleared by a save.
  terminal.Click(kValueColumn, kValueRow);
  terminal.Type("66");
  terminal.Type(keys::kEnter);
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "modified$", 5000)) << terminal.Row(kStatusRow);
  terminal.Type(keys::kF6);
  ASSERT_TRUE(terminal.WaitForText("STATION1.SAV", 5000)) << terminal.Screen();
  ASSERT_TRUE(run.RunOperation(keys::kEnter)) << terminal.Screen();
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "  Saved STATION1.SAV *$", 5000))
      << terminal.Row(kStatusRow);
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

TEST(Panel, StatusLineFollowsProgramProgress) {
  ProgramRun::Setup setup = Tall();
  setup.phoneOptions = {"--pace"};  // 600 baud, so the progress can be watched
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();

  // Program: the frames count up and the seconds left fall.
  terminal.Type(keys::kF3);
  ASSERT_TRUE(terminal.WaitForText("Are you sure (Y/N) ?", 5000));
  terminal.Type("y");
  const std::regex progress("Writing ([A-Za-z ]+) ([0-9]+)/([0-9]+), ([0-9]+) s left");
  std::set<std::string> seen;
  int lastSeconds = 1 << 30;
  std::string lastArea;
  bool fell = false;
  for (int waited = 0; waited < 60000; waited += 20) {
    std::smatch match;
    const std::string row = terminal.Row(kStatusRow);
    if (row.find("Programmed ") != std::string::npos) break;
    if (std::regex_search(row, match, progress)) {
      seen.insert(match[1].str() + " " + match[2].str());
      const int seconds = std::stoi(match[4].str());
      if (match[1].str() == lastArea && seconds < lastSeconds) fell = true;
      lastArea = match[1].str();
      lastSeconds = seconds;
    }
    terminal.Pump(20);
  }
  EXPECT_GE(seen.size(), 3u);
  EXPECT_TRUE(fell);
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "  Programmed [0-9]{2}:[0-9]{2} *$", 30000))
      << terminal.Row(kStatusRow);
  EXPECT_EQ(run.Violations(), "");
  EXPECT_EQ(run.Quit(), 0);
}

TEST(Panel, ReasonsForAMissingPortAndAnUnreadableFile) {
  ProgramRun::Setup setup = Tall();
  setup.com1 = false;
  setup.programArguments = {"--com1=/nonexistent/ttyX", "/com1"};
  ProgramRun run(setup);
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(terminal.WaitForText("Unable to open Comport.", 10000)) << terminal.Screen();
  // The port field says why it did not open; the start-up load comes after
  // the port, so "texts blank" is shown too and the outcome gives way.
  ASSERT_TRUE(
      WaitForRow(terminal, kStatusRow, "^COM1 \\S*/ttyX: No such file or directory  Unable", 5000))
      << terminal.Row(kStatusRow);
  ASSERT_TRUE(run.Dismiss(kErrorTitle));
  ASSERT_TRUE(run.WaitResting());

  // A "file" that cannot be read: a directory of that name.
  ASSERT_EQ(mkdir(run.Path("BAD.SAV").c_str(), 0700), 0);
  terminal.Type(keys::kF7);
  ASSERT_TRUE(terminal.WaitForText("ENTER FILE NAME", 5000)) << terminal.Screen();
  terminal.Type(keys::kCtrlX);
  terminal.Type("BAD.SAV");
  terminal.Type(keys::kEnter);
  ASSERT_TRUE(terminal.WaitForText(kErrorTitle, 5000)) << terminal.Screen();
  // The port field still says why COM1 did not open; the outcome may lose its end.
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow,
                         "^COM1 \\S*/ttyX: No such file or directory  LOAD file [^ ]*BAD.SAV: Is a",
                         5000))
      << terminal.Row(kStatusRow);
  ASSERT_TRUE(run.Dismiss(kErrorTitle));
  EXPECT_EQ(run.Quit(), 0);
}

// The adapter pulled during a Read: the port is lost, the status line says
// why, and the box does not blame the telephone.
TEST(Panel, ADeviceThatGoesAwayIsLostWithItsReason) {
  ProgramRun::Setup setup = Tall();
  setup.phoneOptions = {"--pace", "--hang-up-after", "2500"};
  ProgramRun run(setup);
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();
  const std::string device = run.Phone().SlavePath();
  terminal.Type(keys::kF2);
  ASSERT_TRUE(terminal.WaitForText(kErrorTitle, 30000)) << terminal.Screen();
  EXPECT_EQ(terminal.Screen().find("does not work"), std::string::npos) << terminal.Screen();
  ASSERT_TRUE(WaitForRow(
      terminal, kStatusRow,
      "^COM1 (" + device + " )?lost  Read failed: " + device + " went away \\(unplugged\\?\\)",
      5000))
      << terminal.Row(kStatusRow);
  ASSERT_TRUE(run.Dismiss(kErrorTitle));
  EXPECT_EQ(run.Quit(), 0);
}

TEST(Panel, KeysAndClicksWhereTheScreenIsNotAreDropped) {
  ProgramRun run(Tall());
  ASSERT_TRUE(run.WaitResting());
  TerminalDriver& terminal = run.Terminal();

  // Program and confirm, typed blind while the notice shows: nothing goes
  // to the telephone, then or after the window grows again.
  terminal.Resize(70, 20);
  ASSERT_TRUE(terminal.WaitForText("at least 80 x 25", 5000)) << terminal.Screen();
  // The request, the keys that still act, and what the rows under the
  // screen are for.
  EXPECT_EQ(terminal.Row(1).find("Please make this window at least 80 x 25 characters."), 0u)
      << terminal.Screen();
  EXPECT_EQ(terminal.Row(3).find("30 rows show the telephone's display"), 0u) << terminal.Screen();
  terminal.Type(keys::kF3);
  terminal.Type("y");
  terminal.Type(keys::kF2);
  terminal.Click(10, 10);
  terminal.Pump(300);
  terminal.Resize(80, kPanelRows);
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  terminal.Pump(2000);
  EXPECT_EQ(terminal.Screen().find("Are you sure"), std::string::npos);
  EXPECT_EQ(run.Phone().Log().find("test mode"), std::string::npos) << run.Phone().Log();

  // A click on the panel does not end a box that waits for any key.
  terminal.Type(keys::kF1);
  ASSERT_TRUE(terminal.WaitForText("Press Any Key", 5000)) << terminal.Screen();
  terminal.Click(10, 28);
  terminal.Pump(500);
  EXPECT_NE(terminal.Screen().find("Press Any Key"), std::string::npos);
  ASSERT_TRUE(run.Dismiss("Press Any Key"));

  // Ctrl-L draws the whole terminal again after it was spoilt.
  ASSERT_TRUE(run.WaitResting());
  std::vector<std::string> before;
  for (int row = 1; row <= kPanelRows; ++row) before.push_back(terminal.Row(row));
  terminal.Scribble("\x1b[H\x1b[2J");
  ASSERT_EQ(terminal.Screen().find("Customer Data"), std::string::npos);
  terminal.Type(keys::kCtrlL);
  ASSERT_TRUE(terminal.WaitForText("Customer Data", 5000)) << terminal.Screen();
  ASSERT_TRUE(WaitForRow(terminal, kStatusRow, "COM1 ", 5000));
  terminal.Pump(200);
  for (int row = 1; row <= kStatusRow; ++row) {
    EXPECT_EQ(terminal.Row(row), before[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(run.Quit(), 0);
}

TEST(Panel, CtrlZSuspendsAForegroundJobAndFgResumesIt) {
  ProgramRun::Setup setup;
  setup.underShell = true;
  ProgramRun run(setup);
  TerminalDriver& terminal = run.Terminal();
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  terminal.Type(keys::kCtrlZ);
  // Stopped, the terminal the shell's again (its own screen, where it says
  // so), then fg takes the program back to its screen.
  for (int waited = 0; waited < 5000; waited += 50) {
    if (terminal.Output().find("SUSPENDED") != std::string::npos) break;
    terminal.Pump(50);
  }
  const std::string& output = terminal.Output();
  const std::size_t suspended = output.find("SUSPENDED");
  ASSERT_NE(suspended, std::string::npos) << output;
  EXPECT_LT(output.rfind("\x1b[?1049l", suspended), suspended);  // left the alternate screen
  // The xterm's own Alt mode back while the shell has the terminal.
  EXPECT_GT(output.rfind("\x1b[?1036r", suspended), output.rfind("\x1b[?1036h", suspended));
  ASSERT_TRUE(run.WaitResting()) << terminal.Screen();
  EXPECT_NE(output.find("\x1b[?1049h", suspended), std::string::npos);
  EXPECT_NE(output.find("\x1b[?1036s\x1b[?1036h", suspended), std::string::npos);
  terminal.Type(keys::Alt('x'));
  ASSERT_TRUE(terminal.WaitForText("EXITED=0", 10000)) << terminal.Screen();
}

}  // namespace
